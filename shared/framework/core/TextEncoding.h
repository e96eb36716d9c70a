#pragma once

// Conversions between the UTF-8 held in memory and the dictionary file's two
// text forms: Windows-1251 (8-bit) and UTF-16 little-endian (16-bit).
// Windows-1251 leaves byte 0x98 unassigned; it maps to U+0098 and back, so
// every byte sequence survives a round trip.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/String.h"

namespace TextEncoding {

// Appends the UTF-8 form of Windows-1251 bytes to out.
void AppendCp1251AsUtf8(std::string_view cp1251, CString& out);
CString Cp1251ToUtf8(std::string_view cp1251);

// Replaces out by the Windows-1251 form of utf8. Returns false, leaving out
// unspecified, when utf8 is not valid UTF-8 or holds a character that
// Windows-1251 lacks.
bool Utf8ToCp1251(std::string_view utf8, std::string& out);
// The same into out, which has room for utf8.size() bytes; returns the
// number of bytes written, or -1.
std::ptrdiff_t Utf8ToCp1251(std::string_view utf8, char* out);

// UTF-16 little-endian bytes (an even count) to UTF-8; unpaired surrogates
// become U+FFFD.
CString Utf16LeToUtf8(std::string_view utf16le);

// UTF-8 to UTF-16 little-endian bytes; invalid UTF-8 becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view utf8);

} // namespace TextEncoding
