// The spy's lookup history file: what may be recorded, one private line per
// lookup, trimming to the newest lines, and the words read back.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "LookupHistory.h"
#include "TestFiles.h"

namespace {

// Follows a lookup from the check of its text to the counts made from the file. IsRecordable
// decides what Record may append, Trim shortens the file, Read turns its lines into entries and
// Words groups those entries by word. The tests compare the raw file text and the file's
// permission bits as well as the parsed entries. Times come from at(), fixed in UTC and differing
// only by the minute, so the expected text does not depend on the clock or the time zone.
QDateTime at(int minute) { return QDateTime(QDate(2026, 12, 25), QTime(8, minute), Qt::UTC); }

mode_t modeOf(const QString& path)
{
    // The mask drops the file type bits. A file that cannot be examined gives 0, which can never
    // equal the expected 0600, so a missing file fails the check.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(LookupHistory, RecordsOnlyWordsAndShortPhrases)
{
    // Letters of any of these scripts, single spaces, hyphens and both kinds of apostrophe pass,
    // but at least one letter is needed: "-'" is refused. The limit is 50 characters, not bytes,
    // which the Cyrillic row shows by passing with more than 50 bytes.
    const std::pair<const char*, bool> rows[] = {
        {"apple", true}, {"ice cream", true}, {"mother-in-law", true}, {"don't", true}, {"don’t", true}, {"яблоко", true},
        {"Ärger", true}, {"", false}, {"   ", false}, {"-'", false}, {"apple,", false}, {"R2D2", false},
        {"hunter2", false}, {"a\tb", false}, {"two\nlines", false}, {"user@example.org", false}, {"p4$$w0rd!", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},  // 50
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}, // 51
        {"я я я я я я я я я я я я я я я я я я я я я я я я я", true},    // 49 characters, 73 bytes
    };
    for (const auto& [text, recordable] : rows)
        EXPECT_EQ(LookupHistory::IsRecordable(text), recordable) << text;
}

TEST(LookupHistory, EachLookupIsOneLineOfAPrivateFile)
{
    QTemporaryDir dir;
    // The subfolder does not exist yet, so the first Record has to create it.
    const LookupHistory history(dir.path() + "/personal-dictionary/history.tsv");
    EXPECT_TRUE(history.Record("apple", true, "exact", at(0)));
    // The rule is dropped for a word that was not found. Its last tab is still written, so the
    // line keeps four fields.
    EXPECT_TRUE(history.Record("serendipity", false, "ignored when not found", at(1)));
    // A refused text returns false and leaves no trace: the file below holds two lines, not three.
    EXPECT_FALSE(history.Record("a long sentence, with commas.", false, "", at(2)));
    EXPECT_EQ(test::readFile(history.Path()), "2026-12-25T08:00:00Z\tapple\tfound\texact\n"
                                              "2026-12-25T08:01:00Z\tserendipity\tnot found\t\n");
    EXPECT_EQ(modeOf(history.Path()), 0600u);

    // A file that others could read is made private by the next record.
    ASSERT_EQ(::chmod(QFile::encodeName(history.Path()).constData(), 0644), 0);
    EXPECT_TRUE(history.Record("cat", true, "cleaned", at(3)));
    EXPECT_EQ(modeOf(history.Path()), 0600u);

    const std::vector<HistoryEntry> entries = history.Read();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].word, "apple");
    EXPECT_TRUE(entries[0].found);
    EXPECT_EQ(entries[0].rule, "exact");
    EXPECT_EQ(entries[0].time, at(0));
    EXPECT_FALSE(entries[1].found);
    EXPECT_EQ(entries[1].rule, "");
}

TEST(LookupHistory, TrimKeepsTheNewestLinesPrivately)
{
    QTemporaryDir dir;
    const LookupHistory history(dir.path() + "/history.tsv");
    // Minutes 0 to 6 give seven lines. Trim(3) must leave minutes 4, 5 and 6, which the first and
    // last entries confirm.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(history.Record(i % 2 ? "odd" : "even", true, "exact", at(i)));
    history.Trim(3);
    const std::vector<HistoryEntry> entries = history.Read();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.front().time, at(4));
    EXPECT_EQ(entries.back().time, at(6));
    EXPECT_EQ(modeOf(history.Path()), 0600u);
    history.Trim(3); // nothing to trim: the file stays as it is
    EXPECT_EQ(history.Read().size(), 3u);
    // Trimming a file that does not exist must not create one.
    LookupHistory(dir.path() + "/missing.tsv").Trim(3);
    EXPECT_FALSE(QFile::exists(dir.path() + "/missing.tsv"));
}

TEST(LookupHistory, ReadPassesOverDamagedLinesAndCountsWordsNewestFirst)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/history.tsv";
    // Three of the eight lines are good: pear, apple and pear at minutes 0, 1 and 2. The others
    // lack fields, have a bad time, hold a word that could not be recorded, have an unknown
    // result, or break off in the middle as after an interrupted write.
    ASSERT_TRUE(test::writeFile(path, "2026-12-25T08:00:00Z\tpear\tnot found\t\n"
                                      "garbage line\n"
                                      "2026-12-25T08:01:00Z\tapple\tfound\texact\n"
                                      "not-a-time\tapple\tfound\texact\n"
                                      "2026-12-25T08:02:00Z\tpear\tnot found\t\n"
                                      "2026-12-25T08:03:00Z\tpass: x1\tfound\texact\n"
                                      "2026-12-25T08:04:00Z\tapple\tmaybe\t\n"
                                      "2026-12-25T08:05:00Z\tpear\tfou"));
    const std::vector<HistoryEntry> entries = LookupHistory(path).Read();
    ASSERT_EQ(entries.size(), 3u);
    // pear was last seen at minute 2 and apple at minute 1, so pear comes first. Both pear entries
    // were misses, hence a count of 2 and notFound of 2.
    const std::vector<HistoryWord> words = LookupHistory::Words(entries);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, "pear");
    EXPECT_EQ(words[0].count, 2);
    EXPECT_EQ(words[0].notFound, 2);
    EXPECT_EQ(words[0].last, at(2));
    EXPECT_EQ(words[1].word, "apple");
    EXPECT_EQ(words[1].count, 1);
    EXPECT_EQ(words[1].notFound, 0);
}

} // namespace
