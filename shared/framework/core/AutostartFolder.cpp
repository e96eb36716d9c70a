/*
 * Keeps a folder of desktop entry files in which a name leads to one .desktop file, and reads,
 * writes or deletes the entry for a name. Writing wraps the program path in two layers, the
 * quoting of Exec= and then the string escapes, and reading takes them off in the reverse order.
 * The only state is the folder path, so a call sees the disk as it is at that moment. Names are
 * checked before a path is built from them.
 */
#include "core/AutostartFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/XdgDirs.h"

namespace {

constexpr std::string_view kEnvPrefix = "env ";

// The desktop entry escapes of string values.
std::string escapeString(std::string_view s)
{
    std::string out;
    // Going through the text once, character by character, keeps the backslashes added here from
    // being escaped again.
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string unescapeString(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // An unknown escape keeps its backslash, so \" or \$ reaches the unquoting in
        // programFromExec intact.
        default: out += '\\'; out += s[i]; break;
        }
    }
    return out;
}

// The result is a view into s, so the text behind s must outlive it.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A carriage return is dropped only at the end, where a file with CRLF line ends leaves one
    // after the split at \n.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

QString AutostartFolder::defaultPath() { return xdgConfigHome() + QStringLiteral("/autostart"); }

AutostartFolder::AutostartFolder(QString path) : m_path(std::move(path)) {}

bool AutostartFolder::isValidName(std::string_view name)
{
    // A NUL is refused as well, because the system's file names end at one.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

QString AutostartFolder::entryPath(std::string_view name) const
{
    const QString fileName =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral(".desktop");
    const QString exact = m_path + QLatin1Char('/') + fileName;
    if (QFile::exists(exact))
        return exact;
    // Hidden is needed for entries whose names start with a dot, which the listing would otherwise
    // leave out.
    const QStringList entries = QDir(m_path).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return m_path + QLatin1Char('/') + entry;
    // Nothing matched, so this path does not exist yet; add creates its file there.
    return exact;
}

std::string AutostartFolder::execValue(std::string_view program)
{
    // Quoting rule of Exec=: inside double quotes, " ` $ and \ take a
    // backslash; % is doubled so that no field code is seen. GLib looks the
    // program up before it expands %%, so a path with % is not the program
    // itself but env's argument.
    std::string quoted = program.find('%') != std::string_view::npos ? std::string(kEnvPrefix) + "\"" : "\"";
    // For /opt/a$b this loop gives "/opt/a\$b", and escapeString then doubles the backslash:
    // "/opt/a\\$b". For /opt/50% the result is env "/opt/50%%".
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return escapeString(quoted);
}

CString AutostartFolder::programFromExec(std::string_view value)
{
    // The string escapes are the outer layer, so they come off before the quotes are looked at.
    std::string exec = unescapeString(value);
    // env is dropped only when a quote follows directly, the shape execValue writes. A line such
    // as env A=1 app keeps it.
    if (exec.starts_with(kEnvPrefix) && exec.size() > kEnvPrefix.size() && exec[kEnvPrefix.size()] == '"')
        exec.erase(0, kEnvPrefix.size());
    if (exec.size() >= 2 && exec.front() == '"') {
        std::string program;
        std::size_t i = 1;
        // Undoes the quoting: a backslash gives the character after it and %% gives one %, while a
        // single % is kept. The loop stops at the closing quote, or at the end when there is none.
        for (; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            else if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
                ++i;
            program += exec[i];
        }
        // Only blanks may follow the closing quote. With "/opt/a" --flag the text is more than one
        // program path, so it is returned as a whole command line below.
        if (i < exec.size() && trim(std::string_view(exec).substr(i + 1)).empty())
            return program;
    }
    return exec;
}

std::optional<CString> AutostartFolder::program(std::string_view name) const
{
    if (!isValidName(name))
        return std::nullopt;
    const QString path = entryPath(name);
    // Only a regular file: opening a FIFO would wait for a writer.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    // The size is checked before readAll, so a file over 1 MiB is never loaded.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();

    // Keys count only inside [Desktop Entry]; an Exec= in another group, such as an action's, is
    // passed over.
    bool inMainGroup = false;
    std::optional<std::string> exec;
    for (const QByteArray& rawLine : content.split('\n')) {
        const std::string_view line = trim(std::string_view(rawLine.constData(), static_cast<std::size_t>(rawLine.size())));
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        // Splits at the first =, so the value may hold more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        // The loop goes on after Exec= because a later line can still hide or disable the entry. A
        // repeated Exec= replaces the earlier one.
        if (key == "Exec")
            exec = std::string(value);
        else if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return std::nullopt;
    }
    if (!exec || exec->empty())
        return std::nullopt;
    return programFromExec(*exec);
}

QString AutostartFolder::refusal(std::string_view program)
{
    // With a % the entry runs the program through env (see execValue), and
    // env takes an argument holding = for a variable to set.
    if (program.find('%') != std::string_view::npos && program.find('=') != std::string_view::npos)
        return QStringLiteral("a program path holding both % and = cannot be started by the desktop's launchers");
    // An = alone passes, since execValue brings in env only for a %.
    return {};
}

QString AutostartFolder::add(std::string_view name, std::string_view program) const
{
    if (!isValidName(name))
        return QStringLiteral("the name is not a file name");
    if (program.empty())
        return QStringLiteral("the program path is empty");
    if (const QString refused = refusal(program); !refused.isEmpty())
        return refused;
    if (!QDir().mkpath(m_path))
        return QStringLiteral("the folder %1 cannot be created").arg(m_path);

    // The title is the last part of the path. A path ending in / has none, and the entry's name
    // stands in.
    QString title = QFileInfo(QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size()))).fileName();
    if (title.isEmpty())
        title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" + escapeString(title.toStdString()) + "\n"
                       "Exec=" + execValue(program) + "\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n"
                       "X-KDE-autostart-after=panel\n";

    // QSaveFile writes a temporary file and puts it in place on commit, so a failure leaves an old
    // entry whole. entryPath picks an existing file that differs only in case, which avoids a
    // second entry for the same name.
    QSaveFile file(entryPath(name));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return file.errorString();
    return {};
}

bool AutostartFolder::remove(std::string_view name) const
{
    // The contents are not read, so a hidden or disabled entry is removed too.
    return isValidName(name) && QFile::remove(entryPath(name));
}
