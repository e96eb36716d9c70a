#pragma once

// The program's icon resources (<root>/icon/<id>.ico), loaded once and kept
// for the whole run; nullptr for an icon that does not exist.
#include "platform/TrayShell.h"

HICON LoadIconResource(UINT id);
