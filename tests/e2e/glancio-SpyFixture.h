#pragma once

// The spy under an X session of its own, on a dictionary and settings made
// for the test.
#include "ErrorOutput.h"
#include "glancio-XSession.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace e2e {

using Terms = std::map<std::string, std::string>; // UTF-8 key -> translation

// The dictionary file's bytes for terms, 8-bit strings in Windows-1251.
QByteArray dictionaryBytes(const Terms& terms);
// Reads a dictionary file of 8-bit strings; nullopt when it is not one.
std::optional<Terms> parseDictionary(const QByteArray& bytes);

class SpyTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // IceWM, trayer, and the English and Russian layout groups, as a
    // Russian user has them.
    void startDesktop();

    // Writes the settings file; an empty documentPath stores "" and nullopt stores no value.
    void writeSettings(const std::optional<QString>& documentPath, const QString& editorPath = {});
    QString writeDictionary(const Terms& terms, const QString& name = QStringLiteral("test.dic"));
    QProcessEnvironment spyEnvironment() const;
    QProcess* startSpy();
    // Waits for the spy's tray icon and returns its centre.
    bool waitForTrayIcon(QPoint* centre);
    bool popupVisible();
    WindowGeometry popupGeometry();
    QString popupWindow();
    // The places of the popup that tests click.
    enum class PopupPart { translationField, addButton };
    // Clicks into the shown popup. A click into the translation field
    // returns once the popup has the keyboard, so typed keys reach the field.
    void clickIntoPopup(PopupPart part);
    // The dictionary file as the test reads it; empty when it is not one.
    Terms fileTerms() const;
    // Where the popup is placed: (W - 280, H - 150), W and H the work area's
    // size less, for H, a caption's height (measured by measureCaption).
    QPoint corner() const;
    // Opens another program's window and reads the top of the frame the
    // window manager gives it. Call once the window manager runs, before
    // the popup is shown: the new window takes the focus.
    void measureCaption();
    // A window of another program to click on, so the popup loses activation.
    void focusOtherWindow();
    // Right-clicks the tray icon until the spy's menu is shown; its geometry.
    WindowGeometry openTrayMenu(QPoint icon);
    // Chooses item `index` (0-based, the separator counts) of the shown menu.
    void chooseMenuItem(const WindowGeometry& menu, int index, int items = 4);
    QString artifactPath(const QString& name) const;
    // Another program's window that has the keyboard: what was typed into
    // it so far (its last report) and its window id.
    bool startTypingWindow();
    // Selects text in another program (X11's PRIMARY selection).
    void selectText(const QByteArray& text);
    QString typedText();

    // More values for the options key, in the settings file's form.
    QByteArray extraOptions;

    XSession x;
    QTemporaryDir home;
    QString dictionaryPath;
    QProcess* spy = nullptr;
    QProcess* other = nullptr;
    QProcess* typing = nullptr;
    QString typingWindow;
    QString typed;
    int caption = 19;
    // The spy's standard error (and that of other programs a test watches);
    // an error line no test allows fails the test.
    ErrorOutput errors;
};

} // namespace e2e
