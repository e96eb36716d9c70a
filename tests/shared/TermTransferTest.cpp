// Delimited text (tab or comma, RFC 4180 quoting) and the import and export
// of terms built on it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DelimitedText.h"
#include "TermTransfer.h"
#include "core/MapStringToString.h"

namespace {

using Fields = std::vector<std::string>;

// Tests two layers: the reader and writer that turn delimited text into fields and back, and the
// import and export of terms that use them. ParseTermText only sorts the text into good rows and
// the numbers of bad lines. ApplyImport then merges the rows into a map and counts what happened,
// so nothing changes in a dictionary while its input is being read. Here the three vectors of a
// case run in parallel: entry i of each belongs to the same record.
struct ReadCase {
    const char* name;
    char delimiter;
    std::string text;
    std::vector<Fields> records;
    std::vector<int> lines;
    std::vector<bool> valid;
};

std::vector<ReadCase> ReadCases()
{
    return {
        {"plain_tsv", '\t', "apple\tяблоко\ncat\tкошка\n", {{"apple", "яблоко"}, {"cat", "кошка"}}, {1, 2}, {true, true}},
        {"crlf_and_no_final_line_end", ',', "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}, {true, true}},
        {"byte_order_mark", '\t', "\xEF\xBB\xBF" "a\tb\n", {{"a", "b"}}, {1}, {true}},
        {"quoted_delimiter_quote_and_line_break", ',', "\"a,b\",\"say \"\"hi\"\"\"\n\"two\nlines\",x\nnext,y\n",
         {{"a,b", "say \"hi\""}, {"two\nlines", "x"}, {"next", "y"}}, {1, 2, 4}, {true, true, true}},
        {"quoted_tab_in_tsv", '\t', "\"a\tb\"\tc\n", {{"a\tb", "c"}}, {1}, {true}},
        {"comma_is_text_in_tsv", '\t', "a,b\tc\n", {{"a,b", "c"}}, {1}, {true}},
        {"quote_inside_unquoted_field_is_text", ',', "it\"s,x\n", {{"it\"s", "x"}}, {1}, {true}},
        {"empty_fields_and_blank_line", ',', ",\n\nz,\n", {{"", ""}, {""}, {"z", ""}}, {1, 2, 3}, {true, true, true}},
        {"text_after_closing_quote", ',', "\"a\"b,c\nd,e\n", {{"a"}, {"d", "e"}}, {1, 2}, {false, true}},
        {"quote_left_open", ',', "a,b\n\"open\nrest", {{"a", "b"}, {"open\nrest"}}, {1, 2}, {true, false}},
    };
}

class DelimitedRead : public testing::TestWithParam<ReadCase> {};

TEST_P(DelimitedRead, GivesRecordsWithTheirFirstLines)
{
    const ReadCase& c = GetParam();
    DelimitedTextReader reader(c.text, c.delimiter);
    std::vector<Fields> records;
    std::vector<int> lines;
    std::vector<bool> valid;
    // The same record is passed to every call, so Next has to clear the fields of the previous
    // one. Otherwise they would pile up.
    for (DelimitedRecord r; reader.Next(r);) {
        records.push_back(r.fields);
        lines.push_back(r.line);
        valid.push_back(r.valid);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(valid, c.valid);
    // All of the text must be used up, even after a broken record, and a byte order mark counts as
    // part of it.
    EXPECT_EQ(reader.Position(), c.text.size());
}

// The names become parts of test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DelimitedRead, testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DelimitedWrite, QuotesOnlyWhatNeedsIt)
{
    std::string out;
    // A field is quoted if it holds the delimiter, a quote or a line break, and quotes inside it
    // are doubled. The tab stays bare because the delimiter is a comma.
    DelimitedTextWriter(',').Append(out, {"plain", "a,b", "say \"hi\"", "two\nlines", "tab\there"});
    EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",tab\there\n");
    out.clear();
    // With a tab as delimiter it is the other way round: the comma stays bare and the tab needs
    // quotes. A lone carriage return needs them too, since it could be taken for part of a line
    // end.
    DelimitedTextWriter('\t').Append(out, {"a,b", "tab\there", "cr\r"});
    EXPECT_EQ(out, "a,b\t\"tab\there\"\t\"cr\r\"\n");
}

// Awkward terms in both formats: written, read back, the same fields.
TEST(DelimitedWrite, RoundTripsAwkwardFields)
{
    const std::vector<Fields> records = {
        {"tab\tin key", "line\nbreak"}, {"\"quoted\"", "crlf\r\ninside"}, {"comma, here", ""}, {"\n", "\t"}, {"", "x"}};
    for (char delimiter : {'\t', ','}) {
        std::string text;
        DelimitedTextWriter writer(delimiter);
        // All records go into one text, so a quoting mistake in one would also shift the records
        // after it.
        for (const Fields& r : records)
            writer.Append(text, {r[0], r[1]});
        DelimitedTextReader reader(text, delimiter);
        std::vector<Fields> back;
        for (DelimitedRecord r; reader.Next(r);) {
            EXPECT_TRUE(r.valid);
            back.push_back(r.fields);
        }
        EXPECT_EQ(back, records) << "delimiter " << int(delimiter);
    }
}

// Copies the terms into a sorted standard map, so that two dictionaries can be compared whatever
// order their own maps give.
std::map<std::string, std::string> toStd(const CMapStringToString& map)
{
    std::map<std::string, std::string> out;
    for (auto [k, v] : map)
        out.emplace(k, v);
    return out;
}

TEST(TermTransfer, FormatFollowsTheExtension)
{
    // Only the extension ".csv", in any case, selects commas. Anything else means tabs, including
    // a file that is merely called "csv".
    EXPECT_EQ(FormatForPath("/tmp/words.csv"), TransferFormat::csv);
    EXPECT_EQ(FormatForPath("/tmp/WORDS.CSV"), TransferFormat::csv);
    EXPECT_EQ(FormatForPath("/tmp/words.tsv"), TransferFormat::tsv);
    EXPECT_EQ(FormatForPath("/tmp/words.txt"), TransferFormat::tsv);
    EXPECT_EQ(FormatForPath("csv"), TransferFormat::tsv);
}

TEST(TermTransfer, ExportWritesTheHeaderThenTheTermsInTheGivenOrder)
{
    // zebra stands before ice cream to show that the export does not sort. The tab inside the key
    // needs quotes only where tabs are the delimiter.
    const std::vector<std::pair<CString, CString>> terms = {{"zebra", "зебра"}, {"ice\tcream", "мороженое"}};
    EXPECT_EQ(ExportTerms(terms, TransferFormat::tsv), "#columns:English\tRussian\nzebra\tзебра\n\"ice\tcream\"\tмороженое\n");
    EXPECT_EQ(ExportTerms(terms, TransferFormat::csv), "#columns:English,Russian\nzebra,зебра\nice\tcream,мороженое\n");
}

// Export, then import into an empty map: the same dictionary, every key.
TEST(TermTransfer, ExportThenImportRoundTripsTheDictionary)
{
    CMapStringToString terms;
    terms.SetAt("apple", "яблоко");
    terms.SetAt("tab\tkey", "с табуляцией");
    terms.SetAt("line\nbreak", "две\r\nстроки");
    terms.SetAt("\"quoted\", with comma", "«кавычки»");
    terms.SetAt("#columns:English", "Russian"); // the header's words, as a term that is not first
    terms.SetAt("ő — ∑ 😀", "не из 1251");
    std::vector<std::pair<CString, CString>> ordered;
    for (auto [k, v] : terms)
        ordered.emplace_back(k, v);
    // Each format needs its own quoting for these terms, so both are tried with an empty map of
    // their own.
    for (TransferFormat format : {TransferFormat::tsv, TransferFormat::csv}) {
        const ParsedTerms parsed = ParseTermText(ExportTerms(ordered, format), format);
        EXPECT_TRUE(parsed.badLines.empty());
        CMapStringToString back;
        const ImportSummary summary = ApplyImport(parsed, back, ExistingTerm::keep);
        // The target starts empty, so every term must count as added. A lower number would mean
        // that two keys had merged or that a term was lost.
        EXPECT_EQ(summary.added, terms.GetCount());
        EXPECT_EQ(toStd(back), toStd(terms));
    }
}

TEST(TermTransfer, ImportSkipsOnlyTheExportHeaderAndCountsBadLines)
{
    // A BOM, the header, quotes with embedded separators and a line break,
    // a line with three fields, one with one, an empty translation, broken
    // quoting and bytes that are not UTF-8.
    const std::string csv = "\xEF\xBB\xBF#columns:English,Russian\n"
                            "\"ice, cream\",\"мороженое\nпломбир\"\n"
                            "a,b,c\n"
                            "lonely\n"
                            "empty,\n"
                            "\"bad\"x,y\n"
                            "latin1,caf\xE9\n"
                            "\n"
                            "tab\there,\"say \"\"hi\"\"\"\n";
    const ParsedTerms parsed = ParseTermText(csv, TransferFormat::csv);
    EXPECT_EQ(parsed.badLines, (std::vector<int>{4, 5, 6, 7, 8}));
    const std::vector<std::pair<CString, CString>> rows = {{"ice, cream", "мороженое\nпломбир"}, {"tab\there", "say \"hi\""}};
    EXPECT_EQ(parsed.rows, rows);

    // Any other first line is data, even one that looks like a header.
    EXPECT_EQ(ParseTermText("English\tRussian\n", TransferFormat::tsv).rows.size(), 1u);
    // The header is skipped only as the first line. Further down the same text is an ordinary
    // term.
    EXPECT_EQ(ParseTermText("x\ty\n#columns:English\tRussian\n", TransferFormat::tsv).rows.size(), 2u);
}

TEST(TermTransfer, ApplyKeepsOrReplacesWordsAlreadyThere)
{
    ParsedTerms parsed;
    // apple is already in the map, while pear is new but comes twice. This shows that a row is
    // compared with the map as the earlier rows left it.
    parsed.rows = {{"apple", "новое яблоко"}, {"pear", "груша"}, {"pear", "груша 2"}};
    // Set by hand to check that ApplyImport passes the bad lines on to its summary.
    parsed.badLines = {7};
    struct Row {
        ExistingTerm existing;
        int added, replaced, skipped;
        std::map<std::string, std::string> after;
    };
    // With keep, the first pear is added, and apple and the second pear are skipped: 1, 0 and 2.
    // With replace, the first pear is still added, and the other two rows overwrite a value: 1, 2
    // and 0.
    const Row rows[] = {
        {ExistingTerm::keep, 1, 0, 2, {{"apple", "яблоко"}, {"pear", "груша"}}},
        {ExistingTerm::replace, 1, 2, 0, {{"apple", "новое яблоко"}, {"pear", "груша 2"}}},
    };
    for (const Row& row : rows) {
        // A new map for each row, since ApplyImport changes the one it is given.
        CMapStringToString terms;
        terms.SetAt("apple", "яблоко");
        const ImportSummary s = ApplyImport(parsed, terms, row.existing);
        EXPECT_EQ(s.added, row.added);
        EXPECT_EQ(s.replaced, row.replaced);
        EXPECT_EQ(s.skipped, row.skipped);
        EXPECT_EQ(s.badLines, std::vector<int>{7});
        EXPECT_EQ(toStd(terms), row.after);
    }
}

TEST(TermTransfer, ParseStopsWhenCancelledAndReportsProgress)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "w" + std::to_string(i) + "\tслово\n";
    std::atomic<bool> cancel{false};
    std::vector<int> steps;
    // The flag is passed but stays false, so this run must finish. It shows that a cancel flag
    // alone does not stop the parsing.
    const ParsedTerms all = ParseTermText(text, TransferFormat::tsv, &cancel, [&](int p) { steps.push_back(p); });
    EXPECT_FALSE(all.cancelled);
    EXPECT_EQ(all.rows.size(), 1000u);
    // Has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), 1000);

    // Sets the flag from inside the progress callback, at the first report of 500 or more, so the
    // parser has to look at it while it is working.
    const ParsedTerms stopped = ParseTermText(text, TransferFormat::tsv, &cancel, [&](int p) {
        if (p >= 500)
            cancel = true;
    });
    EXPECT_TRUE(stopped.cancelled);
    // The rows read before the stop are thrown away, so a cancelled import cannot be applied in
    // part.
    EXPECT_TRUE(stopped.rows.empty());
}

} // namespace
