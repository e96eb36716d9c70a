/*
 * Implements file access over a POSIX descriptor, with a second path through QSaveFile for safe
 * saves. Opening takes the lock and fills m_fd; in a safe save m_fd is only the locked old file,
 * and output goes to m_save instead. Small writes gather in one buffer, which has to be flushed
 * before anything that depends on the file's length or position. Close flushes, commits a safe
 * save and releases the descriptor last, while Abort drops whatever is still pending.
 */
#include "core/File.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CFileIdentity identityOf(const struct stat& st)
{
    CFileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::uint64_t(st.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    id.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.valid = true;
    return id;
}

constexpr std::size_t kWriteBufferSize = 64 * 1024;

// Another program may rename a new file over the path between our open and
// our lock; then the lock guards a file no one will read, so open again.
constexpr int kOpenAttempts = 8;

// For Qt calls, which may fail without setting errno. Callers set errno to 0 before the call, so
// that a value left by something earlier is not reported as the reason.
int errnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

} // namespace

CFile::CFile() = default;

CFile::CFile(const CString& path, UINT flags)
{
    OpenOrThrow(path, flags);
}

CFile::CFile(int fd, const CString& path, ReadOnlyDescriptor)
    : m_strFileName(path)
    , m_fd(fd)
    , m_flags(modeRead)
    , m_uncaught(std::uncaught_exceptions())
{
}

CFile::~CFile()
{
    if (!IsOpen())
        return;
    // More exceptions in flight than at open means the writer's scope is being unwound, so its
    // output is incomplete and must not be committed. A file opened while one exception was
    // already in flight starts at 1 and still commits normally.
    if (std::uncaught_exceptions() > m_uncaught) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; a safe save has left the old file whole.
    }
}

// Only CFileException becomes FALSE; other exceptions, such as a failed allocation, pass through.
// After a failure the object is not open, but GetFilePath already returns the new path.
BOOL CFile::Open(const CString& path, UINT flags, CFileException* error)
{
    try {
        OpenOrThrow(path, flags);
        return TRUE;
    } catch (const CFileException& e) {
        if (error)
            *error = e;
        return FALSE;
    }
}

void CFile::OpenOrThrow(const CString& path, UINT flags)
{
    // Opening again without Close discards an unfinished safe save.
    if (IsOpen())
        Abort();
    m_strFileName = path;
    m_flags = flags;
    m_savedIdentity = {};
    m_uncaught = std::uncaught_exceptions();

    if (flags & modeSafeSave) {
        try {
            OpenLocked(path, O_RDONLY, false);
        } catch (const CFileException& e) {
            // A missing target is accepted only with modeCreate. m_fd then stays -1: there is no
            // old file to lock or to hand out.
            if (!(e.m_cause == CFileException::fileNotFound && (flags & modeCreate)))
                throw;
        }
        auto save = std::make_unique<QSaveFile>(QFile::decodeName(QByteArray::fromStdString(path)));
        errno = 0;
        if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // The error is saved before Release, because close may change errno.
            const int osError = errnoOr(EACCES);
            Release();
            ThrowOsError(osError);
        }
        m_save = std::move(save);
        return;
    }

    int openFlags = O_RDONLY;
    if ((flags & 0x3) == modeWrite)
        openFlags = O_WRONLY;
    else if ((flags & 0x3) == modeReadWrite)
        openFlags = O_RDWR;
    // The share bits are compared as a group: 0x0040 reads without a lock, while 0x0041 (modeWrite
    // with shareDenyNone) still takes it.
    const bool lock = !(openFlags == O_RDONLY && (flags & 0x70) == shareDenyNone);
    OpenLocked(path, openFlags, (flags & modeCreate) != 0, lock);
    // Truncate only once the lock is ours, never under the other program.
    if ((flags & modeCreate) && !(flags & modeNoTruncate) && ::ftruncate(m_fd, 0) != 0) {
        const int osError = errno;
        Release();
        ThrowOsError(osError);
    }
}

// Sets m_fd only when the descriptor is locked (if asked), is a regular file and is still what the
// path names. Every failure closes the descriptor and leaves m_fd as it was.
void CFile::OpenLocked(const CString& path, int openFlags, bool mayCreate, bool lock)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // O_NONBLOCK keeps a FIFO at the path from blocking the open.
        const int fd = ::open(path.c_str(), openFlags | O_CLOEXEC | O_NONBLOCK | (mayCreate ? O_CREAT : 0), 0666);
        if (fd < 0)
            ThrowOsError(errno);
        auto fail = [&](int osError) {
            ::close(fd);
            ThrowOsError(osError);
        };
        if (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            fail(errno == EWOULDBLOCK ? EWOULDBLOCK : errno);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            fail(errno);
        // Opening a directory read-only succeeds, so it has to be caught here rather than by the
        // open.
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            if (S_ISDIR(opened.st_mode))
                ThrowOsError(EISDIR);
            throw CFileException(CFileException::notRegularFile, 0, m_strFileName);
        }
        struct stat current {};
        // The path may also have vanished by now. The next attempt then creates the file, or
        // reports ENOENT if it may not.
        if (::stat(path.c_str(), &current) != 0 || current.st_dev != opened.st_dev || current.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_fd = fd;
        return;
    }
    // The path changed under every attempt; callers see this as a sharing violation, like a held
    // lock.
    ThrowOsError(EWOULDBLOCK);
}

void CFile::ThrowOsError(int osError) const
{
    throw CFileException(CFileException::OsErrorToCause(osError), osError, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    // A safe save refuses reads although m_fd may be open, since that descriptor belongs to the
    // old file. OpenReplacedFile is the way to read it.
    if (m_save || m_fd < 0 || (m_flags & 0x3) == modeWrite)
        throw CFileException(CFileException::accessDenied, EBADF, m_strFileName);
    auto* p = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        if (n == 0)
            break;
        done += UINT(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (!m_save && (m_fd < 0 || (m_flags & 0x3) == modeRead))
        throw CFileException(CFileException::accessDenied, EBADF, m_strFileName);
    const auto* p = static_cast<const char*>(buffer);
    if (count >= kWriteBufferSize) {
        // Buffered bytes must go first to keep the order: after 10 small bytes, a write of 70000
        // sends the 10 and then its own data directly.
        FlushWrites();
        WriteThrough(p, count);
        return;
    }
    if (!m_writeBuffer)
        m_writeBuffer = std::make_unique<char[]>(kWriteBufferSize);
    while (count > 0) {
        // With 65000 bytes buffered, a write of 1000 copies 536, flushes the full 65536 and leaves
        // 464 in the buffer.
        const std::size_t n = std::min<std::size_t>(count, kWriteBufferSize - m_writeUsed);
        std::memcpy(m_writeBuffer.get() + m_writeUsed, p, n);
        m_writeUsed += n;
        p += n;
        count -= UINT(n);
        if (m_writeUsed == kWriteBufferSize)
            FlushWrites();
    }
}

void CFile::FlushWrites() const
{
    if (m_writeUsed == 0)
        return;
    const std::size_t n = m_writeUsed;
    // Emptied before the write, so that a failure cannot make a later flush send the same bytes
    // twice.
    m_writeUsed = 0;
    WriteThrough(m_writeBuffer.get(), n);
}

void CFile::WriteThrough(const char* data, std::size_t count) const
{
    if (m_save) {
        errno = 0;
        if (m_save->write(data, qint64(count)) != qint64(count))
            ThrowOsError(errnoOr(EIO));
        return;
    }
    std::size_t done = 0;
    while (done < count) {
        // The system may take fewer bytes than asked; the loop continues from where it stopped.
        const ssize_t n = ::write(m_fd, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        done += std::size_t(n);
    }
}

ULONGLONG CFile::GetLength() const
{
    // Pending bytes count towards the length. In a safe save this is the new file's length, not
    // the old one's.
    FlushWrites();
    if (m_save)
        return ULONGLONG(m_save->size());
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        ThrowOsError(m_fd < 0 ? EBADF : errno);
    return ULONGLONG(st.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    FlushWrites();
    if (m_save)
        return ULONGLONG(m_save->pos());
    const off_t pos = m_fd < 0 ? off_t(-1) : ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowOsError(m_fd < 0 ? EBADF : errno);
    return ULONGLONG(pos);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // Buffered bytes belong at the old position and must be written before it moves.
    FlushWrites();
    if (m_save) {
        // Any value other than begin and current counts from the end: with 100 bytes, an offset of
        // -10 gives 90.
        qint64 base = from == begin ? 0 : from == current ? m_save->pos() : m_save->size();
        if (!m_save->seek(base + offset))
            ThrowOsError(EINVAL);
        return ULONGLONG(m_save->pos());
    }
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = m_fd < 0 ? off_t(-1) : ::lseek(m_fd, off_t(offset), whence);
    if (pos < 0)
        ThrowOsError(m_fd < 0 ? EBADF : errno);
    return ULONGLONG(pos);
}

void CFile::Flush()
{
    FlushWrites();
    if (m_save) {
        errno = 0;
        if (!m_save->flush())
            ThrowOsError(errnoOr(EIO));
        return;
    }
    // Only a direct write is synced to disk here; a safe save is synced by its commit.
    if (m_fd >= 0 && (m_flags & 0x3) != modeRead && ::fsync(m_fd) != 0)
        ThrowOsError(errno);
}

void CFile::Close()
{
    try {
        FlushWrites();
    } catch (const CFileException&) {
        Abort();
        throw;
    }
    if (m_save) {
        errno = 0;
        if (!m_save->flush()) {
            const int osError = errnoOr(EIO);
            Abort();
            ThrowOsError(osError);
        }
        struct stat st {};
        // Taken before commit, which closes the handle. The rename keeps inode, size and
        // modification time, so this also identifies the file at the path afterwards.
        const bool known = ::fstat(m_save->handle(), &st) == 0;
        errno = 0;
        if (!m_save->commit()) {
            const int osError = errnoOr(EIO);
            Abort();
            ThrowOsError(osError);
        }
        m_savedIdentity = known ? identityOf(st) : CFileIdentity{};
        m_save.reset();
        // The lock on the old file goes only after the rename, so no other locked open can succeed
        // on the old file in the meantime.
        Release();
        return;
    }
    Release();
}

// Without a safe save, only bytes still in the buffer are dropped; those already written stay in
// the file.
void CFile::Abort()
{
    m_writeUsed = 0;
    if (m_save) {
        m_save->cancelWriting();
        m_save.reset(); // QSaveFile removes its temporary
    }
    Release();
}

// Closing drops the lock, unless a file from OpenReplacedFile still holds a duplicate of the
// descriptor.
void CFile::Release() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CFile::IsOpen() const
{
    return m_fd >= 0 || m_save != nullptr;
}

CFileIdentity CFile::GetIdentity() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return identityOf(st);
}

std::unique_ptr<CFile> CFile::OpenReplacedFile() const
{
    if (!m_save || m_fd < 0)
        return nullptr;
    // A duplicate shares the open file description and so its lock.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowOsError(errno);
    // The duplicate shares the read position too, so it is rewound here. Two files obtained from
    // one save would move each other's position.
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        const int osError = errno;
        ::close(fd);
        ThrowOsError(osError);
    }
    // The constructor is private, so make_unique cannot reach it. The new object owns the
    // duplicate and closes it.
    return std::unique_ptr<CFile>(new CFile(fd, m_strFileName, ReadOnlyDescriptor{}));
}
