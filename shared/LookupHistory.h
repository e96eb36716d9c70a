#pragma once

// The spy's record of what the user looked up, kept private:
// $XDG_DATA_HOME/personal-dictionary/history.tsv, readable by the user only
// (0600). One line per lookup, written with one write:
//
//   2026-12-25T08:00:00Z<TAB>apple<TAB>found<TAB>cleaned
//   2026-12-25T08:00:05Z<TAB>serendipity<TAB>not found<TAB>
//
// Only a single word or a short phrase is recorded (IsRecordable), never
// other copied text, so the file cannot hold a copied password or a letter.
// The editor reads it to show which unknown words keep coming back.
#include <QDateTime>
#include <QString>

#include <vector>

#include "core/String.h"

struct HistoryEntry {
    QDateTime time; // UTC
    CString word;
    bool found = false;
    CString rule; // which lookup rule found it; empty when not found
};

// One word of the history with how often and when it was last looked up.
struct HistoryWord {
    CString word;
    int count = 0;
    int notFound = 0; // lookups that did not find it
    QDateTime last;
};

class LookupHistory {
public:
    static constexpr int kKeptLines = 10000;
    static constexpr int kLongestRecorded = 50; // characters

    explicit LookupHistory(QString path = DefaultPath());
    static QString DefaultPath();
    const QString& Path() const { return m_path; }

    // At most kLongestRecorded characters of letters, spaces, hyphens and
    // apostrophes, with at least one letter.
    static bool IsRecordable(const CString& text);

    // Appends one line; false when the word may not be recorded or the
    // file cannot be written.
    bool Record(const CString& word, bool found, const CString& rule,
                const QDateTime& when = QDateTime::currentDateTimeUtc()) const;

    // Keeps the newest keep lines; the file is replaced whole, never left half written.
    void Trim(int keep = kKeptLines) const;

    // The lines in file order; damaged lines are passed over.
    std::vector<HistoryEntry> Read() const;

    // Each word once, newest lookup first.
    static std::vector<HistoryWord> Words(const std::vector<HistoryEntry>& entries);

private:
    QString m_path;
};
