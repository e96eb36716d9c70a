#pragma once

#include <QString>

#include <string>

namespace test {

// Writes text to path, creating its folder first; false when the file cannot be opened.
bool writeFile(const QString& path, const std::string& text);

// The file's bytes, or "<missing>" when it cannot be read.
std::string readFile(const QString& path);

} // namespace test
