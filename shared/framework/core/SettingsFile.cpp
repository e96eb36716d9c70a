/*
 * Loads the settings text into a RegistryDocument and writes one back, handing failures to the
 * caller as SettingsFileError values whose message() makes the sentence to show. A change needs a
 * fixed order: construct a WriteLock, check its error(), load, alter the document, save, and only
 * then let the lock go. Loading under the lock matters because save replaces the whole file, so
 * values another program wrote since an earlier load would vanish. Neither load nor save checks
 * that a lock is held.
 */
#include "core/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/XdgDirs.h"

namespace {

// Far above any real settings file; a bigger file is not one of ours.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// The line stays 0 unless the caller has one; message() prints it for Damaged alone.
SettingsFileError makeError(SettingsFileError::Kind kind, const QString& path, std::string reason, int line = 0)
{
    SettingsFileError e;
    e.kind = kind;
    e.path = path;
    e.line = line;
    e.reason = std::move(reason);
    return e;
}

// Takes the path of a file, not of a folder, and creates the missing folders above it. Folders
// already there count as success.
bool ensureFolder(const QString& filePath)
{
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

} // namespace

CString SettingsFileError::message() const
{
    const std::string file = path.toStdString();
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Damaged:
        return "The settings file " + file + " is damaged at line " + std::to_string(line) + ": " + reason +
               ".\n\nThe file is left as it is. Settings cannot be read or saved until it is repaired or removed.";
    case Kind::Unreadable:
        return "The settings file " + file + " cannot be read: " + reason + ".";
    case Kind::Unwritable:
    case Kind::Busy:
        return "The settings file " + file + " cannot be written: " + reason + ".";
    }
    // Reached only with a value outside the enumeration, since each listed kind returns above.
    return {};
}

QString SettingsFile::defaultPath()
{
    return xdgConfigHome() + QStringLiteral("/personal-dictionary/registry.reg");
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

SettingsFile::Loaded SettingsFile::load() const
{
    Loaded loaded;
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st {};
    // Checked before opening, because merely opening a device can have effects. A failing stat is
    // passed over here; the open below reports its own errno.
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, "it is not a regular file");
        return loaded;
    }
    // Without blocking: a FIFO swapped in after the check must not wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file is the normal state before the first save, so it gives an empty document
        // and no error.
        if (errno != ENOENT)
            loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, std::strerror(errno));
        return loaded;
    }
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    // Asked again of the open descriptor, since the path may have come to name something else
    // after the first check.
    if (ok && !S_ISREG(st.st_mode)) {
        loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, "it is not a regular file");
        ok = false;
    } else if (ok && st.st_size > kMaxFileSize) {
        loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, "it is larger than 16 MiB");
        ok = false;
    }
    if (ok) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, std::strerror(errno));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            // The size from fstat is out of date if the file grows while it is read, so the limit
            // also applies to the bytes received. Exactly 16777216 bytes still pass; one more is
            // refused.
            if (text.size() > static_cast<std::size_t>(kMaxFileSize)) {
                loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, "it is larger than 16 MiB");
                ok = false;
                break;
            }
        }
    } else if (!loaded.error) {
        // Only a failed fstat gets here without an error set; errno is read before close can
        // change it.
        loaded.error = makeError(SettingsFileError::Kind::Unreadable, m_path, std::strerror(errno));
    }
    ::close(fd);
    if (!ok)
        return loaded;

    RegistryDocument::ParseResult parsed = RegistryDocument::parse(text);
    if (!parsed.document) {
        loaded.error = makeError(SettingsFileError::Kind::Damaged, m_path, parsed.error.reason, parsed.error.line);
        return loaded;
    }
    // Filled in only after a complete parse, so the document stays empty whenever an error is set.
    loaded.document = std::move(*parsed.document);
    return loaded;
}

SettingsFileError SettingsFile::save(const RegistryDocument& document) const
{
    // QSaveFile puts its temporary file beside the target, so the folder must exist before open.
    if (!ensureFolder(m_path))
        return makeError(SettingsFileError::Kind::Unwritable, m_path, "its folder cannot be created");
    const std::string text = document.toText();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(SettingsFileError::Kind::Unwritable, m_path, file.errorString().toStdString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        // Taken before cancelling, so that the text describes the failed write.
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return makeError(SettingsFileError::Kind::Unwritable, m_path, reason);
    }
    // The new text appears under the real name only here; until then a failure leaves the former
    // file untouched.
    if (!file.commit())
        return makeError(SettingsFileError::Kind::Unwritable, m_path, file.errorString().toStdString());
    return {};
}

// The lock sits on a separate file because save renames a new file over the settings file: a lock
// on that one would stay with the replaced file, and the next program would lock the new one
// unhindered.
SettingsFile::WriteLock::WriteLock(const SettingsFile& file)
{
    const QString lockPath = file.path() + QStringLiteral(".lock");
    if (!ensureFolder(lockPath)) {
        m_error = makeError(SettingsFileError::Kind::Unwritable, file.path(), "its folder cannot be created");
        return;
    }
    // An flock lasts as long as any descriptor shares this open file, so O_CLOEXEC keeps a program
    // started meanwhile from inheriting it and prolonging the lock.
    m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = makeError(SettingsFileError::Kind::Unwritable, file.path(),
                            std::string("its lock file cannot be opened: ") + std::strerror(errno));
        return;
    }
    // Polled, never a blocking flock and never an event loop: the caller is
    // the interface thread, in the middle of an operation.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Copied at once, as the clock and sleep calls below may change errno.
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        m_error = error == EWOULDBLOCK
                      ? makeError(SettingsFileError::Kind::Busy, file.path(), "another program holds its lock")
                      : makeError(SettingsFileError::Kind::Unwritable, file.path(),
                                  std::string("its lock cannot be taken: ") + std::strerror(error));
        ::close(m_fd);
        // Tells the destructor there is nothing to close; the number may belong to another file by
        // then.
        m_fd = -1;
        return;
    }
}

// The lock file itself stays on disk. Deleting it could let one program hold the deleted file
// while another locks a fresh one of the same name.
SettingsFile::WriteLock::~WriteLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
