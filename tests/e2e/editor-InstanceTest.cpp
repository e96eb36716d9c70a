// One editor per dictionary file: a second start on the file an editor has
// open, by any spelling of its path or through the default document (what
// the spy's "Go to Dictionary..." starts), raises that editor and ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "editor-EditorFixture.h"

namespace {

class EditorInstance : public e2e::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        runSetup();
        starter = test::dataHome() + QStringLiteral("/personal-dictionary/starter.dic");
        ASSERT_TRUE(QFile::exists(starter));
    }

    // xdotool ends its output with a line break; trimmed, the id can be compared with those from
    // findWindows.
    QString activeWindow() { return x.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed(); }

    // Runs a second editor to its end; its exit status.
    int secondStart(const QStringList& args)
    {
        // This process is not watched by errors, so its error output is read and checked here.
        QProcess p;
        p.setProcessEnvironment(x.environment());
        p.start(QStringLiteral(DICTIONARY_PROGRAM), args);
        EXPECT_TRUE(p.waitForFinished(15000)) << "the second editor ends";
        EXPECT_EQ(p.readAllStandardError(), "");
        return p.exitCode();
    }

    QString starter;
};

TEST_F(EditorInstance, ASecondStartOnTheOpenFileRaisesTheOpenEditor)
{
    QProcess* first = startEditor();
    const QString window = waitForWindow(QStringLiteral("starter\\.dic - Словарь"));
    ASSERT_FALSE(window.isEmpty()) << errors.report();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString link = elsewhere.filePath(QStringLiteral("link.dic"));
    // The link has another folder and another name, so comparing the paths as text would not show
    // that both are one file.
    ASSERT_TRUE(QFile::link(starter, link));

    const struct {
        const char* how;
        QStringList args;
    } rows[] = {
        {"the default document, as Go to Dictionary... starts it", {}},
        {"the same path", {starter}},
        {"a link to the file", {link}},
        {"after --", {QStringLiteral("--"), starter}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        // Another window takes the focus first; otherwise the editor could be active already and
        // the check that it is raised would prove nothing.
        x.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+40+40"), QStringLiteral("other")});
        // Activation is asked for again at each try until the window really is the active one.
        ASSERT_TRUE(e2e::waitFor([&] {
            const QStringList other = x.findWindows(QStringLiteral("^xmessage$"));
            if (other.isEmpty())
                return false;
            x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), other.first()});
            return activeWindow() == other.first();
        }));
        EXPECT_EQ(secondStart(row.args), 0);
        EXPECT_TRUE(e2e::waitFor([&] { return activeWindow() == window; })) << "the open editor is raised";
        // Only the title's end is matched, so an editor showing link.dic would be counted too.
        EXPECT_EQ(x.findWindows(QStringLiteral("Словарь$")).size(), 1) << "no second editor";
        // The window goes away so that the next row's search does not take it for its own.
        x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^xmessage$"),
                                          QStringLiteral("windowkill")});
    }

    // Another file is another editor.
    const QString other = elsewhere.filePath(QStringLiteral("other.dic"));
    // The copy has the same contents but is a file of its own, so its second window shows that
    // editors are kept apart by file, not by contents.
    ASSERT_TRUE(QFile::copy(starter, other));
    QProcess* second = startEditor({other});
    EXPECT_TRUE(e2e::waitFor([&] { return x.findWindows(QStringLiteral("Словарь$")).size() == 2; }));
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(errors.of(first), QString());
    EXPECT_EQ(errors.of(second), QString());
}

} // namespace
