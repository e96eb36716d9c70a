#include "settings-store-fixture.h"

#include <new>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "RegistrySettings.h"
#include "TestEnvironment.h"
#include "core/MessageBox.h"

namespace {
// theSettings is built during static initialisation, before the test main
// points the XDG folders at its temporary home: until then it gets a private
// empty folder of its own, so that it never reads the real home, and its
// warnings about the missing keys are not shown.
struct EarlyHome {
    EarlyHome()
    {
        if (dir.isValid())
            qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        previous = SetMessageBoxSink([](const CString&, UINT, UINT) { return IDOK; });
    }
    QTemporaryDir dir;
    MessageBoxSink previous;
} g_earlyHome;
} // namespace

CRegistrySettings theSettings;

namespace {
const bool g_sinkRestored = (SetMessageBoxSink(std::move(g_earlyHome.previous)), true);
} // namespace

namespace test {

static QString SettingsPath() { return configHome() + "/personal-dictionary/registry.reg"; }

void WriteSettings(const std::optional<std::string>& optionValues)
{
    std::string text = "REGEDIT4\n\n";
    if (optionValues)
        text += "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n" + *optionValues + "\n";
    text += "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";
    QDir().mkpath(configHome() + "/personal-dictionary");
    QFile f(SettingsPath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string SettingsText()
{
    QFile f(SettingsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

QString SpyEntryPath() { return configHome() + "/autostart/Glancio.exe.desktop"; }

void RebuildSettingsStore()
{
    theSettings.~CRegistrySettings();
    new (&theSettings) CRegistrySettings();
}

} // namespace test
