/*
 * Keeps looked-up words in a text file, one line of four tab-separated fields per lookup: UTC
 * time, word, outcome and rule. Record appends a line, Trim drops the oldest ones, Read parses the
 * file into entries, and Words sums entries up per word. No lines are held in memory between
 * calls. IsRecordable guards both writing and reading, so a change to it also hides lines already
 * stored.
 */
#include "LookupHistory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "core/XdgDirs.h"

namespace {

constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;
const char kFound[] = "found";
const char kNotFound[] = "not found";

// Typed and typographic forms both count, so a word is accepted whichever one its source uses.
bool IsApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019' || c == U'\u02BC';
}

bool IsHyphen(char32_t c)
{
    return c == U'-' || c == U'\u2010' || c == U'\u2011';
}

} // namespace

LookupHistory::LookupHistory(QString path) : m_path(std::move(path)) {}

QString LookupHistory::DefaultPath()
{
    return xdgDataHome() + QStringLiteral("/personal-dictionary/history.tsv");
}

// The length is counted in code points, not bytes. "mother-in-law" passes; "--" has no letter and
// "B2" has a digit, so both fail. Tabs and line breaks fail too, which keeps a word from splitting
// its own record.
bool LookupHistory::IsRecordable(const CString& text)
{
    const QList<uint> characters = QString::fromStdString(text).toUcs4();
    if (characters.isEmpty() || characters.size() > kLongestRecorded)
        return false;
    bool letter = false;
    for (const uint c : characters) {
        if (QChar::isLetter(c))
            letter = true;
        else if (c != U' ' && !IsHyphen(c) && !IsApostrophe(c))
            return false;
    }
    return letter;
}

bool LookupHistory::Record(const CString& word, bool found, const CString& rule, const QDateTime& when) const
{
    if (!IsRecordable(word))
        return false;
    QDir().mkpath(QFileInfo(m_path).path());
    // The rule is left empty for a word not found, but its tab stays, since Read wants exactly
    // four fields.
    const QByteArray line = when.toUTC().toString(Qt::ISODate).toUtf8() + '\t' + QByteArray::fromStdString(word) + '\t'
                            + (found ? kFound : kNotFound) + '\t' + QByteArray::fromStdString(found ? rule : CString()) + '\n';
    // O_APPEND places each write at the current end of the file, even if another process has added
    // lines since the open. O_NOFOLLOW makes the open fail when the path is a symbolic link.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivate);
    if (fd < 0)
        return false;
    // A file made by someone else, or by an older version, is made private too.
    ::fchmod(fd, kPrivate);
    // The whole line goes out in one write; a short write is reported as failure.
    const bool written = ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size();
    ::close(fd);
    return written;
}

void LookupHistory::Trim(int keep) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    qsizetype lines = bytes.count('\n');
    if (lines <= keep)
        return;
    // Each pass steps over one old line: with 5 lines and keep 3, from ends just past the second
    // newline. An unfinished last line is not counted but is copied along.
    qsizetype from = 0;
    for (; lines > keep; --lines)
        from = bytes.indexOf('\n', from) + 1;
    // The new content goes to a temporary file that commit renames over the history, so a failed
    // write leaves the old file in place. Permissions are set again because this is a new file.
    QSaveFile trimmed(m_path);
    if (!trimmed.open(QIODevice::WriteOnly))
        return;
    trimmed.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    trimmed.write(bytes.constData() + from, bytes.size() - from);
    trimmed.commit();
}

std::vector<HistoryEntry> LookupHistory::Read() const
{
    std::vector<HistoryEntry> entries;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break; // a line still being written
        // Splitting keeps empty fields, so a line without a rule still has four. Lines of another
        // shape are skipped and reading goes on.
        const QList<QByteArray> fields = line.chopped(1).split('\t');
        if (fields.size() != 4 || (fields[2] != kFound && fields[2] != kNotFound))
            continue;
        HistoryEntry entry;
        entry.time = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
        entry.word = fields[1].toStdString();
        entry.found = fields[2] == kFound;
        entry.rule = fields[3].toStdString();
        if (entry.time.isValid() && IsRecordable(entry.word))
            entries.push_back(std::move(entry));
    }
    return entries;
}

// The map holds positions in words, not pointers, because the vector may move its elements as it
// grows.
std::vector<HistoryWord> LookupHistory::Words(const std::vector<HistoryEntry>& entries)
{
    std::vector<HistoryWord> words;
    std::unordered_map<CString, std::size_t> at;
    for (const HistoryEntry& e : entries) {
        auto [it, added] = at.try_emplace(e.word, words.size());
        if (added)
            words.push_back({e.word, 0, 0, e.time});
        HistoryWord& w = words[it->second];
        ++w.count;
        w.notFound += !e.found;
        // Entries need not be in time order; the latest time is kept.
        w.last = std::max(w.last, e.time);
    }
    // Latest lookup first; words with equal times stay in order of first appearance.
    std::stable_sort(words.begin(), words.end(), [](const HistoryWord& a, const HistoryWord& b) { return a.last > b.last; });
    return words;
}
