#pragma once

// The exceptions the file and archive classes throw. Each carries a cause
// code that callers test, the file's path and, for file errors, errno.
#include <exception>
#include <string>

#include "core/String.h"

class CException : public std::exception {
public:
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    explicit CException(std::string what) : m_what(std::move(what)) {}

private:
    std::string m_what;
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
        // Ours: the path names something that is not a file to read or write.
        isDirectory,
        notRegularFile, // a FIFO, socket or device
    };

    CFileException(Cause cause, int osError, CString fileName);

    // The cause an errno value stands for.
    static Cause OsErrorToCause(int osError);

    Cause m_cause;
    int m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
public:
    enum Cause {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
    };

    CArchiveException(Cause cause, CString fileName);

    Cause m_cause;
    CString m_strFileName;
};
