#pragma once

// What the spy's widget tests share: the settings file, dictionary files,
// the fake tray, clipboard and keyboard layout, and a way to act inside the
// popup's modal run.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/String.h"
#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyDesktopActivity.h"
#include "platform/dummy/DummyKeyboardLayout.h"
#include "platform/dummy/DummyWindowFrame.h"
#include "platform/dummy/FakeNotificationArea.h"

namespace spytest {

using Terms = std::map<std::string, std::string>;

// The settings file of the test's XDG folder: the options key with
// "DefaultDocument" (none when nullopt), the editor's application path when given.
void writeSettings(const std::optional<CString>& defaultDocument, const std::optional<CString>& editorPath = std::nullopt);
// A dictionary file in the test's data folder; returns its path.
CString writeDictionary(const Terms& terms, const QString& name = QStringLiteral("test.dic"));
Terms readDictionary(const CString& path);
QByteArray fileBytes(const CString& path);

// Fakes of the platform services, installed while the object lives.
struct FakePlatform {
    platform::FakeNotificationArea tray;
    platform::DummyClipboard clipboard;
    platform::DummyClipboard selection; // PRIMARY
    platform::DummyKeyboardLayout keyboard{{QStringLiteral("us"), QStringLiteral("ru")}};
    platform::DummyDesktopActivity desktop;
    platform::DummyWindowFrame frame;
    FakePlatform();
    ~FakePlatform();
};

// Runs step once, as soon as ready() holds, from the event loop; context
// ends the wait when it goes away.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> step);

} // namespace spytest
