// The installed programs' first start by a user with an empty home: the
// build is installed into a temporary prefix, as a package or the run
// command installs it, and each program is started there under its own X
// session. Without a settings file the first start sets the user up, so no
// "reinstall" warning comes and the editor opens the starter dictionary; a
// settings file of the user's own is never touched, so its missing keys are
// still reported.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ErrorOutput.h"
#include "TestFiles.h"
#include "glancio-XSession.h"

namespace {

using namespace std::chrono_literals;

class FirstStart : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        QProcess install;
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(DICTIONARY_BUILD_DIR),
                                                QStringLiteral("--prefix"), s_prefix->path()});
        s_installed = install.waitForFinished(120000) && install.exitCode() == 0;
        if (!s_installed)
            std::fprintf(stderr, "%s", install.readAllStandardError().constData());
    }
    static void TearDownTestSuite() { delete s_prefix; }

    void SetUp() override
    {
        ASSERT_TRUE(s_installed);
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(x.startWindowManager());
        m_env = x.environment();
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    }
    void TearDown() override { errors.check(); }

    QProcess* start(const char* program)
    {
        QProcess* p = x.start(s_prefix->path() + "/bin/" + program, {}, m_env);
        errors.watch(p, QString::fromLatin1(program));
        return p;
    }
    QString settingsPath() const { return m_home.filePath(QStringLiteral("config/personal-dictionary/registry.reg")); }
    static std::string bin(const char* program) { return s_prefix->path().toStdString() + "/bin/" + program; }

    static inline QTemporaryDir* s_prefix = nullptr;
    static inline bool s_installed = false;
    e2e::XSession x;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    e2e::ErrorOutput errors;
};

TEST_F(FirstStart, EditorSetsTheUserUpAndOpensTheStarterDictionary)
{
    QProcess* editor = start("dictionary");
    ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("^starter\\.dic - Словарь$")).isEmpty(); }, 20s))
        << errors.report();
    // A warning box would have held the main window back until closed.

    const std::string settings = test::readFile(settingsPath());
    EXPECT_NE(settings.find("\"Glancio program path\"=\"" + bin("Glancio") + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("@=\"" + bin("dictionary") + "\""), std::string::npos) << settings;
    EXPECT_TRUE(QFile::exists(m_home.filePath(QStringLiteral("data/personal-dictionary/starter.dic"))));

    ASSERT_TRUE(x.key(QStringLiteral("alt+F4")));
    ASSERT_TRUE(editor->waitForFinished(10000));
    EXPECT_EQ(editor->exitCode(), 0);
    EXPECT_EQ(errors.of(editor), QString());
}

// As at a session's start with the spy in autostart and the editor opened
// at once: one of them sets the user up, the other finds it done.
TEST_F(FirstStart, BothProgramsStartedTogetherSetTheUserUpSilently)
{
    ASSERT_TRUE(x.startTrayHost());
    QProcess* spy = start("Glancio");
    QProcess* editor = start("dictionary");
    ASSERT_TRUE(e2e::waitFor([&] { return !x.trayIcons().empty(); }, 20s)) << errors.report();
    ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("^starter\\.dic - Словарь$")).isEmpty(); }, 20s))
        << errors.report();
    spy->terminate();
    ASSERT_TRUE(spy->waitForFinished(10000));
    EXPECT_EQ(errors.of(spy), QString());
    EXPECT_EQ(errors.of(editor), QString());
}

TEST_F(FirstStart, AskingForHelpOrTheVersionWritesNothing)
{
    for (const char* program : {"dictionary", "Glancio"}) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(program) + " " + option);
            QProcess p;
            p.setProcessEnvironment(m_env);
            p.start(s_prefix->path() + "/bin/" + program, {QString::fromLatin1(option)});
            ASSERT_TRUE(p.waitForFinished(20000));
            EXPECT_EQ(p.exitCode(), 0);
            EXPECT_FALSE(p.readAllStandardOutput().isEmpty());
            // No settings file yet: the store's warnings are not for these.
            EXPECT_EQ(p.readAllStandardError().toStdString(), "");
        }
    }
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("config"))));
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("data"))));
}

TEST_F(FirstStart, AnExistingSettingsFileIsLeftAsItIsAndItsGapsReported)
{
    const std::string own = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
    ASSERT_TRUE(test::writeFile(settingsPath(), own));
    start("dictionary");
    // The store's warning box, captioned with the program's name, comes
    // before the main window.
    ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("^dictionary$")).isEmpty(); }, 20s))
        << errors.report();
    EXPECT_TRUE(x.findWindows(QStringLiteral("Словарь$")).isEmpty());
    ASSERT_TRUE(x.key(QStringLiteral("Return")));
    ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("^Безымянный - Словарь$")).isEmpty(); }, 20s));
    EXPECT_EQ(test::readFile(settingsPath()), own);
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("data/personal-dictionary/starter.dic"))));
}

} // namespace
