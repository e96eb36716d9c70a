/*
 * Composes the message text of file and archive exceptions and maps errno values to file causes.
 * Each constructor passes its arguments to a local helper, hands the finished text to CException
 * and keeps the raw values in public members for callers to test.
 */
#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace {

// For fileNotFound, ENOENT and a.txt this gives: file error 2 on "a.txt": No such file or
// directory. An empty name or a zero osError leaves its part out.
std::string fileWhat(CFileException::Cause cause, int osError, const CString& fileName)
{
    std::string text = "file error " + std::to_string(cause);
    if (!fileName.empty())
        text += " on \"" + fileName + "\"";
    if (osError != 0)
        text += std::string(": ") + std::strerror(osError);
    return text;
}

std::string archiveWhat(CArchiveException::Cause cause, const CString& fileName)
{
    std::string text = cause == CArchiveException::endOfFile ? "unexpected end of file"
                                                             : "archive error " + std::to_string(cause);
    if (!fileName.empty())
        text += " in \"" + fileName + "\"";
    return text;
}

} // namespace

// The base is initialised first, so fileWhat reads fileName before the last initialiser moves it
// away.
CFileException::CFileException(Cause cause, int osError, CString fileName)
    : CException(fileWhat(cause, osError, fileName))
    , m_cause(cause)
    , m_lOsError(osError)
    , m_strFileName(std::move(fileName))
{
}

CFileException::Cause CFileException::OsErrorToCause(int osError)
{
    switch (osError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case EISDIR: return isDirectory;
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case EIO: return hardIO;
    case ESPIPE:
    case EINVAL: return badSeek;
    // The exact errno still reaches the caller in m_lOsError.
    default: return genericException;
    }
}

CArchiveException::CArchiveException(Cause cause, CString fileName)
    : CException(archiveWhat(cause, fileName))
    , m_cause(cause)
    , m_strFileName(std::move(fileName))
{
}
