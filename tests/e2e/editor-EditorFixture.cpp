/*
 * The X session and its window manager come up before a test, and each editor a test starts is
 * recorded. The list is needed because editor names only the last one, while TearDown has to end
 * them all. Error output is judged after that.
 */
#include "editor-EditorFixture.h"

namespace e2e {

void EditorTest::SetUp()
{
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(x.startWindowManager());
}

void EditorTest::TearDown()
{
    for (QProcess* p : m_editors)
        if (p->state() != QProcess::NotRunning) {
            p->kill(); // a modified document would ask to be saved
            p->waitForFinished(5000);
        }
    errors.check();
}

void EditorTest::runSetup()
{
    QProcess setup;
    setup.setProcessEnvironment(x.environment());
    setup.start(QStringLiteral(DICTIONARY_SETUP_PROGRAM), {});
    ASSERT_TRUE(setup.waitForFinished(20000));
    const QByteArray err = setup.readAllStandardError();
    ASSERT_EQ(setup.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err, QByteArray()) << "the setup wrote errors";
}

QProcess* EditorTest::startEditor(const QStringList& args, const QProcessEnvironment& env)
{
    editor = x.start(QStringLiteral(DICTIONARY_PROGRAM), args, env);
    m_editors.push_back(editor);
    errors.watch(editor, QStringLiteral("the editor"));
    return editor;
}

QString EditorTest::waitForWindow(const QString& titleRegex, std::chrono::milliseconds deadline)
{
    QStringList windows;
    // The assignment keeps the last search's result, so a timeout leaves the list empty and
    // value(0) gives an empty string.
    waitFor([&] { return !(windows = x.findWindows(titleRegex)).isEmpty(); }, deadline);
    return windows.value(0);
}

} // namespace e2e
