#pragma once

// Starting another program.
#include "core/String.h"

namespace platform {

// Starts the program at path as a new process without arguments, without a
// shell and without waiting for it. False when it could not be started.
bool StartDetached(const CString& path);

} // namespace platform
