// Suggested translations from dictd dictionaries: a small dictionary that the
// test writes in the real format (base 64 index sorted in dictd's order, a
// dictzip file of several small chunks), and Debian's FreeDict English-Russian
// dictionary where it is installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "DictdDictionary.h"
#include "DictzipFile.h"
#include "DictdWriter.h"
#include "TranslationSuggester.h"

namespace {

// Writes a small dictionary into a temporary folder before each test and checks three layers on
// top of it. DictzipFile reads byte ranges from the compressed text, DictdDictionary finds a
// headword in the index and returns its article, and TranslationSuggester picks dictionaries and
// cuts a short translation out of an article. The uncompressed text and the place of each article
// in it are kept as the reference for what the layers return. The chunks are tiny, so that even
// this little text is spread over several of them.
class DictdTest : public testing::Test {
protected:
    static constexpr unsigned kChunk = 64;

    void SetUp() override
    {
        // The entries are not in sorted order. The article "long" takes 156 bytes, more than two
        // chunks of 64, so it crosses a chunk boundary wherever it lands.
        entries = {
            {"apple", "apple /ˈæpl/\n1. яблоко\n2. яблоня\n"},
            {"ack-ack", "ack-ack\nзенитный огонь\n"},
            {"ice cream", "ice cream [aɪs kriːm]\nмороженое, пломбир\n"},
            {"icebreaker", "icebreaker\nледокол\n"},
            {"about", "about /əˈbaʊt/\n\n  1) о, об\n  2) около\n"},
            {"zebra", "zebra\nзебра\n"},
            {"long", "long\n" + std::string(150, 'x') + "\n"},
            {"headword-only", "headword-only\n"},
        };
        base = dir.path() + "/test-eng-rus";
        const test::DictdImage image = test::WriteDictdDictionary(base, entries, kChunk);
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // dictionary that was not written.
        ASSERT_FALSE(image.text.empty());
        plainText = image.text;
        offsets = image.articles;
    }

    QTemporaryDir dir;
    QString base;
    std::vector<test::DictdEntry> entries;
    // Each headword with the start and the length of its article in plainText, in bytes.
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> offsets;
    std::string plainText;
};

TEST_F(DictdTest, DictzipReadsAnyRangeAcrossChunks)
{
    DictzipFile file(base + ".dict.dz");
    ASSERT_TRUE(file.IsOpen());
    ASSERT_GT(plainText.size(), 4 * kChunk) << "several chunks";
    // The starts lie at the beginning, three bytes before a boundary, right on it and near the
    // end. Five bytes from 61 cover 61 to 65 and so two chunks, while 135 bytes from there reach
    // byte 195, in the fourth chunk.
    for (std::size_t at : {std::size_t{0}, std::size_t{kChunk - 3}, std::size_t{kChunk}, plainText.size() - 5})
        for (std::size_t length : {std::size_t{1}, std::size_t{5}, std::size_t{2 * kChunk + 7}}) {
            // Cut to what is left of the text, because a range that runs past the end gives no
            // data at all, as the check after the loops shows.
            const std::size_t n = std::min(length, plainText.size() - at);
            EXPECT_EQ(file.Read(at, static_cast<std::uint32_t>(n)), plainText.substr(at, n)) << at << "+" << n;
        }
    EXPECT_EQ(file.Read(plainText.size() - 2, 5), std::nullopt) << "beyond the end";
    EXPECT_FALSE(DictzipFile(base + ".index").IsOpen()) << "not a dictzip file";
}

TEST_F(DictdTest, ArticlesAreFoundInDictdsOrder)
{
    DictdDictionary dictionary(base);
    ASSERT_TRUE(dictionary.IsOpen());
    // Every headword, including one whose article crosses a chunk boundary.
    bool crossing = false;
    for (const auto& [headword, place] : offsets) {
        // Compares the chunks of the first and the last byte. The -1 matters: 64 bytes from 0 end
        // at byte 63, still in chunk 0, and would otherwise count as crossing.
        crossing |= place.first / kChunk != (place.first + place.second - 1) / kChunk;
        EXPECT_EQ(dictionary.Article(headword), plainText.substr(place.first, place.second)) << headword;
    }
    // Guards the test data: without a crossing article the loop would not have tested that case.
    EXPECT_TRUE(crossing);
    struct Row {
        const char* word;
        const char* headword; // nullptr: not found
    };
    // Case and punctuation do not count, so "ackack" finds "ack-ack". Runs of spaces count as one
    // space, but a space is not dropped: "icecream" does not find "ice cream". The whole headword
    // has to match, so neither "appl" nor "apples" finds "apple".
    const Row rows[] = {
        {"Apple,", "apple"}, {"APPLE", "apple"}, {"«apple»", "apple"}, {"ackack", "ack-ack"}, {"Ack-Ack", "ack-ack"},
        {"Ice Cream", "ice cream"}, {" ice ...  cream ", "ice cream"}, {"icecream", nullptr}, {"appl", nullptr}, {"apples", nullptr}, {"zzz", nullptr},
        {"", nullptr}, {"...", nullptr}, {"0", nullptr},
    };
    for (const Row& row : rows) {
        const auto article = dictionary.Article(row.word);
        if (!row.headword) {
            EXPECT_EQ(article, std::nullopt) << row.word;
            continue;
        }
        ASSERT_TRUE(article) << row.word;
        // Every article starts with its headword, which shows that the right one was returned.
        EXPECT_TRUE(article->starts_with(row.headword)) << row.word << " gave " << *article;
    }
}

TEST_F(DictdTest, FirstSenseDropsTheHeadwordLinePronunciationAndNumber)
{
    // The pronunciation may stand on the headword line or before the translation on the next one,
    // and a sense number may be written "1." or "1)". Later senses are dropped and runs of blanks
    // become one space.
    const std::pair<const char*, const char*> rows[] = {
        {"apple /ˈæpl/\n1. яблоко\n2. яблоня\n", "яблоко"},
        {"about /əˈbaʊt/\n\n  1) о, об\n  2) около\n", "о, об"},
        {"ice cream\n[aɪs kriːm] мороженое\n", "мороженое"},
        {"word\n  много   пробелов \t здесь\n", "много пробелов здесь"},
        {"headword-only\n", ""},
        {"", ""},
    };
    for (const auto& [article, sense] : rows)
        EXPECT_EQ(TranslationSuggester::FirstSense(article), sense) << article;
    // 120 letters are cut to 100: all 60 of a and the first 40 of b.
    const CString cut = TranslationSuggester::FirstSense("w\n" + std::string(60, 'a') + std::string(60, 'b') + "\n");
    EXPECT_EQ(cut, std::string(60, 'a') + std::string(40, 'b'));
    const CString russian = TranslationSuggester::FirstSense("w\n" + [] {
        std::string s;
        for (int i = 0; i < 120; ++i)
            s += "я";
        return s;
    }() + "\n");
    // Each of these letters takes two bytes in UTF-8 but one unit in a QString, so size() counts
    // letters here. A cut by bytes would leave half as many.
    EXPECT_EQ(QString::fromStdString(russian).size(), TranslationSuggester::kLongest) << "characters, not bytes";
}

TEST_F(DictdTest, SuggesterTakesTheDictionariesTheSettingNames)
{
    // No value: every *eng-rus* dictionary in the folder; a name, a path, or nothing.
    EXPECT_EQ(TranslationSuggester(std::nullopt, dir.path()).Suggest({"apple"}), "яблоко");
    EXPECT_EQ(TranslationSuggester(CString("test-eng-rus"), dir.path()).Suggest({"Ice Cream"}), "мороженое, пломбир");
    // Names are separated by semicolons, and one that cannot be found is passed over. The full
    // path works although the folder given does not exist.
    EXPECT_EQ(TranslationSuggester(CString("missing; " + base.toStdString()), "/nonexistent").Suggest({"zebra"}), "зебра");
    TranslationSuggester none(CString(""), dir.path());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.Suggest({"apple"}), std::nullopt);
    EXPECT_TRUE(TranslationSuggester(std::nullopt, dir.path() + "/empty").IsEmpty());

    // Candidates in order: the first one found wins; one without a sense gives none.
    TranslationSuggester suggester(std::nullopt, dir.path());
    EXPECT_EQ(suggester.Suggest({"apples", "apple"}), "яблоко");
    // "headword-only" has an article but no translation in it, so the search goes on to the next
    // candidate.
    EXPECT_EQ(suggester.Suggest({"headword-only", "zebra"}), "зебра");
    EXPECT_EQ(suggester.Suggest({"nothing"}), std::nullopt);
}

TEST(FreedictSuggestion, DebiansEnglishRussianDictionary)
{
    TranslationSuggester suggester(CString("freedict-eng-rus"));
    if (suggester.IsEmpty())
        GTEST_SKIP() << "dict-freedict-eng-rus is not installed";
    const std::pair<const char*, const char*> rows[] = {
        {"apple", "яблоко"}, {"Apple.", "яблоко"}, {"about", "о"}, {"sick", "больной"}, {"water", "вода"}, {"attaché", "атташе"},
    };
    for (const auto& [word, expected] : rows) {
        const auto suggestion = suggester.Suggest({word});
        ASSERT_TRUE(suggestion) << word;
        // Searches for the expected word within the suggestion, since the real dictionary may give
        // more than that one word.
        EXPECT_NE(suggestion->find(expected), CString::npos) << word << " gave " << *suggestion;
    }
    EXPECT_EQ(suggester.Suggest({"qwertyuiop"}), std::nullopt);

    // Every headword of the index is found by the binary search: our order is dictd's.
    QFile index(TranslationSuggester::kDictdFolder + "/freedict-eng-rus.index");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    DictdDictionary dictionary(TranslationSuggester::kDictdFolder + "/freedict-eng-rus");
    int checked = 0;
    while (!index.atEnd()) {
        // An index line has fields separated by tabs, and the first is the headword.
        const std::string headword = index.readLine().split('\t').value(0).toStdString();
        const auto article = dictionary.Article(headword);
        ASSERT_TRUE(article) << headword;
        // Headwords that begin with 00database hold information about the dictionary itself. They
        // must be found too, but their text need not begin with the headword.
        if (!headword.starts_with("00database")) {
            // Takes the article up to the pronunciation or the end of its first line and folds it
            // and the headword in the same way. Position 0 means that it begins with the headword,
            // so the search did not land on a neighbour.
            EXPECT_EQ(DictdDictionary::Folded(article->substr(0, article->find_first_of("/\n"))).find(DictdDictionary::Folded(headword)), 0u)
                << headword;
            ++checked;
        }
    }
    // An index that was empty or read wrongly would pass the loop without checking anything.
    EXPECT_GT(checked, 1000);
}

} // namespace
