#pragma once

// The settings store of a settings test program: theSettings, rebuilt by
// each test on its own settings file as the editor's start builds it.
#include <optional>
#include <string>

#include <QString>

namespace test {

// The user's settings file: the options key holding optionValues (lines of
// the file's value form; no options key at all when absent) and the Run key.
void WriteSettings(const std::optional<std::string>& optionValues);
std::string SettingsText();
// The spy's autostart entry.
QString SpyEntryPath();
// Destroys theSettings and builds it again on the current settings file.
void RebuildSettingsStore();

} // namespace test
