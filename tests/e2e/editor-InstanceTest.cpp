// One editor per dictionary file: a second start on the file an editor has
// open, by any spelling of its path or through the default document (what
// the spy's "Go to Dictionary..." starts), raises that editor and ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "glancio-XSession.h"

namespace {

class EditorInstance : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(x.startWindowManager());
        QProcess setup;
        setup.setProcessEnvironment(x.environment());
        setup.start(QStringLiteral(DICTIONARY_SETUP_PROGRAM), {});
        ASSERT_TRUE(setup.waitForFinished(20000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        starter = test::dataHome() + QStringLiteral("/personal-dictionary/starter.dic");
        ASSERT_TRUE(QFile::exists(starter));
    }

    QString activeWindow() { return x.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed(); }

    // Runs a second editor to its end; its exit status.
    int secondStart(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(x.environment());
        p.start(QStringLiteral(DICTIONARY_PROGRAM), args);
        EXPECT_TRUE(p.waitForFinished(15000)) << "the second editor ends";
        EXPECT_EQ(p.readAllStandardError(), "");
        return p.exitCode();
    }

    e2e::XSession x;
    QString starter;
};

TEST_F(EditorInstance, ASecondStartOnTheOpenFileRaisesTheOpenEditor)
{
    QProcess* editor = x.start(QStringLiteral(DICTIONARY_PROGRAM));
    QStringList windows;
    ASSERT_TRUE(e2e::waitFor([&] {
        windows = x.findWindows(QStringLiteral("starter\\.dic - Словарь"));
        return !windows.isEmpty();
    })) << editor->readAllStandardError().toStdString();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString link = elsewhere.filePath(QStringLiteral("link.dic"));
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
        x.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+40+40"), QStringLiteral("other")});
        ASSERT_TRUE(e2e::waitFor([&] {
            const QStringList other = x.findWindows(QStringLiteral("^xmessage$"));
            if (other.isEmpty())
                return false;
            x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), other.first()});
            return activeWindow() == other.first();
        }));
        EXPECT_EQ(secondStart(row.args), 0);
        EXPECT_TRUE(e2e::waitFor([&] { return activeWindow() == windows.first(); })) << "the open editor is raised";
        EXPECT_EQ(x.findWindows(QStringLiteral("Словарь$")).size(), 1) << "no second editor";
        x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^xmessage$"),
                                          QStringLiteral("windowkill")});
    }

    // Another file is another editor.
    const QString other = elsewhere.filePath(QStringLiteral("other.dic"));
    ASSERT_TRUE(QFile::copy(starter, other));
    QProcess* second = x.start(QStringLiteral(DICTIONARY_PROGRAM), {other});
    EXPECT_TRUE(e2e::waitFor([&] { return x.findWindows(QStringLiteral("Словарь$")).size() == 2; }));
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(editor->readAllStandardError(), "");
    EXPECT_EQ(second->readAllStandardError(), "");
}

} // namespace
