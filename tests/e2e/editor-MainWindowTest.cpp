// The editor under its own X session: the real program with the real X
// clipboard. A text copied before the editor starts is gone once its window
// exists; the main window is saved as a screenshot for a person to look at.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "editor-EditorFixture.h"

namespace {

QString clipboardText(e2e::XSession& x, int* exitCode)
{
    return x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, exitCode);
}

using EditorMainWindow = e2e::EditorTest;

TEST_F(EditorMainWindow, TextCopiedBeforeStartIsGoneOnceTheWindowExists)
{
    // The per-user setup: settings and a starter dictionary in the test's home.
    runSetup();

    ASSERT_TRUE(x.copyText("before the editor"));
    int code = -1;
    ASSERT_TRUE(e2e::waitFor([&] { return clipboardText(x, &code) == QLatin1String("before the editor"); }));

    startEditor();
    const QString window = waitForWindow(QStringLiteral("starter\\.dic - Словарь"));
    ASSERT_FALSE(window.isEmpty()) << errors.report();

    // Emptied: xclip finds no owner of the clipboard any more.
    EXPECT_TRUE(e2e::waitFor([&] { return clipboardText(x, &code).isEmpty() && code != 0; }));

    const e2e::WindowGeometry g = x.geometry(window);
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
