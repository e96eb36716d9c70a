#pragma once

// The settings file on disk: one per user, read whole on every load so that
// every read sees the latest file, and written whole to a temporary file that
// is renamed into place, under an exclusive lock on a lock file beside it, so
// that two programs writing at once never lose each other's values and a
// crash never leaves half a file. A damaged file is never written over.
#include <QString>

#include "core/RegistryDocument.h"

struct SettingsFileError {
    enum class Kind { None, Damaged, Unreadable, Unwritable, Busy };

    Kind kind = Kind::None;
    QString path;
    int line = 0;       // of a damaged file, 1-based
    std::string reason; // what is wrong

    explicit operator bool() const { return kind != Kind::None; }
    // A sentence for the user naming the file (and the line).
    CString message() const;
};

class SettingsFile {
public:
    // $XDG_CONFIG_HOME/personal-dictionary/registry.reg
    static QString defaultPath();

    explicit SettingsFile(QString path = defaultPath());
    const QString& path() const { return m_path; }

    struct Loaded {
        RegistryDocument document; // empty when the file is missing or has an error
        SettingsFileError error;
    };
    Loaded load() const;

    // Writes document in place of the file; call it while holding a WriteLock.
    SettingsFileError save(const RegistryDocument& document) const;

    // Holds the file's write lock from construction to destruction. Another
    // process may hold it (or be stopped while holding it): the lock is tried
    // without blocking for up to kLockWaitMs, then fails as Kind::Busy.
    static constexpr int kLockWaitMs = 2000;
    class WriteLock {
    public:
        explicit WriteLock(const SettingsFile& file);
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

        // Why the lock could not be taken, if it could not.
        const SettingsFileError& error() const { return m_error; }

    private:
        int m_fd = -1;
        SettingsFileError m_error;
    };

private:
    QString m_path;
};
