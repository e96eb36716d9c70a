/*
 * Gives the tests settings, dictionaries and platform services of their own. Settings are written
 * as registry text below the configuration folder, first during static initialisation and later
 * through writeSettings. Dictionaries go through the program's own save and load functions, and
 * FakePlatform puts its members in place of the platform services for as long as it lives.
 */
#include "SpyTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>

#include "RegistrySettings.h"
#include "TermFile.h"
#include "TestEnvironment.h"
#include "core/MapStringToString.h"
#include "window/ResourcePath.h"

namespace {

// A missing value and an empty one differ: without a value the entry is left out, and for the
// editor path its whole section, while an empty string is written as "".
QByteArray settingsText(const std::optional<CString>& defaultDocument, const std::optional<CString>& editorPath)
{
    QByteArray text = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n";
    if (defaultDocument)
        text += "\"DefaultDocument\"=\"" + QByteArray::fromStdString(*defaultDocument) + "\"\r\n";
    text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
    if (editorPath)
        text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\r\n@=\"" +
                QByteArray::fromStdString(*editorPath) + "\"\r\n";
    return text;
}

// Opening for writing truncates the file, so each call replaces the earlier settings. The file is
// closed on return.
void writeSettingsInto(const QString& configHome, const QByteArray& text)
{
    QDir().mkpath(configHome + QStringLiteral("/personal-dictionary"));
    QFile f(configHome + QStringLiteral("/personal-dictionary/registry.reg"));
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// The program builds theSettings during static initialisation; so do the
// tests, on settings of their own (the test main moves the XDG folders to
// its temporary ones later, and every read goes to the file of the moment).
const bool g_settingsPrepared = [] {
    static QTemporaryDir early;
    qputenv("XDG_CONFIG_HOME", early.path().toUtf8());
    qputenv("XDG_DATA_HOME", early.path().toUtf8());
    writeSettingsInto(early.path(), settingsText(std::nullopt, std::nullopt));
    return true;
}();

} // namespace

CRegistrySettings theSettings;
// Without extern a const at namespace scope would be local to this file, and other files couldn't
// link to it.
extern const HKL g_hklRussian = 0x04190419;

namespace spytest {

void writeSettings(const std::optional<CString>& defaultDocument, const std::optional<CString>& editorPath)
{
    writeSettingsInto(test::configHome(), settingsText(defaultDocument, editorPath));
}

CString writeDictionary(const Terms& terms, const QString& name)
{
    CMapStringToString map(10);
    for (const auto& [key, value] : terms)
        map.SetAt(key, value);
    const CString path = (test::dataHome() + QLatin1Char('/') + name).toStdString();
    SaveTermFile(path, map);
    return path;
}

// Shows what the program itself reads back, where fileBytes gives the stored bytes.
Terms readDictionary(const CString& path)
{
    CMapStringToString map(10);
    LoadTermFile(path, map);
    Terms terms;
    for (const auto& [key, value] : map)
        terms[std::string(key)] = std::string(value);
    return terms;
}

// A file that can't be opened gives the same empty result as an empty file.
QByteArray fileBytes(const CString& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FakePlatform::FakePlatform()
{
    framework::setResourceRoot(QStringLiteral(":/glancio"));
    platform::NotificationArea::setInstance(&tray);
    platform::Clipboard::setInstance(&clipboard);
    platform::Clipboard::setSelection(&selection);
    platform::KeyboardLayout::setInstance(&keyboard);
    platform::DesktopActivity::setInstance(&desktop);
    platform::WindowFrame::setInstance(&frame);
}

// The members are destroyed after this body, so the pointers to them are cleared first. Two of
// these must not overlap, since the end of one clears the services for both.
FakePlatform::~FakePlatform()
{
    platform::WindowFrame::setInstance(nullptr);
    platform::DesktopActivity::setInstance(nullptr);
    platform::KeyboardLayout::setInstance(nullptr);
    platform::Clipboard::setSelection(nullptr);
    platform::Clipboard::setInstance(nullptr);
    platform::NotificationArea::setInstance(nullptr);
}

// Polls from the event loop, so it also works inside a nested loop such as a modal dialog. There
// is no time limit, and if context is destroyed first, step never runs.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> step)
{
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready = std::move(ready), step = std::move(step)] {
        if (!ready())
            return;
        // Stopped before step runs, because step may enter an event loop in which the timer would
        // fire again and repeat it. Deletion is deferred as the timer is still emitting its
        // signal.
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

} // namespace spytest
