// One spy per user and display: a second start hands its request to the
// running spy and ends; the options reach the running spy as the tray menu
// would; a spy on another display runs beside it.
#include "glancio-SpyFixture.h"

#include <QFile>
#include <map>

namespace e2e {
namespace {

// Runs the real programs as child processes and checks their exit status, their output and what
// they change in a spy already running. The fixture prepares a window manager and a one-word
// dictionary before each test; most tests then start a spy, wait for its tray icon and send it
// requests through further starts. Each such start runs to its end and comes back as a Result,
// whose status is -1 unless the process exited normally. Tests close by comparing the spy's whole
// error output with what they expect.
struct Result {
    int status = -1;
    QByteArray out, err;
};

// The actions of the spy's desktop entry: name -> the command's arguments.
std::map<QString, QStringList> desktopActions()
{
    // An Exec line is stored under the last Name read, so each action must give its Name first.
    std::map<QString, QStringList> actions;
    QFile entry(QStringLiteral(GLANCIO_DESKTOP_ENTRY));
    EXPECT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QString name;
    bool inAction = false;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        // Each group header switches collecting on or off, so the Name and Exec of the main group
        // are skipped.
        if (line.startsWith(QLatin1Char('[')))
            inAction = line.startsWith(QLatin1String("[Desktop Action "));
        else if (inAction && line.startsWith(QLatin1String("Name=")))
            name = line.mid(5);
        else if (inAction && line.startsWith(QLatin1String("Exec=")))
            actions[name] = line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return actions;
}

class GlancioInstance : public SpyTest {
protected:
    // The settings and dictionary are written here, before any test starts a spy that reads them.
    void SetUp() override
    {
        SpyTest::SetUp();
        ASSERT_TRUE(x.startWindowManager());
        writeSettings(writeDictionary({{"Cat", "кот"}}));
    }

    // Runs Glancio with args to its end, on this display unless env says otherwise.
    Result glancio(const QStringList& args, QProcessEnvironment env = {})
    {
        // An empty env, the default, stands for the spy's own environment. Both output streams are
        // read only after the wait, so they are complete.
        QProcess p;
        p.setProcessEnvironment(env.isEmpty() ? spyEnvironment() : env);
        p.start(QStringLiteral(GLANCIO_PROGRAM), args);
        EXPECT_TRUE(p.waitForFinished(15000)) << "Glancio " << qPrintable(args.join(QLatin1Char(' '))) << " ends";
        // A crash gives -1, so it can't pass for an ordinary exit code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    // The tray host comes first, as a spy without a tray writes a notice that would fail
    // expectQuiet. Waiting for the icon ensures that the spy is up before a test makes a second
    // start.
    void startRunningSpy()
    {
        ASSERT_TRUE(x.startTrayHost());
        startSpy();
        QPoint icon;
        ASSERT_TRUE(waitForTrayIcon(&icon));
    }

    // The program under test wrote no error line but those it said already.
    void expectQuiet(QProcess* p, const QString& said = {}) { EXPECT_EQ(errors.of(p), said) << "unexpected error output"; }
};

TEST_F(GlancioInstance, ASecondStartShowsTheRunningSpysPopupAndEnds)
{
    startRunningSpy();
    ASSERT_FALSE(popupVisible());
    // Counted before the second start, so the later comparison shows whether it added an icon.
    const std::size_t icons = x.trayIcons().size();

    const Result second = glancio({});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    // Polled, as the popup may appear after the second process has ended.
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "the running spy shows its popup";
    EXPECT_EQ(x.trayIcons().size(), icons) << "no second icon";
    EXPECT_EQ(spy->state(), QProcess::Running);
    EXPECT_EQ(x.findWindows(QStringLiteral("^Glancio Book$"), false).size(), 1) << "one popup window on the display";
    expectQuiet(spy);
}

TEST_F(GlancioInstance, OptionsReachTheRunningSpyAsTheTrayMenuWould)
{
    startRunningSpy();

    Result r = glancio({QStringLiteral("--add-word-mode")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Add-word mode is on.\n");
    EXPECT_EQ(r.err, "");
    // "unknown" is not in the dictionary, which holds only "Cat", so a popup for it shows that the
    // mode is really on.
    ASSERT_TRUE(x.copyText("unknown"));
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "add-word mode shows an unknown word";

    r = glancio({QStringLiteral("--shutdown")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The dictionary file is read only once the spy has ended, so its write at shutdown is
    // complete.
    ASSERT_TRUE(spy->waitForFinished(10000));
    EXPECT_EQ(spy->exitCode(), 0);
    expectQuiet(spy);
    QFile file(dictionaryPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(parseDictionary(file.readAll()), Terms({{"Cat", "кот"}})) << "written at shutdown, as by the menu";

    // Nothing runs now: nothing to shut down, and no spy is started for it.
    r = glancio({QStringLiteral("--shutdown")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Glancio: no spy runs on this display.\n");
    EXPECT_TRUE(x.trayIcons().empty());
}

TEST_F(GlancioInstance, TheDesktopEntrysActionsReachTheRunningSpy)
{
    const std::map<QString, QStringList> actions = desktopActions();
    // The exact count makes a newly added action fail here until this test covers it.
    ASSERT_EQ(actions.size(), 2u);
    ASSERT_TRUE(actions.count(QStringLiteral("Add Word Mode")) && actions.count(QStringLiteral("Shutdown Glancio")));
    startRunningSpy();
    // Checks that the command starts with the program's bare name and removes it, because
    // glancio() supplies the program itself.
    auto run = [&](const QString& action) {
        QStringList args = actions.at(action);
        EXPECT_EQ(args.takeFirst(), QStringLiteral("Glancio"));
        return glancio(args);
    };

    const Result r = run(QStringLiteral("Add Word Mode"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(x.copyText("unknown"));
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "add-word mode is on";

    EXPECT_EQ(run(QStringLiteral("Shutdown Glancio")).status, 0);
    EXPECT_TRUE(spy->waitForFinished(10000));
    expectQuiet(spy);
}

TEST_F(GlancioInstance, WithoutATrayTheSpySaysOnceHowToReachIt)
{
    // Allowed before the spy starts, as the notice comes during its start.
    errors.allow(QStringLiteral("^Glancio: no tray is running on this desktop"));
    startSpy();
    QString err;
    // Waits for a line end, so that err holds the whole notice and not a part of it.
    ASSERT_TRUE(waitFor([&] { return (err = errors.of(spy)).contains(QLatin1Char('\n')); }, 20s));
    EXPECT_EQ(err, "Glancio: no tray is running on this desktop, so the spy has no icon. Reach it with \"Glancio "
                   "--show\", \"Glancio --add-word-mode\" and \"Glancio --shutdown\", or the actions of its menu "
                   "entry.\n");
    EXPECT_EQ(glancio({QStringLiteral("--show")}).status, 0);
    EXPECT_TRUE(waitFor([&] { return popupVisible(); })) << "reached as the notice says";
    EXPECT_EQ(glancio({QStringLiteral("--shutdown")}).status, 0);
    EXPECT_TRUE(spy->waitForFinished(10000));
    // Comparing with the saved notice shows that the later requests added neither a repeat nor
    // another error.
    expectQuiet(spy, err);
}

TEST_F(GlancioInstance, ASpyOnAnotherDisplayRunsBesideIt)
{
    startRunningSpy();
    XSession other;
    ASSERT_TRUE(other.isRunning());
    ASSERT_TRUE(other.startTrayHost());
    // Only DISPLAY differs from the first spy's environment, so the two spies share a user and
    // home and are told apart by display alone.
    QProcessEnvironment otherEnv = spyEnvironment();
    otherEnv.insert(QStringLiteral("DISPLAY"), other.display());
    // Started with an option, the first spy on its display carries it out itself.
    QProcess* second = other.start(QStringLiteral(GLANCIO_PROGRAM), {QStringLiteral("--add-word-mode")}, otherEnv);
    errors.watch(second, QStringLiteral("the other display's spy"));
    // Listening: later starts on that display now find it.
    ASSERT_TRUE(waitFor([&] {
        // The display is part of the socket's name, so the two spies' sockets don't collide.
        return QFile::exists(home.filePath(QStringLiteral("runtime/personal-dictionary/glancio-") + other.display() +
                                           QStringLiteral(".socket")));
    }));
    // Each display's spy answers for its own display only.
    const Result r = glancio({QStringLiteral("--add-word-mode")}, otherEnv);
    EXPECT_EQ(second->state(), QProcess::Running);
    // The option toggles: on at the second spy's start, off now. The first spy's mode was never
    // switched, so it would have answered "on"; "off" shows which spy got the request.
    EXPECT_EQ(r.out, "Add-word mode is off.\n") << "the second spy had switched it on at its start";
    EXPECT_EQ(glancio({QStringLiteral("--show")}, otherEnv).status, 0);
    EXPECT_TRUE(waitFor([&] { return !other.findWindows(QStringLiteral("^Glancio Book$")).isEmpty(); }));
    EXPECT_FALSE(popupVisible()) << "the first display's popup stays hidden";
    expectQuiet(second);
    expectQuiet(spy);
}

TEST_F(GlancioInstance, BothProgramsAnswerHelpAndVersionWithoutADisplay)
{
    QProcessEnvironment env = spyEnvironment();
    // With no display to connect to, the programs must handle these arguments before they need
    // one.
    env.remove(QStringLiteral("DISPLAY"));
    // outStart and errStart are the expected beginnings of the two streams; an empty one means
    // that the stream must stay empty.
    struct Row {
        const char* program;
        QStringList args;
        int status;
        const char* outStart;
        const char* errStart;
    };
    // Status 0 goes with an answer on standard output alone, status 2 with a usage error on
    // standard error alone.
    const Row rows[] = {
        {GLANCIO_PROGRAM, {QStringLiteral("--help")}, 0, "Usage: Glancio [OPTION]...\n", ""},
        {GLANCIO_PROGRAM, {QStringLiteral("--version")}, 0, "Glancio " PROJECT_VERSION "\n", ""},
        {GLANCIO_PROGRAM, {QStringLiteral("--bogus")}, 2, "", "Glancio: unrecognized option '--bogus'\n"},
        {GLANCIO_PROGRAM, {QStringLiteral("words.dic")}, 2, "", "Glancio: unexpected argument 'words.dic'\n"},
        {DICTIONARY_PROGRAM, {QStringLiteral("--help")}, 0, "Usage: dictionary [OPTION]... [FILE]\n", ""},
        {DICTIONARY_PROGRAM, {QStringLiteral("-V")}, 0, "dictionary " PROJECT_VERSION "\n", ""},
        {DICTIONARY_PROGRAM, {QStringLiteral("--open"), QStringLiteral("words.dic")}, 2, "",
         "dictionary: unrecognized option '--open'\n"},
        {DICTIONARY_PROGRAM, {QStringLiteral("a.dic"), QStringLiteral("b.dic")}, 2, "", "dictionary: too many arguments\n"},
    };
    for (const Row& row : rows) {
        // Names the program and arguments in a failure, since all rows share the checks below.
        SCOPED_TRACE(std::string(row.program) + " " + row.args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(row.program), row.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), row.status);
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(out.startsWith(row.outStart)) << out.toStdString();
        // Any text starts with "", so the check above can't catch unwanted output. For "--bogus",
        // outStart is empty and this line is what demands an empty standard output.
        EXPECT_EQ(out.isEmpty(), *row.outStart == '\0');
        EXPECT_TRUE(err.startsWith(row.errStart)) << err.toStdString();
        EXPECT_EQ(err.isEmpty(), *row.errStart == '\0') << err.toStdString();
    }
}

} // namespace
} // namespace e2e
