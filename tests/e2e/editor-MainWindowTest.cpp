// The editor under its own X session: the real program with the real X
// clipboard. A text copied before the editor starts is gone once its window
// exists; the main window is saved as a screenshot for a person to look at.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "glancio-XSession.h"

namespace {

QString clipboardText(e2e::XSession& x, int* exitCode)
{
    return x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, exitCode);
}

TEST(EditorMainWindow, TextCopiedBeforeStartIsGoneOnceTheWindowExists)
{
    e2e::XSession x;
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(x.startWindowManager());

    // The per-user setup: settings and a starter dictionary in the test's home.
    QProcess setup;
    setup.setProcessEnvironment(x.environment());
    setup.start(QStringLiteral(DICTIONARY_SETUP_PROGRAM), {});
    ASSERT_TRUE(setup.waitForFinished(20000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();

    ASSERT_TRUE(x.copyText("before the editor"));
    int code = -1;
    ASSERT_TRUE(e2e::waitFor([&] { return clipboardText(x, &code) == QLatin1String("before the editor"); }));

    QProcess* editor = x.start(QStringLiteral(DICTIONARY_PROGRAM));
    QStringList windows;
    ASSERT_TRUE(e2e::waitFor([&] {
        windows = x.findWindows(QStringLiteral("starter\\.dic - Словарь"));
        return !windows.isEmpty();
    })) << editor->readAllStandardError().toStdString();

    // Emptied: xclip finds no owner of the clipboard any more.
    EXPECT_TRUE(e2e::waitFor([&] { return clipboardText(x, &code).isEmpty() && code != 0; }));

    const e2e::WindowGeometry g = x.geometry(windows.first());
    ASSERT_TRUE(g.valid());
    EXPECT_GE(g.height, 500) << "the frame fits the form, its bars and the menu";
    const QString shot = x.saveScreenshot(QDir::current().absoluteFilePath(QStringLiteral("e2e-editor-main-window.png")));
    ASSERT_FALSE(shot.isEmpty());
    std::printf("main window screenshot: %s\n", qPrintable(shot));

    // Closing the unchanged dictionary ends the program without a question.
    ASSERT_TRUE(x.key(QStringLiteral("alt+F4")));
    EXPECT_TRUE(editor->waitForFinished(10000));
    EXPECT_EQ(editor->exitCode(), 0);
}

} // namespace
