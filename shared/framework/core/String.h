#pragma once

// CString holds UTF-8 text with a stored length. Conversion to and from the
// dictionary file's 8-bit and 16-bit forms happens only in the archive.
#include <string>

using CString = std::string;
