#pragma once

// Files as the programs open them: POSIX descriptors, every open holding an
// exclusive, non-blocking flock for as long as the file is open, so that an
// open meeting the other program's open fails like any failed open
// (CFileException::sharingViolation).
//
// modeSafeSave writes a temporary file beside the target and renames it over
// the target on Close, after flushing it to disk; a failure or a crash before
// that leaves the old file whole. The lock is then held on the file being
// replaced.
//
// modeRead | shareDenyNone opens without the lock: for reading a version of
// a file that came by a rename (a safe save) and so is never written again,
// while the other program may hold it, or start its next save over it.
#include <cstdint>
#include <memory>

#include "core/Exceptions.h"
#include "core/String.h"
#include "core/Types.h"

class QSaveFile;

// What identifies one version of a file on disk: every safe save makes a new
// inode, and any other write changes the size or the modification time.
struct CFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool valid = false;

    friend bool operator==(const CFileIdentity&, const CFileIdentity&) = default;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010, // every open is exclusive; accepted for callers that say so
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,  // with modeRead alone: no lock (see below)
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,     // create when missing; truncate unless modeNoTruncate
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        modeSafeSave = 0x10000,  // write a temporary, rename it over the target on Close
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens or throws CFileException.
    CFile(const CString& path, UINT flags);
    virtual ~CFile();

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Returns FALSE on failure and fills error when given.
    virtual BOOL Open(const CString& path, UINT flags, CFileException* error = nullptr);

    // Reads up to count bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual void Flush();
    // Closes; with modeSafeSave commits the new file or throws, leaving the
    // old file in place.
    virtual void Close();
    // Closes without throwing; with modeSafeSave discards what was written.
    virtual void Abort();

    bool IsOpen() const;
    const CString& GetFilePath() const { return m_strFileName; }

    // The open file, or with modeSafeSave the file it replaces (not valid
    // when there is none).
    CFileIdentity GetIdentity() const;
    // After a safe save's Close: the file it put at the path.
    CFileIdentity GetSavedIdentity() const { return m_savedIdentity; }
    // With modeSafeSave: the file being replaced, opened for reading under
    // this open's lock; nullptr when there is none.
    std::unique_ptr<CFile> OpenReplacedFile() const;

protected:
    [[noreturn]] void ThrowOsError(int osError) const;

    CString m_strFileName;

private:
    struct ReadOnlyDescriptor {};
    CFile(int fd, const CString& path, ReadOnlyDescriptor);
    void OpenOrThrow(const CString& path, UINT flags);
    void OpenLocked(const CString& path, int openFlags, bool mayCreate, bool lock = true);
    void Release() noexcept;
    void WriteThrough(const char* data, std::size_t count) const;
    void FlushWrites() const;

    int m_fd = -1;     // the open file, or with modeSafeSave the locked file replaced
    UINT m_flags = 0;
    int m_uncaught = 0; // exceptions in flight at open: the destructor commits only without new ones
    std::unique_ptr<QSaveFile> m_save;
    CFileIdentity m_savedIdentity;
    // Writes are collected here and reach the file in large pieces.
    mutable std::unique_ptr<char[]> m_writeBuffer;
    mutable std::size_t m_writeUsed = 0;
};
