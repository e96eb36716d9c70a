/*
 * Builds the registry text that gives the view its term font, writes it under the configuration
 * home and defines the store that reads it. A first folder, with both keys but no font values, is
 * set up during static initialisation ahead of theSettings; a test later replaces the values
 * through the same text builder.
 */
#include "view-TestSettings.h"

#include <QTemporaryDir>

#include <cstdio>

#include "RegistrySettings.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

namespace view_test {

namespace {

QString SettingsPath(const QString& configHome)
{
    return configHome + "/personal-dictionary/registry.reg";
}

std::string Settings(const TermFont& font)
{
    std::string text = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n";
    if (font.name)
        text += "\"EnglishFontName\"=\"" + *font.name + "\"\n";
    char dword[16];
    if (font.height) {
        // The cast keeps the bits of a negative height, so -13 is written as fffffff3.
        std::snprintf(dword, sizeof dword, "%08x", static_cast<unsigned>(*font.height));
        text += "\"EnglishFontHeight\"=dword:" + std::string(dword) + "\n";
    }
    if (font.colour) {
        std::snprintf(dword, sizeof dword, "%08x", static_cast<unsigned>(*font.colour));
        text += "\"EnglishFontColor\"=dword:" + std::string(dword) + "\n";
    }
    text += "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";
    return text;
}

// Before theSettings: a home with both keys, so that the store opens them.
bool PrepareInitialHome()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    test::writeFile(SettingsPath(home.path()), Settings({}));
    return true;
}
// Must stay above theSettings: objects of one source file are initialised in the order of their
// definitions.
const bool g_prepared = PrepareInitialHome();

} // namespace

void WriteTermFontSettings(const TermFont& font)
{
    test::writeFile(SettingsPath(test::configHome()), Settings(font));
}

} // namespace view_test

// The program's store, as each program defines it.
CRegistrySettings theSettings;
