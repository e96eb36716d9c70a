#pragma once

// The desktop's start-up list: XDG autostart entries, one desktop entry file
// <name>.desktop per program, started by the desktop session at log-on.
// The program path is written as one quoted argument of Exec=, so it is
// always data and never a command line.
#include <QString>

#include <optional>
#include <string_view>

#include "core/String.h"

class AutostartFolder {
public:
    // $XDG_CONFIG_HOME/autostart
    static QString defaultPath();

    explicit AutostartFolder(QString path = defaultPath());
    const QString& path() const { return m_path; }

    // A name that gives a file inside the folder: not empty, no '/'.
    static bool isValidName(std::string_view name);
    // The entry's file: an existing one whose name matches without regard
    // to case, else <folder>/<name>.desktop.
    QString entryPath(std::string_view name) const;

    // The program an enabled entry starts: the one quoted argument of its
    // Exec= line, or the whole line for entries written by others. Absent for
    // a missing, hidden or disabled entry.
    std::optional<CString> program(std::string_view name) const;

    // Why no desktop launcher would start the program at that path; empty
    // when an entry for it works.
    static QString refusal(std::string_view program);

    // Writes the entry in place of any old one. An empty error means success.
    QString add(std::string_view name, std::string_view program) const;
    // True when an entry was there and is gone.
    bool remove(std::string_view name) const;

    // The Exec= value for one program path, and back.
    static std::string execValue(std::string_view program);
    static CString programFromExec(std::string_view execValue);

private:
    QString m_path;
};
