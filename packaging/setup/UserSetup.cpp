#include "UserSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/Archive.h"
#include "core/File.h"
#include "core/MapStringToString.h"
#include "core/Registry.h"
#include "core/SettingsFile.h"
#include "core/XdgDirs.h"

namespace {

constexpr const char* kOptionsKey = "Dictionary.Document\\Options";
constexpr const char* kAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The term font before the user picks one on the settings page.
constexpr const char* kDefaultFontName = "Arial";
constexpr LONG kDefaultFontHeight = -16;
constexpr DWORD kDefaultFontColor = 0x000000FF; // red

QString qs(const std::string& s) { return QString::fromStdString(s); }

class Step {
public:
    Step(const UserSetup::Say& say, const UserSetup::Say& complain) : m_say(say), m_complain(complain) {}

    // The key, created when missing; nullptr after a failure.
    HKEY key(HKEY root, const char* rootName, const char* path)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition) != ERROR_SUCCESS) {
            fail(QStringLiteral("cannot create the settings key %1\\%2").arg(rootName, path));
            return nullptr;
        }
        if (disposition == REG_CREATED_NEW_KEY)
            m_say(QStringLiteral("created the settings key %1\\%2").arg(rootName, path));
        return key;
    }

    bool exists(HKEY key, const char* name)
    {
        return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    void stringIfMissing(HKEY key, const char* name, const std::string& value)
    {
        if (!exists(key, name))
            set(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1), qs(value));
    }

    void dwordIfMissing(HKEY key, const char* name, DWORD value)
    {
        const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                              static_cast<BYTE>(value >> 24)};
        if (!exists(key, name))
            set(key, name, REG_DWORD, data, 4, QString::number(static_cast<LONG>(value)));
    }

    void fail(const QString& line)
    {
        m_complain(line);
        m_ok = false;
    }
    void say(const QString& line) { m_say(line); }
    bool ok() const { return m_ok; }

private:
    void set(HKEY key, const char* name, DWORD type, const void* data, DWORD size, const QString& shown)
    {
        const QString label = *name ? QStringLiteral("\"%1\"").arg(name) : QStringLiteral("the default value");
        if (RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
            fail(QStringLiteral("cannot set the setting %1").arg(label));
        else
            m_say(QStringLiteral("set %1 = %2").arg(label, shown));
    }

    const UserSetup::Say& m_say;
    const UserSetup::Say& m_complain;
    bool m_ok = true;
};

// The starter terms: the embedded word list, English word first.
CMapStringToString starterTerms()
{
    CMapStringToString terms(10);
    QFile list(QStringLiteral(":/setup/starter-words.tsv"));
    if (!list.open(QIODevice::ReadOnly))
        return terms;
    for (const QByteArray& rawLine : list.readAll().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype tab = line.indexOf('\t');
        if (line.isEmpty() || line.startsWith('#') || tab <= 0)
            continue;
        std::string english = line.left(tab).trimmed().toStdString();
        if (english[0] >= 'a' && english[0] <= 'z')
            english[0] = static_cast<char>(english[0] - 'a' + 'A');
        terms.SetAt(english, line.mid(tab + 1).trimmed().toStdString());
    }
    return terms;
}

// Both programs may start at once (the spy with the session, the editor from
// the menu): the first start of each holds this lock on the settings folder,
// so the later one finds the settings file complete and leaves it alone.
class FirstStartLock {
public:
    explicit FirstStartLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Polled: the set-up takes milliseconds, and a stuck holder must not
        // keep the program from starting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FirstStartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FirstStartLock(const FirstStartLock&) = delete;
    FirstStartLock& operator=(const FirstStartLock&) = delete;

private:
    int m_fd;
};

bool settingsFileExists()
{
    const QFileInfo settings(SettingsFile::defaultPath());
    return settings.exists() || settings.isSymLink();
}

} // namespace

// The word list's resource is registered by a static initialiser of its own,
// which may not have run yet when runOnFirstStart does.
static void registerStarterWords() { Q_INIT_RESOURCE(starter_words); }

UserSetup::UserSetup(QString binDir) : m_binDir(std::move(binDir)) {}

QString UserSetup::starterPath() { return xdgDataHome() + QStringLiteral("/personal-dictionary/starter.dic"); }

bool UserSetup::run(const Say& say, const Say& complain)
{
    Step step(say, complain);
    const std::string starter = starterPath().toStdString();
    bool starterNamed = false;

    if (HKEY options = step.key(HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", kOptionsKey)) {
        step.stringIfMissing(options, "Glancio program path", (m_binDir + QStringLiteral("/Glancio")).toStdString());
        if (!step.exists(options, "DefaultDocument")) {
            step.stringIfMissing(options, "DefaultDocument", starter);
            starterNamed = step.exists(options, "DefaultDocument");
        } else {
            char buffer[4096] = {};
            DWORD size = sizeof buffer - 1;
            starterNamed = RegQueryValueExA(options, "DefaultDocument", nullptr, nullptr,
                                            reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS &&
                           std::string(buffer) == starter;
        }
        step.stringIfMissing(options, "EnglishFontName", kDefaultFontName);
        step.dwordIfMissing(options, "EnglishFontHeight", static_cast<DWORD>(kDefaultFontHeight));
        step.dwordIfMissing(options, "EnglishFontColor", kDefaultFontColor);
        RegCloseKey(options);
    }
    if (HKEY appPath = step.key(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kAppPathKey)) {
        step.stringIfMissing(appPath, "", (m_binDir + QStringLiteral("/dictionary")).toStdString());
        RegCloseKey(appPath);
    }
    if (HKEY run = step.key(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kRunKey))
        RegCloseKey(run);

    // The starter dictionary, when the default document names it and it is
    // not there; an existing file is never replaced.
    if (starterNamed && !QFileInfo::exists(starterPath())) {
        CMapStringToString terms = starterTerms();
        try {
            if (terms.GetCount() == 0)
                throw std::runtime_error("the word list is missing");
            QDir().mkpath(QFileInfo(starterPath()).absolutePath());
            CFile file(starter, CFile::modeCreate | CFile::modeWrite | CFile::modeSafeSave);
            CArchive archive(&file, CArchive::store);
            terms.Serialize(archive);
            archive.Close();
            file.Close();
            step.say(QStringLiteral("created the starter dictionary %1 (%2 terms)")
                         .arg(starterPath())
                         .arg(terms.GetCount()));
        } catch (const std::exception& e) {
            step.fail(QStringLiteral("cannot write the starter dictionary %1: %2").arg(starterPath(), e.what()));
        }
    }
    return step.ok();
}

// The command line only asks for --help or --version: not a start that
// should write anything. Read from /proc, as main() has not run yet.
static bool onlyAsksForHelpOrVersion()
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--")
            break;
        if (args[i] == "--help" || args[i] == "--version")
            return true;
    }
    return false;
}

bool UserSetup::runOnFirstStart()
{
    if (onlyAsksForHelpOrVersion())
        return false;
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString binDir = QFileInfo(program.canonicalFilePath()).absolutePath();
    if (!QFileInfo::exists(binDir + QStringLiteral("/dictionary")) || !QFileInfo::exists(binDir + QStringLiteral("/Glancio")))
        return false;
    const QString folder = QFileInfo(SettingsFile::defaultPath()).absolutePath();
    QDir().mkpath(folder);
    // Decided under the lock: a file the other program is still creating
    // counts as finished only once that program lets go.
    const FirstStartLock lock(folder);
    if (settingsFileExists())
        return false;
    registerStarterWords();
    const QString name = QFileInfo(program.canonicalFilePath()).fileName();
    UserSetup(binDir).run([](const QString&) {},
                          [&](const QString& line) {
                              std::fprintf(stderr, "%s: first start: %s\n", qPrintable(name), qPrintable(line));
                          });
    return true;
}
