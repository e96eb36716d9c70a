// The registry operations over the settings file and the autostart folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ConfigHomeTest.h"
#include "MessageBoxRecorder.h"
#include "core/AutostartFolder.h"
#include "core/Registry.h"

namespace {

// Opened below HKEY_LOCAL_MACHINE. The tests expect its values to live as .desktop files in the
// autostart folder, not in the settings file.
constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Shared ground for the registry tests: paths below the test's home, handles that are closed at
// the end, and a recorder for the message boxes that the calls under test show.
class RegistryTest : public test::ConfigHomeTest {
protected:
    // The value name is kept whole, extension included: "Glancio.exe" becomes Glancio.exe.desktop.
    QString autostartPath(const char* name) const { return m_home.path() + "/autostart/" + name + ".desktop"; }

    void writeSettings(const std::string& text) { writeFile(settingsPath(), text); }

    // An open key, closed at the end of the test.
    HKEY open(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS)
    {
        // Stays null if the open fails. The check is non-fatal because GoogleTest's fatal ones
        // need a void function, so the null is stored too and skipped on closing.
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(root, path, 0, access, &key), ERROR_SUCCESS) << path;
        m_open.push_back(key);
        return key;
    }
    // Runs before the members and the base class are destroyed, so the handles are closed while
    // the home and the recorder still exist. A handle from open() must not be closed by the test
    // as well.
    ~RegistryTest() override
    {
        for (HKEY key : m_open)
            if (key)
                RegCloseKey(key);
    }

    // Passes the length with the terminating zero, as REG_SZ data is normally stored: "abc" is
    // sent as 4 bytes.
    static LONG setString(HKEY key, const char* name, const std::string& text)
    {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    static std::string queryString(HKEY key, const char* name, LONG expected = ERROR_SUCCESS)
    {
        // Zeroed first, so that a failed query yields an empty string if nothing is copied.
        char buffer[512] = {};
        DWORD size = sizeof buffer;
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size), expected);
        // Cuts at the first zero, or at the reported size when the data has no terminator. For
        // "abc" the size is 4 and the result has 3 characters.
        return std::string(buffer, strnlen(buffer, size));
    }

    // Lets a test count the boxes and read their text and type.
    test::MessageBoxRecorder m_boxes;
    std::vector<HKEY> m_open;
};

// Covers three situations: a text of four bytes with its zero, a value with no data at all, and a
// Run key without values, which is there so that it can be opened. Dictionary.Document has no
// section of its own.
const std::string kTwoKeys = "REGEDIT4\n\n"
                             "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n"
                             "\"Text\"=\"abc\"\n"
                             "\"Nothing\"=hex(1):\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";

} // namespace

TEST_F(RegistryTest, OpensOnlyKeysThatExist)
{
    HKEY key = nullptr;
    // Asked before the settings are written: a missing key is an ordinary answer here, not an
    // error to report to the user.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    writeSettings(kTwoKeys);
    open(HKEY_CLASSES_ROOT, "dictionary.document\\OPTIONS");
    open(HKEY_CLASSES_ROOT, "Dictionary.Document"); // a parent of a section
    HKEY parent = open(HKEY_CLASSES_ROOT, "Dictionary.Document");
    // The path is relative to an opened key, not just to a root, so the handle must carry its own
    // path.
    open(parent, "Options");
    // A prefix of a name is not a parent. The next two lookups fail because the key is below
    // another root and because the double backslash leaves an empty name in the path.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dictionary.Doc", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Dictionary.Document\\Options", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dictionary.Document\\\\Options", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // None of these misses may disturb the user with a box.
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(RegistryTest, QueryFollowsTheSizeRules)
{
    writeSettings(kTwoKeys);
    HKEY key = open(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options", KEY_READ);

    // With neither buffer nor size, the call only tells whether the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // Starts at 99, so that a type the call did not fill in is noticed.
    DWORD type = 99, size = 0;
    // A null buffer with a size asks for the length: three letters and the zero make 4.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);

    // One byte too short. The call must report the 4 bytes needed and leave the buffer untouched
    // rather than fill it with a part of the text.
    char small[3] = {'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(small, 3), "xxx");

    char exact[4];
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(exact), &size), ERROR_SUCCESS);
    // Comparing four characters includes the terminator, which a plain string comparison would
    // miss.
    EXPECT_EQ(std::string(exact, 4), std::string("abc", 4));

    // A value without data succeeds with size 0; no terminator is made up for it, although its
    // type is REG_SZ.
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExA(key, "Nothing", nullptr, &type, reinterpret_cast<LPBYTE>(exact), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);

    // A number that no open call returned must be refused, not dereferenced.
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(0x1234), "Text", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    // The key was opened with KEY_READ, so the access asked for at the open also governs later
    // calls.
    EXPECT_EQ(setString(key, "Text", "denied"), ERROR_ACCESS_DENIED);
}

// A handle must not hold a copy of the values: the file is replaced twice while the key stays
// open, and the calls have to follow it.
TEST_F(RegistryTest, EveryReadSeesTheLatestFile)
{
    writeSettings(kTwoKeys);
    HKEY key = open(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options");
    EXPECT_EQ(queryString(key, "Text"), "abc");

    writeSettings("REGEDIT4\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n\"Text\"=\"changed\"\n");
    EXPECT_EQ(queryString(key, "Text"), "changed");

    // Now the section itself is gone. The answer is ERROR_KEY_DELETED, which tells a lost key from
    // a key that merely lacks the value.
    writeSettings("REGEDIT4\n");
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // Writing through the stale handle must not bring the section back; the file comparison below
    // confirms it.
    EXPECT_EQ(setString(key, "Text", "x"), ERROR_KEY_DELETED);
    EXPECT_EQ(readFile(settingsPath()), "REGEDIT4\n");
}

TEST_F(RegistryTest, SetAndDeleteKeepOtherValuesAndNameCase)
{
    writeSettings(kTwoKeys);
    HKEY key = open(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options");
    EXPECT_EQ(setString(key, "DefaultDocument", "/home/ann/words.dic"), ERROR_SUCCESS);
    // Same name in other case: this replaces the data of the line just added, and the first
    // spelling stays in the file.
    EXPECT_EQ(setString(key, "DEFAULTDOCUMENT", "/home/ann/other.dic"), ERROR_SUCCESS);
    const BYTE height[4] = {0xF3, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(RegSetValueExA(key, "EnglishFontHeight", 0, REG_DWORD, height, 4), ERROR_SUCCESS);
    // No data is not the same as empty text. It is stored as hex(1): with zero bytes, whereas ""
    // would hold one terminating zero.
    EXPECT_EQ(RegSetValueExA(key, "Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "text"), ERROR_SUCCESS);
    // The first call already removed the value, so the second one finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "text"), ERROR_FILE_NOT_FOUND);
    // An entry's name has to fit on one line of the file, so a line break in it is refused and
    // nothing is added.
    EXPECT_EQ(RegSetValueExA(key, "Line\nbreak", 0, REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);

    // The file's own layout stays: added values follow the key's last line.
    EXPECT_EQ(readFile(settingsPath()), "REGEDIT4\n\n"
                                        "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n"
                                        "\"Nothing\"=hex(1):\n"
                                        "\"DefaultDocument\"=\"/home/ann/other.dic\"\n"
                                        "\"EnglishFontHeight\"=dword:fffffff3\n"
                                        "\"Empty\"=hex(1):\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n");
    // A write must leave no temporary file behind. The lock file is expected to stay next to the
    // settings.
    EXPECT_FALSE(QFile::exists(settingsPath() + ".tmp"));
    EXPECT_EQ(QDir(m_home.path() + "/personal-dictionary").entryList(QDir::Files),
              (QStringList{"registry.reg", "registry.reg.lock"}));
}

// The counterpart of the document's hand-edit tests, taken through an open key and the real file:
// byte order mark, comment, blank line and CR LF must come through the read and the write.
TEST_F(RegistryTest, HandEditsSurviveAWrite)
{
    const std::string before = "\xEF\xBB\xBFREGEDIT4\r\n"
                               "; kept by hand\r\n"
                               "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n"
                               "\"defaultdocument\" = \"/home/ann/words.dic\"\r\n"
                               "\r\n"
                               "\"EnglishFontName\"=\"Arial\"\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
    writeSettings(before);
    HKEY key = open(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options");
    ASSERT_EQ(setString(key, "EnglishFontName", "Liberation Serif"), ERROR_SUCCESS);
    std::string expected = before;
    const std::string font = "\"EnglishFontName\"=\"Arial\"\r\n";
    // Only this one line may differ from the original text.
    expected.replace(expected.find(font), font.size(), "\"EnglishFontName\"=\"Liberation Serif\"\r\n");
    EXPECT_EQ(readFile(settingsPath()), expected);
}

// Four different calls meet the same damaged file. Each must fail with ERROR_BADDB, yet the user
// sees a single box, and the file keeps its content so that it can still be repaired by hand.
TEST_F(RegistryTest, DamagedFileIsReportedOnceAndNeverWrittenOver)
{
    // The quote opened on the third line is never closed.
    const std::string damaged = "REGEDIT4\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n\"Text\"=\"abc\n";
    writeSettings(damaged);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options", 0, KEY_ALL_ACCESS, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    // No key can be opened in this state, so the predefined root serves as the handle.
    EXPECT_EQ(setString(HKEY_CLASSES_ROOT, "Text", "x"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteValueA(HKEY_CLASSES_ROOT, "Text"), ERROR_BADDB);

    // Fatal, because the lines below read the first box.
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    const CString& text = m_boxes.shown()[0].text;
    EXPECT_NE(text.find(settingsPath().toStdString()), CString::npos) << text;
    EXPECT_NE(text.find("line 3"), CString::npos) << text;
    // The type also carries the button flags, so only the icon bits are compared.
    EXPECT_EQ(m_boxes.shown()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(readFile(settingsPath()), damaged);
}

TEST_F(RegistryTest, UnreadableFileIsReported)
{
    // Unlike removed permissions, this also makes the read fail when the tests run as root.
    QDir().mkpath(settingsPath()); // a folder where the file should be
    HKEY key = nullptr;
    // The code differs from those for a missing key and for damaged text, so a caller can tell the
    // three apart.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "X", 0, KEY_READ, &key), ERROR_REGISTRY_IO_FAILED);
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_NE(m_boxes.shown()[0].text.find("cannot be read"), CString::npos);
}

// Something other than a regular file at the settings path: a FIFO must not
// block the open (no writer ever comes), and every kind is named as such.
enum class NotAFile { Fifo, Socket, SymlinkToFifo, Device };

std::string notAFileName(NotAFile kind)
{
    // Indexed by the enum's value, so the order here must follow NotAFile.
    static const char* const names[] = {"Fifo", "Socket", "SymlinkToFifo", "Device"};
    return names[static_cast<int>(kind)];
}

class RegistryNotAFileTest : public RegistryTest, public testing::WithParamInterface<NotAFile> {
protected:
    // Puts the chosen kind of object at the path. It returns void because the fatal checks need
    // that.
    void makeIt(const QString& path)
    {
        // Neither mkfifo nor bind creates parent folders.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QByteArray native = QFile::encodeName(path);
        switch (GetParam()) {
        case NotAFile::Fifo:
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            // Remembered so that releaseReaders can open the other end.
            m_fifo = path;
            break;
        case NotAFile::SymlinkToFifo:
            // The link points to a FIFO beside it, so a check that looks only at the link and not
            // at its target would miss the kind. m_fifo holds the target.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path + ".fifo").constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(path + ".fifo", path));
            m_fifo = path + ".fifo";
            break;
        // Binding creates the socket file. The descriptor is kept open until the fixture is
        // destroyed.
        case NotAFile::Socket: {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path has a fixed size. The strict comparison leaves room for the terminating
            // zero, which the {} initialisation supplies.
            ASSERT_LT(native.size(), qsizetype(sizeof address.sun_path));
            std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
            ASSERT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(::listen(m_socket, 1), 0);
            break;
        }
        case NotAFile::Device:
            // Reading /dev/zero never reaches an end, so code that reads the file until it is
            // exhausted would not return.
            ASSERT_TRUE(QFile::link("/dev/zero", path));
            break;
        }
    }
    // Lets a reader stuck on the FIFO go on, so that a failing test ends.
    void releaseReaders() const
    {
        if (m_fifo.isEmpty())
            return;
        // Opening the write end lets a blocked open of the read end return, and closing it gives
        // that reader the end of the file. With O_NONBLOCK the call fails at once if nobody is
        // reading, so this helper cannot get stuck itself.
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    ~RegistryNotAFileTest() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    QString m_fifo;
    // -1 means no socket was made; 0 would be a valid descriptor.
    int m_socket = -1;
};

// The open runs on a thread of its own, so that the test can notice a block and fail instead of
// hanging with it.
TEST_P(RegistryNotAFileTest, IsReportedAtOnceAndNeverBlocks)
{
    makeIt(settingsPath());
    std::promise<LONG> opened;
    std::future<LONG> result = opened.get_future();
    std::thread reader([&] {
        HKEY key = nullptr;
        opened.set_value(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options", 0, KEY_READ, &key));
    });
    // Only records the outcome. Returning here would destroy a joinable thread, which ends the
    // whole process through std::terminate.
    const bool finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Without this, the join below would wait for ever on a blocked FIFO.
    if (!finished)
        releaseReaders();
    reader.join();
    // Checked before result.get(), after the thread has ended.
    ASSERT_TRUE(finished) << "the open blocked";
    EXPECT_EQ(result.get(), ERROR_REGISTRY_IO_FAILED);
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_NE(m_boxes.shown()[0].text.find(settingsPath().toStdString() + " cannot be read: it is not a regular file"),
              CString::npos)
        << m_boxes.shown()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegistryNotAFileTest,
                         testing::Values(NotAFile::Fifo, NotAFile::Socket, NotAFile::SymlinkToFifo, NotAFile::Device),
                         [](const testing::TestParamInfo<NotAFile>& info) { return notAFileName(info.param); });

TEST_F(RegistryTest, CreateKeySaysWhetherItCreated)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Nothing of this path exists yet, so one call has to create the key with its parents.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary",
                              0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The empty name addresses the key's default value, which the file shows as @.
    EXPECT_EQ(setString(key, "", "/usr/bin/dictionary"), ERROR_SUCCESS);
    RegCloseKey(key);

    // This key exists only as a parent of the section made above and is spelled in other case;
    // both must count as existing.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\microsoft", 0, nullptr, 0, KEY_READ, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    // Opening the parent added no section: the file holds just the one key and its value.
    EXPECT_EQ(readFile(settingsPath()), "REGEDIT4\n\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\n"
                                        "@=\"/usr/bin/dictionary\"\n\n");
    // The handle was closed above, so closing it again has to be refused.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RunKeyValuesAreAutostartEntries)
{
    writeSettings(kTwoKeys);
    HKEY run = open(HKEY_LOCAL_MACHINE, kRun);
    // The Run key opens, but without an entry file the value is missing.
    EXPECT_EQ(RegQueryValueExA(run, "Glancio.exe", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // The path is data: quotes, $, %, ` and backslashes must not reach a shell
    // or the field-code expansion.
    const std::string program = "/opt/My Apps/Gl\"an`cio$HOME%d\\x";
    ASSERT_EQ(setString(run, "Glancio.exe", program), ERROR_SUCCESS);
    const std::string entry = readFile(autostartPath("Glancio.exe"));
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=env \"/opt/My Apps/Gl\\\\\"an\\\\`cio\\\\$HOME%%d\\\\\\\\x\"\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
    EXPECT_NE(entry.find("\nX-KDE-autostart-after=panel\n"), std::string::npos);
    // The value went to the autostart folder alone; the settings file is unchanged.
    EXPECT_EQ(readFile(settingsPath()), kTwoKeys);
    // Reading undoes both layers of escaping and finds the entry although the name is in lower
    // case.
    EXPECT_EQ(queryString(run, "glancio.exe"), program);

    // An extra check against the desktop file format, left out where the tool is not installed.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess p;
        p.start(validator, {autostartPath("Glancio.exe")});
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }

    EXPECT_EQ(RegDeleteValueA(run, "Glancio.exe"), ERROR_SUCCESS);
    // Deleting the value removes the entry file itself.
    EXPECT_FALSE(QFile::exists(autostartPath("Glancio.exe")));
    EXPECT_EQ(RegDeleteValueA(run, "Glancio.exe"), ERROR_FILE_NOT_FOUND);

    // An autostart entry needs a command, so a number is refused, as is an empty program below.
    // The name becomes a file name, so it can be neither empty nor contain a slash.
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(run, "Glancio.exe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setString(run, "", "/bin/x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setString(run, "a/b", "/bin/x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setString(run, "Glancio.exe", ""), ERROR_INVALID_PARAMETER);
}

// The written entry, started as the desktop starts it (GLib's launcher), runs
// the program whatever its path holds; a path no launcher can start is refused.
struct ProgramFolder {
    // Used directly as the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    const char* folder; // below the test's home
};

class AutostartLaunchTest : public RegistryTest, public testing::WithParamInterface<ProgramFolder> {};

TEST_P(AutostartLaunchTest, WrittenEntryStartsTheProgram)
{
    // A missing launcher fails the test instead of skipping it, since nothing else here starts the
    // written entry.
    const QString gio = QStandardPaths::findExecutable("gio");
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed";
    const QString folder = m_home.path() + "/" + QString::fromUtf8(GetParam().folder);
    const QString program = folder + "/Glancio";
    // The script's only action is to create the file named in STARTED_MARKER, which proves that it
    // ran.
    writeFile(program, "#!/bin/sh\n: > \"$STARTED_MARKER\"\n");
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const AutostartFolder autostart(m_home.path() + "/autostart");
    // An empty string means there is no objection; otherwise it holds the reason. add reports in
    // the same way.
    ASSERT_EQ(AutostartFolder::refusal(program.toStdString()), QString());
    ASSERT_EQ(autostart.add("Glancio.exe", program.toStdString()), QString());
    EXPECT_EQ(autostart.program("Glancio.exe"), program.toStdString());

    const QString marker = m_home.path() + "/started";
    QProcess launch;
    // The marker's path travels by environment, from gio to the script, so the entry itself needs
    // no arguments.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STARTED_MARKER", marker);
    launch.setProcessEnvironment(env);
    launch.start(gio, {"launch", autostart.entryPath("Glancio.exe")});
    ASSERT_TRUE(launch.waitForFinished());
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launcher's exit code says nothing about the program's own progress, so the test waits a
    // limited time for the marker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); })) << "the program did not start";
}

// The folders hold what the Exec line treats specially: a lone percent, names that look like the
// field codes %f and %u, a double percent that must not shrink to one, and quotes, backtick, $ and
// backslash. An equals sign is accepted as long as the path has no percent sign.
INSTANTIATE_TEST_SUITE_P(Paths, AutostartLaunchTest,
                         testing::Values(ProgramFolder{"Plain", "bin"}, ProgramFolder{"Percent", "100% sure"},
                                         ProgramFolder{"FieldCodes", "a%f%u%%b"},
                                         ProgramFolder{"ShellCharacters", "My \"Apps\" `x` $HOME \\ 'q'"},
                                         ProgramFolder{"EqualsWithoutPercent", "a=b"}),
                         [](const testing::TestParamInfo<ProgramFolder>& info) { return std::string(info.param.label); });

TEST(AutostartFolder, RefusesAPathNoLauncherStarts)
{
    // Percent and equals together are refused, although the cases above accept each of them alone.
    EXPECT_FALSE(AutostartFolder::refusal("/opt/50%=half/Glancio").isEmpty());
    // add must make the same check itself, so a caller that does not ask refusal first still gets
    // the reason.
    EXPECT_FALSE(AutostartFolder().add("Glancio.exe", "/opt/50%=half/Glancio").isEmpty());
}

TEST_F(RegistryTest, HiddenOrDisabledAutostartEntriesAreAbsent)
{
    writeSettings(kTwoKeys);
    HKEY run = open(HKEY_LOCAL_MACHINE, kRun, KEY_READ);
    // An entry not written through the registry is readable too, and its whole command comes back,
    // arguments included.
    writeFile(autostartPath("Other"), "[Desktop Entry]\nType=Application\nExec=other --flag\n");
    EXPECT_EQ(queryString(run, "Other"), "other --flag");
    // Hidden=true makes the entry count as deleted, so the value is reported missing although the
    // file is there.
    writeFile(autostartPath("Other"), "[Desktop Entry]\nExec=other\nHidden=true\n");
    EXPECT_EQ(RegQueryValueExA(run, "Other", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    writeFile(autostartPath("Other"), "[Desktop Entry]\nExec=other\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_EQ(RegQueryValueExA(run, "Other", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // Exec counts only inside the [Desktop Entry] group.
    writeFile(autostartPath("Other"), "[Other Group]\nExec=other\n");
    EXPECT_EQ(RegQueryValueExA(run, "Other", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

// Each write reads the file, changes one value and stores the result. If two processes overlapped
// in that, the later one would overwrite the other's value, and the reads at the end would miss
// it.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    writeSettings(kTwoKeys);
    constexpr int kWriters = 3;
    constexpr int kValuesEach = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Separate processes rather than threads, so a lock that works only within one process
        // would not be enough.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            HKEY key = nullptr;
            // The child leaves by _exit in every case, so it does not run the destructors and exit
            // handlers that belong to the parent's test. Status 2 means the key did not open, 1
            // that a write failed.
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options", 0, KEY_ALL_ACCESS, &key) != 0)
                _exit(2);
            for (int n = 0; n < kValuesEach; ++n) {
                // Unique to the writer and the round, such as "w2-39", and also used as the data,
                // so a mixed-up value is noticed.
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(n);
                failures += setString(key, name.c_str(), name) != ERROR_SUCCESS;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The children must be finished before the file is checked; a child ended by a signal also
    // counts as a failure.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    HKEY key = open(HKEY_CLASSES_ROOT, "Dictionary.Document\\Options", KEY_READ);
    // Looks for all 120 values, 3 writers with 40 each.
    for (int w = 0; w < kWriters; ++w)
        for (int n = 0; n < kValuesEach; ++n) {
            const std::string name = "w" + std::to_string(w) + "-" + std::to_string(n);
            EXPECT_EQ(queryString(key, name.c_str()), name);
        }
    // The value that was there before the writers started must have survived as well.
    EXPECT_EQ(queryString(key, "Text"), "abc");
}
