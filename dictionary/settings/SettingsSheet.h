#pragma once

// The editor's settings sheet with its two pages.
#include "core/Types.h"

// Runs the sheet modally: its caption is string 1, the program page (icon
// 177) comes first, the start-up page (icon 175) second. Returns IDOK when
// the user confirmed it (the shown pages have written their settings), 0
// without showing anything when the caption cannot be loaded, else IDCANCEL.
int RunSettingsSheet();
