// The per-user installation step: what it creates, that a store started
// afterwards finds everything without a warning, and that it never changes
// what exists. The last test installs the build into a temporary prefix and
// runs the installed command.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UserSetup.h"
#include "core/Archive.h"
#include "core/File.h"
#include "core/MapStringToString.h"

namespace {

// Gives each test its own config and data root inside m_home, so a run starts with no settings
// file and no starter dictionary unless the test writes them first. The recorder answers message
// boxes for the length of the test, so a warning can be asserted on instead of blocking the run.
class UserSetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a folder
        // that could not be created.
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process and m_home is deleted with the fixture, so
        // the variables go back to the folders shared by the run.
        qputenv("XDG_CONFIG_HOME", test::configHome().toUtf8());
        qputenv("XDG_DATA_HOME", test::dataHome().toUtf8());
    }

    QString settingsPath() const { return m_home.path() + "/config/personal-dictionary/registry.reg"; }
    QString starterPath() const { return m_home.path() + "/data/personal-dictionary/starter.dic"; }

    static std::string read(const QString& path) { return test::readFile(path); }
    // ASSERT_TRUE needs a void function and returns only from this helper: after a failed write
    // the test is marked failed but carries on.
    static void write(const QString& path, const std::string& text) { ASSERT_TRUE(test::writeFile(path, text)); }

    // Runs the step, returning what it said.
    QStringList runSetup(bool expectOk = true)
    {
        // Collects both kinds of line in the order they arrive. The "FAILED " prefix lets a test
        // pick out failures with filter().
        QStringList said;
        UserSetup setup("/opt/pd/bin");
        const bool ok = setup.run([&](const QString& line) { said << line; },
                                  [&](const QString& line) { said << "FAILED " + line; });
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. The collected lines are printed when the result differs.
        EXPECT_EQ(ok, expectOk) << said.join('\n').toStdString();
        return said;
    }

    // Declared before the recorder and so destroyed after it: the previous message box sink is
    // back before the folder goes.
    QTemporaryDir m_home;
    test::MessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(UserSetupTest, CreatesWhatTheProgramsNeed)
{
    const QStringList said = runSetup();
    // filter() matches substrings, so only the start of the message is fixed here and any path
    // that follows it is free.
    EXPECT_TRUE(said.filter("created the starter dictionary").size() == 1) << said.join('\n').toStdString();
    EXPECT_EQ(said.filter("created the settings key").size(), 3);

    // A store started now finds every entry and warns about nothing.
    CRegistrySettings settings;
    CString text;
    EXPECT_TRUE(settings.ReadString("DefaultDocument", text));
    EXPECT_EQ(text, starterPath().toStdString());
    EXPECT_TRUE(settings.ReadString("EnglishFontName", text));
    LONG height = 0;
    COLORREF color = 0;
    EXPECT_TRUE(settings.ReadDword("EnglishFontHeight", &height));
    EXPECT_TRUE(settings.ReadDword("EnglishFontColor", &color));
    EXPECT_TRUE(settings.ReadStringFromSubkey(HKEY_LOCAL_MACHINE,
                                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary",
                                              "", text));
    EXPECT_EQ(text, "/opt/pd/bin/dictionary");
    // Checked before the call as well, so that the change seen afterwards comes from
    // EnableAutoStart() and not from the setup step.
    EXPECT_FALSE(settings.m_bAutoStart);
    settings.EnableAutoStart();
    EXPECT_TRUE(settings.m_bAutoStart);
    // The line breaks at both ends of the searched text pin the whole line, so extra arguments or
    // missing quotes would fail.
    EXPECT_NE(read(m_home.path() + "/config/autostart/Glancio.exe.desktop").find("\nExec=\"/opt/pd/bin/Glancio\"\n"),
              std::string::npos);
    // Comes after the reads and the auto start, so a box raised by any of them counts too.
    EXPECT_TRUE(m_boxes.shown().empty());

    // The starter dictionary: a few hundred terms, each English word
    // capitalised, read back through the dictionary file format.
    CMapStringToString terms(10);
    {
        // The archive works on the file through a pointer. The inner block destroys the archive
        // first and then the file, before the terms are examined.
        CFile file(starterPath().toStdString(), CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        terms.Serialize(archive);
    }
    EXPECT_GE(terms.GetCount(), 300);
    CString translation;
    EXPECT_TRUE(terms.Lookup("Cat", translation));
    EXPECT_EQ(translation, "кошка");
    for (auto [english, russian] : terms) {
        EXPECT_TRUE(english[0] >= 'A' && english[0] <= 'Z') << english;
        EXPECT_FALSE(russian.empty()) << english;
    }
}

TEST_F(UserSetupTest, NeverChangesWhatExists)
{
    // Holds three keys, as many as the first test expects to be created, with the last one left
    // empty. The paths and font values are the user's own, so overwriting one of them would show
    // in the comparison below.
    const std::string mine = "REGEDIT4\n\n"
                             "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n"
                             "\"DefaultDocument\"=\"\"\n"
                             "\"Glancio program path\"=\"/elsewhere/Glancio\"\n"
                             "\"EnglishFontName\"=\"DejaVu Sans\"\n"
                             "\"EnglishFontHeight\"=dword:fffffff0\n"
                             "\"EnglishFontColor\"=dword:00ff0000\n\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\n"
                             "@=\"/elsewhere/dictionary\"\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n\n";
    write(settingsPath(), mine);
    EXPECT_TRUE(runSetup().isEmpty());
    // Compares the bytes, so rewriting the same entries in another order or layout would fail as
    // well.
    EXPECT_EQ(read(settingsPath()), mine);
    EXPECT_FALSE(QFile::exists(starterPath())); // automatic opening is off: no starter wanted
}

TEST_F(UserSetupTest, KeepsAnExistingStarterFileAndSaysNothingTheSecondTime)
{
    // The length is given because the text contains a zero byte: built from the pointer alone, the
    // string would end after its first byte instead of holding all 12.
    write(starterPath(), std::string("\x01\x00\x02Hi\x06\xcf\xf0\xe8\xe2\xe5\xf2", 12));
    const std::string before = read(starterPath());
    const QStringList first = runSetup();
    // Searches for the shorter phrase, so any line that mentions the starter dictionary fails, not
    // just one saying it was created. Other lines are allowed, as the settings are still new in
    // this run.
    EXPECT_TRUE(first.filter("starter dictionary").isEmpty()) << first.join('\n').toStdString();
    EXPECT_EQ(read(starterPath()), before);

    // Taken after the first run has created the settings, so it is the state the second run must
    // leave untouched.
    const std::string settings = read(settingsPath());
    EXPECT_TRUE(runSetup().isEmpty());
    EXPECT_EQ(read(settingsPath()), settings);

    // The settings from the earlier runs remain, so this covers entries that exist while the file
    // is gone, unlike the first test where both are missing.
    QFile::remove(starterPath()); // the default document lost: the starter comes back
    EXPECT_EQ(runSetup().filter("created the starter dictionary").size(), 1);
}

TEST_F(UserSetupTest, LeavesADamagedSettingsFileAlone)
{
    const std::string damaged = "REGEDIT4\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options\n";
    write(settingsPath(), damaged);
    const QStringList said = runSetup(false);
    EXPECT_FALSE(said.filter("FAILED").isEmpty());
    EXPECT_EQ(read(settingsPath()), damaged);
    // A run that fails on the settings must not leave a starter dictionary behind either.
    EXPECT_FALSE(QFile::exists(starterPath()));
    // Fatal, because the next line indexes the first box.
    ASSERT_FALSE(m_boxes.shown().empty());
    EXPECT_NE(m_boxes.shown()[0].text.find("line 2"), CString::npos);
}

TEST_F(UserSetupTest, InstalledProgramsEntriesSetupCommandAndUninstall)
{
    // Lies inside m_home, so the installed tree is removed with the fixture, and its path is known
    // only at install time. Files that name the program must therefore pick up the prefix during
    // the install.
    const QString prefix = m_home.path() + "/prefix";
    QProcess install;
    install.start("cmake", {"--install", DICTIONARY_BUILD_DIR, "--prefix", prefix});
    // Waits up to two minutes. False also covers a cmake that could not be started, in which case
    // the exit code below would mean nothing.
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    QStringList files = {"bin/dictionary", "bin/Glancio", "bin/dictionary-setup", "bin/dictionary-terms",
                         "share/mime/packages/personal-dictionary.xml",
                         "share/applications/personal-dictionary.desktop", "share/applications/glancio.desktop",
                         "share/metainfo/local.personaldictionary.dictionary.metainfo.xml",
                         "share/dictionary/dictionary.html", "share/man/man1/dictionary.1",
                         "share/man/man1/Glancio.1", "share/man/man1/dictionary-setup.1",
                         "share/man/man1/dictionary-terms.1"};
    const QStringList icons = {"apps/personal-dictionary", "apps/glancio", "mimetypes/application-x-personal-dictionary"};
    for (const QString& icon : icons) {
        // The first arg() fills both %1 places and the second fills %2, for example
        // share/icons/hicolor/16x16/apps/glancio.png. Three icons in eight sizes plus a scalable
        // one add 27 files to the 13 above, 40 in all.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            files << QString("share/icons/hicolor/%1x%1/%2.png").arg(size).arg(icon);
        files << "share/icons/hicolor/scalable/" + icon + ".svg";
    }
    for (const QString& file : files)
        EXPECT_TRUE(QFile::exists(prefix + "/" + file)) << file.toStdString();
    // Each size is its own drawing at that size.
    for (int size : {16, 48, 256}) {
        const QImage icon(prefix + QString("/share/icons/hicolor/%1x%1/apps/glancio.png").arg(size));
        // An image that fails to load has size 0 by 0, so a damaged file fails here although it
        // exists.
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    // The launcher must name the program by its full installed path, quoted, with %f standing for
    // the one file to open.
    EXPECT_NE(read(prefix + "/share/applications/personal-dictionary.desktop")
                  .find("\nExec=\"" + prefix.toStdString() + "/bin/dictionary\" %f\n"),
              std::string::npos);
    EXPECT_NE(read(prefix + "/share/applications/personal-dictionary.desktop")
                  .find("\nMimeType=application/x-personal-dictionary;\n"),
              std::string::npos);
    // An empty result means the tool is not installed. The check is then skipped, so a pass on
    // such a machine says nothing about the desktop files.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {prefix + "/share/applications/personal-dictionary.desktop",
                                   prefix + "/share/applications/glancio.desktop"});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    if (!appstream.isEmpty()) {
        QProcess validate;
        // With --no-net the result does not depend on reaching the links in the metadata.
        validate.start(appstream, {"validate", "--no-net",
                                   prefix + "/share/metainfo/local.personaldictionary.dictionary.metainfo.xml"});
        ASSERT_TRUE(validate.waitForFinished(60000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
    // globs2 is generated by this tool, so it can be expected only where the tool exists. Its
    // lines begin with a weight, which the searched text leaves out.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        EXPECT_NE(read(prefix + "/share/mime/globs2").find("application/x-personal-dictionary:*.dic"),
                  std::string::npos);
    }

    // The child process inherits this process's environment, so the XDG variables from SetUp()
    // make the installed command write into m_home as well.
    auto runInstalled = [&] {
        QProcess setup;
        setup.start(prefix + "/bin/dictionary-setup", {});
        EXPECT_TRUE(setup.waitForFinished(30000));
        EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        return setup.readAllStandardOutput().toStdString();
    };
    const std::string first = runInstalled();
    EXPECT_NE(first.find("created the starter dictionary"), std::string::npos) << first;
    // No folder is passed to the command, yet the entry must name the bin folder under the prefix.
    EXPECT_NE(read(settingsPath()).find("\"Glancio program path\"=\"" + prefix.toStdString() + "/bin/Glancio\""),
              std::string::npos)
        << read(settingsPath());
    // The whole output is compared, so a single extra line in the second run fails.
    EXPECT_EQ(runInstalled(), "dictionary-setup: everything is in place, nothing created\n");

    // Uninstalling leaves only the user's settings and dictionaries, also
    // when the editor had registered the file type for the user.
    const QString data = m_home.path() + "/data";
    write(data + "/personal-dictionary/mine.dic", "");
    // This file and the next three stand for a per-user registration: a MIME package, a launcher,
    // and a scalable and a sized icon. All four must be gone after the uninstall, while mine.dic
    // above must stay.
    write(data + "/mime/packages/personal-dictionary.xml", read(prefix + "/share/mime/packages/personal-dictionary.xml"));
    write(data + "/applications/personal-dictionary-open.desktop", "[Desktop Entry]\n");
    write(data + "/icons/hicolor/scalable/apps/personal-dictionary.svg", "<svg/>");
    write(data + "/icons/hicolor/48x48/mimetypes/application-x-personal-dictionary.png", "png");
    QProcess uninstall;
    // The -D definitions have to come before -P, or cmake does not define them for the script.
    uninstall.start("cmake", {"-DBUILD_DIR=" DICTIONARY_BUILD_DIR, "-DPREFIX=" + prefix, "-P",
                              DICTIONARY_SOURCE_DIR "/packaging/Uninstall.cmake"});
    ASSERT_TRUE(uninstall.waitForFinished(120000));
    ASSERT_EQ(uninstall.exitCode(), 0) << uninstall.readAllStandardError().toStdString();
    QStringList left;
    for (const QString& root : {prefix, data}) {
        // Hidden files count as leftovers too. Only files are listed, so empty folders go
        // unnoticed here and the program's own folders are checked separately below.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next().mid(m_home.path().size());
    }
    // The iterator promises no order. Once sorted, the joined list can be compared whole, so both
    // a leftover and a wrongly deleted file fail.
    left.sort();
    EXPECT_EQ(left.join(' ').toStdString(), "/data/personal-dictionary/mine.dic /data/personal-dictionary/starter.dic");
    for (const char* dir : {"/share/dictionary", "/share/personal-dictionary", "/libexec/personal-dictionary"})
        EXPECT_FALSE(QFileInfo::exists(prefix + dir)) << dir;
    // The settings lie under config, outside the two roots scanned above, so their survival needs
    // a check of its own.
    EXPECT_NE(read(settingsPath()).find("\"DefaultDocument\""), std::string::npos);
}
