// The settings sheet of the real editor under its own X session, driven by
// the keyboard as a person would: Ctrl+P opens it, Space switches the boxes,
// Ctrl+Tab changes the tab and takes the focus along, Enter confirms, Esc
// cancels. The sheet is saved as a screenshot for a person to look at.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

#include "TestEnvironment.h"
#include "editor-EditorFixture.h"

namespace {

QString SettingsText()
{
    QFile f(test::configHome() + "/personal-dictionary/registry.reg");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString SpyEntry() { return test::configHome() + "/autostart/Glancio.exe.desktop"; }

class SettingsSheetSession : public e2e::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        runSetup();
        startEditor();
        ASSERT_FALSE(waitForWindow(QStringLiteral("starter\\.dic - Словарь")).isEmpty()) << errors.report();
    }
    bool SheetShown() { return !x.findWindows(QStringLiteral("^Установки Словаря$")).isEmpty(); }
    bool OpenSheet() { return x.key(QStringLiteral("ctrl+p")) && e2e::waitFor([&] { return SheetShown(); }); }

};

TEST_F(SettingsSheetSession, KeyboardOkWritesTheSettingsAndTheAutostartEntry)
{
    ASSERT_TRUE(SettingsText().contains("\"DefaultDocument\"=\"" + test::dataHome() + "/personal-dictionary/starter.dic\""));
    ASSERT_FALSE(QFile::exists(SpyEntry()));

    ASSERT_TRUE(OpenSheet());
    const QString shot = x.saveScreenshot(QDir::current().absoluteFilePath("e2e-settings-program-page.png"));
    std::printf("settings sheet screenshot: %s\n", qPrintable(shot));
    ASSERT_TRUE(x.key("space"));    // automatic opening off
    ASSERT_TRUE(x.key("ctrl+Tab")); // the start-up page, its box focused
    ASSERT_TRUE(x.key("space"));    // start the spy at log-on
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(e2e::waitFor([&] { return !SheetShown(); }));

    EXPECT_TRUE(e2e::waitFor([&] { return QFile::exists(SpyEntry()); }));
    EXPECT_TRUE(SettingsText().contains("\"DefaultDocument\"=\"\"")) << SettingsText().toStdString();
    QFile entry(SpyEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains("/Glancio")) << text.toStdString();
    EXPECT_TRUE(text.contains("X-KDE-autostart-after=panel"));

    // Esc writes nothing: the entry stays although its box is cleared.
    const QString before = SettingsText();
    ASSERT_TRUE(OpenSheet());
    ASSERT_TRUE(x.key("ctrl+Tab"));
    ASSERT_TRUE(x.key("space"));
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(e2e::waitFor([&] { return !SheetShown(); }));
    EXPECT_EQ(SettingsText(), before);
    EXPECT_TRUE(QFile::exists(SpyEntry()));

    ASSERT_TRUE(x.key(QStringLiteral("alt+F4")));
    EXPECT_TRUE(editor->waitForFinished(10000));
}

} // namespace
