// The term map's file form, byte for byte: reading a table of files, and
// writing maps whose bytes are fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Archive.h"
#include "core/MapStringToString.h"
#include "core/MemFile.h"

namespace {

using Bytes = std::string;
using Terms = std::map<std::string, std::string>;

// Takes ints so that values above 0x7F need no cast in the braces; the low eight bits of each are
// kept.
Bytes hex(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(char(v));
    return out;
}

// Sorts by key and so loses the map's own order. Tests that care about order compare vectors of
// pairs instead.
Terms toTerms(const CMapStringToString& map)
{
    Terms terms;
    for (auto [key, value] : map)
        terms.emplace(key, value);
    return terms;
}

// How a map reads a file: an empty map reads it in large blocks that
// become its entries' bytes; a map with a change record (or with terms
// already) reads it pair by pair through the archive's buffer.
enum class Reading { inBlocks, pairByPair };

// The change record must start before Serialize, which picks its way of reading by it, and it is
// still running on return. The file and the archive end here, so the map's entries have to stay
// valid without them.
void read(CMapStringToString& map, const Bytes& bytes, Reading reading, int bufferSize = CArchive::kDefaultBufferSize)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load, bufferSize);
    if (reading == Reading::pairByPair)
        map.StartChangeRecord();
    map.Serialize(ar);
}

Terms readTerms(const Bytes& bytes, Reading reading, int bufferSize = CArchive::kDefaultBufferSize)
{
    CMapStringToString map(10);
    read(map, bytes, reading, bufferSize);
    return toTerms(map);
}

// Serialize both loads and stores and is therefore not const, which is why a const map needs the
// cast.
Bytes writeTerms(const CMapStringToString& map)
{
    CMemFile file;
    {
        // The archive buffers its output. It is closed and gone before Detach takes the bytes, so
        // none are left behind in the buffer.
        CArchive ar(&file, CArchive::store);
        const_cast<CMapStringToString&>(map).Serialize(ar);
        ar.Close();
    }
    return file.Detach();
}

// A count of 1 in two bytes, low byte first, then the key and the value, each a length byte of 3
// followed by three Windows-1251 characters.
const Bytes kCat = hex({0x01, 0x00, 0x03, 0x63, 0x61, 0x74, 0x03, 0xEA, 0xEE, 0xF2});
// Puts a count of 2 in place of kCat's first two bytes, keeps its pair and adds a second one.
const Bytes kTwo = hex({0x02, 0x00}) + kCat.substr(2) + hex({0x03, 'd', 'o', 'g', 0x02, 0xEF, 0xF1});

// A row expects either the terms or the cause of the exception, so one table serves good and
// broken files.
struct ReadCase {
    const char* name;
    Bytes bytes;
    std::variant<Terms, CArchiveException::Cause> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadingAFile : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadingAFile, GivesTheTermsOrTheEndOfFileError)
{
    const ReadCase& c = GetParam();
    // Buffers of one and three bytes make counts, prefixes and texts straddle refills; the default
    // size takes these small files in one go.
    for (auto [reading, bufferSize] : {std::pair{Reading::inBlocks, CArchive::kDefaultBufferSize}, {Reading::inBlocks, 3},
                                       {Reading::pairByPair, CArchive::kDefaultBufferSize}, {Reading::pairByPair, 1},
                                       {Reading::pairByPair, 3}}) {
        SCOPED_TRACE(testing::Message() << (reading == Reading::inBlocks ? "in blocks, " : "pair by pair, ") << bufferSize);
        if (const Terms* terms = std::get_if<Terms>(&c.expected)) {
            EXPECT_EQ(readTerms(c.bytes, reading, bufferSize), *terms);
        } else {
            // Catches by hand, since the cause inside the exception has to be checked as well as
            // its type.
            try {
                readTerms(c.bytes, reading, bufferSize);
                ADD_FAILURE() << "read without error";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, std::get<CArchiveException::Cause>(c.expected));
            }
        }
    }
}

const auto kEof = CArchiveException::endOfFile;

// A length byte of 0xFF says that a two-byte length follows, and 0xFF 0xFF 0xFF a four-byte one;
// 0xFF 0xFE 0xFF announces 16-bit text with a length of its own. The row of empty keys has a count
// of 0x000493E0 = 300000, at two zero bytes a pair. The last rows claim huge counts and lengths
// with a few bytes behind them: they must end as an end-of-file error, although 0x7FFFFFFF units
// doubled to bytes no longer fit a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadingAFile,
    testing::Values(
        ReadCase{"cat", kCat, Terms{{"cat", "кот"}}},
        ReadCase{"empty_map", hex({0x00, 0x00}), Terms{}},
        ReadCase{"trailing_bytes_ignored", kCat + "tail of an older, longer file", Terms{{"cat", "кот"}}},
        ReadCase{"later_duplicate_wins", hex({0x02, 0x00, 0x01, 'a', 0x01, '1', 0x01, 'a', 0x01, '2'}), Terms{{"a", "2"}}},
        ReadCase{"many_pairs_of_one_empty_key", hex({0xFF, 0xFF, 0xE0, 0x93, 0x04, 0x00}) + Bytes(600000, '\0'), Terms{{"", ""}}},
        ReadCase{"case_makes_two_keys", hex({0x02, 0x00, 0x05, 'A', 'p', 'p', 'l', 'e', 0x00, 0x05, 'a', 'p', 'p', 'l', 'e', 0x00}),
                 Terms{{"Apple", ""}, {"apple", ""}}},
        ReadCase{"empty_key_and_value", hex({0x01, 0x00, 0x00, 0x00}), Terms{{"", ""}}},
        ReadCase{"three_byte_prefix", hex({0x01, 0x00, 0xFF, 0x03, 0x00, 'c', 'a', 't', 0x00}), Terms{{"cat", ""}}},
        ReadCase{"seven_byte_prefix", hex({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'c', 'a', 't', 0x00}), Terms{{"cat", ""}}},
        ReadCase{"six_byte_count", hex({0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x01, 'a', 0x00}), Terms{{"a", ""}}},
        ReadCase{"sixteen_bit_value", hex({0x01, 0x00, 0x03, 'c', 'a', 't', 0xFF, 0xFE, 0xFF, 0x03, 0x3A, 0x04, 0x3E, 0x04, 0x42, 0x04}),
                 Terms{{"cat", "кот"}}},
        ReadCase{"same_text_in_both_forms_is_one_key",
                 hex({0x02, 0x00, 0x03, 0xEA, 0xEE, 0xF2, 0x01, '1', 0xFF, 0xFE, 0xFF, 0x03, 0x3A, 0x04, 0x3E, 0x04, 0x42, 0x04, 0x01, '2'}),
                 Terms{{"кот", "2"}}},
        ReadCase{"sixteen_bit_outside_cp1251", hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0xE5, 0x65, 0x2C, 0x67, 0x00}), Terms{{"日本", ""}}},
        ReadCase{"sixteen_bit_with_three_byte_length", hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'a', 0x00, 0x00}), Terms{{"a", ""}}},
        ReadCase{"sixteen_bit_with_seven_byte_length",
                 hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'a', 0x00, 0x00}), Terms{{"a", ""}}},
        ReadCase{"unpaired_surrogate_replaced", hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x00, 0xD8, 0x00}), Terms{{"\xEF\xBF\xBD", ""}}},
        ReadCase{"zero_length_file", Bytes(), kEof},
        ReadCase{"half_a_count", hex({0x01}), kEof},
        ReadCase{"half_a_six_byte_count", hex({0xFF, 0xFF, 0x01, 0x00}), kEof},
        ReadCase{"count_without_pairs", hex({0x01, 0x00}), kEof},
        ReadCase{"short_key", hex({0x01, 0x00, 0x03, 'c', 'a'}), kEof},
        ReadCase{"missing_value", hex({0x01, 0x00, 0x03, 'c', 'a', 't'}), kEof},
        ReadCase{"short_value", kCat.substr(0, 9), kEof},
        ReadCase{"half_a_three_byte_prefix", hex({0x01, 0x00, 0xFF, 0x03}), kEof},
        ReadCase{"count_promises_more_pairs", hex({0x02, 0x00}) + kCat.substr(2), kEof},
        ReadCase{"odd_sixteen_bit_bytes", hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0x3A, 0x04, 0x3E}), kEof},
        ReadCase{"four_billion_pairs", hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + Bytes(64, '\0'), kEof},
        ReadCase{"four_gib_string", hex({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}), kEof},
        ReadCase{"two_billion_wide_chars", hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}), kEof},
        ReadCase{"four_billion_wide_chars", hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}), kEof}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A large file (many blocks) in every form a file
// may hold: longer prefixes than needed, the 16-bit form for text that fits
// Windows-1251 and for text that does not, and keys that come again with the
// same value, a value of the same length or of another length. Read in
// blocks, it gives the terms, their order and the written bytes of a read
// pair by pair.
TEST(ReadingALargeFile, InBlocksGivesWhatPairByPairGives)
{
    // One length byte, so the text must be shorter than 255 bytes: 0xFF would read as the start of
    // a longer prefix.
    auto eight = [](const std::string& s) { return Bytes(1, char(s.size())) + s; };
    // The high byte of the length is fixed at zero, which is enough for the short keys used here.
    auto threeBytePrefix = [](const std::string& s) { return hex({0xFF, int(s.size()), 0x00}) + s; };
    // The length counts UTF-16 units, not bytes, and each unit is written low byte first.
    auto sixteen = [](const std::u16string& s) {
        Bytes out = hex({0xFF, 0xFE, 0xFF, int(s.size())});
        for (char16_t c : s)
            out += hex({c & 0xFF, c >> 8});
        return out;
    };
    const int pairs = 40000;
    // 40000 is 0x9C40 and would fit in two bytes, but the count is given in the six-byte form on
    // purpose.
    Bytes bytes = hex({0xFF, 0xFF, pairs & 0xFF, (pairs >> 8) & 0xFF, 0x00, 0x00});
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        // Cases 4 to 6 repeat keys from the start of the same thousand. In the first one, term0
        // goes from "v0" to "w0" and then to "v6", all of one length, while the value of term1 is
        // replaced by a longer one.
        switch (i % 1000) {
        case 1: bytes += threeBytePrefix("term" + n) + eight("value"); break;
        case 2: bytes += sixteen(u"\u043A" + std::u16string(n.begin(), n.end())) + eight("fits Windows-1251"); break;
        case 3: bytes += eight("term" + n) + sixteen(u"\u65E5\u672C"); break;
        case 4: bytes += eight("term" + std::to_string(i - 4)) + eight("w" + std::to_string(i - 4)); break;
        case 5: bytes += eight("term" + std::to_string(i - 4)) + eight("a value of another length"); break;
        case 6: bytes += eight("term" + std::to_string(i - 6)) + eight("v" + n); break;
        default: bytes += eight("term" + n) + eight("v" + n);
        }
    }
    CMapStringToString blocks(10);
    CMapStringToString pairByPair(10);
    read(blocks, bytes, Reading::inBlocks);
    read(pairByPair, bytes, Reading::pairByPair);
    // Ends the record that read() started, before the two maps are compared.
    pairByPair.StopChangeRecord();

    const std::vector<std::pair<CString, CString>> order(blocks.begin(), blocks.end());
    EXPECT_EQ(order, (std::vector<std::pair<CString, CString>>(pairByPair.begin(), pairByPair.end())));
    // Three pairs in each thousand repeat a key: 40000 - 3 * 40 = 39880.
    EXPECT_EQ(blocks.GetCount(), pairs - 3 * (pairs / 1000));
    EXPECT_EQ(blocks.Find("term1"), CString("a value of another length"));
    EXPECT_EQ(blocks.Find("term0"), CString("v6"));
    EXPECT_EQ(writeTerms(blocks), writeTerms(pairByPair));
    // The checks above walk the maps in order; this one looks up every key, so an entry that is
    // listed but cannot be found fails here.
    for (const auto& [key, value] : order)
        ASSERT_EQ(blocks.Find(key), value) << key;
}

// Writing: the prefix depends only on the length in bytes.
struct PrefixCase {
    std::size_t length;
    Bytes prefix;
};

class WritingAString : public testing::TestWithParam<PrefixCase> {};

TEST_P(WritingAString, UsesThePrefixOfItsLengthAndReadsBack)
{
    const PrefixCase& c = GetParam();
    CMapStringToString map(10);
    const std::string key(c.length, 'k');
    map.SetAt(key, "");
    const Bytes bytes = writeTerms(map);
    // Two bytes of count, the prefix, the key, and one zero byte for the empty value: 2 + 3 + 255
    // + 1 = 261 for a key of 255. It is an ASSERT because the offsets below rely on this size.
    ASSERT_EQ(bytes.size(), 2 + c.prefix.size() + c.length + 1);
    EXPECT_EQ(bytes.substr(0, 2), hex({0x01, 0x00}));
    EXPECT_EQ(bytes.substr(2, c.prefix.size()), c.prefix);
    EXPECT_EQ(bytes.substr(2 + c.prefix.size(), c.length), key);
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(readTerms(bytes, Reading::inBlocks), (Terms{{key, ""}}));
}

// 254 is the last one-byte length, as 0xFF is the marker for longer ones. 65533 is the last
// three-byte one: 0xFFFE after the marker already announces 16-bit text, so 65534 moves on to
// seven bytes. 70000 is 0x00011170, stored low byte first.
INSTANTIATE_TEST_SUITE_P(Boundaries, WritingAString,
                         testing::Values(PrefixCase{0, hex({0x00})}, PrefixCase{254, hex({0xFE})},
                                         PrefixCase{255, hex({0xFF, 0xFF, 0x00})},
                                         PrefixCase{65533, hex({0xFF, 0xFD, 0xFF})},
                                         PrefixCase{65534, hex({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
                                         PrefixCase{70000, hex({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})}));

TEST(WritingAMap, CatAndEmptyAreTheDocumentedBytes)
{
    CMapStringToString map(10);
    EXPECT_EQ(writeTerms(map), hex({0x00, 0x00}));
    // Assigning through operator[] creates the missing entry, and the bytes must be the same as
    // those of a stored file.
    map["cat"] = "кот";
    EXPECT_EQ(writeTerms(map), kCat);

    // Read in the 16-bit form, text that fits Windows-1251 is written in the 8-bit form.
    CMemFile file(hex({0x01, 0x00, 0x03, 'c', 'a', 't', 0xFF, 0xFE, 0xFF, 0x03, 0x3A, 0x04, 0x3E, 0x04, 0x42, 0x04}));
    CArchive ar(&file, CArchive::load);
    CMapStringToString wide(10);
    wide.Serialize(ar);
    EXPECT_EQ(writeTerms(wide), kCat);
}

// What a read keeps is written in this map's own forms: the shortest length
// prefix, the 8-bit form where the text fits it, one pair per key.
struct RewriteCase {
    const char* name;
    Bytes read;
    Bytes written;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class ReadingThenWriting : public testing::TestWithParam<RewriteCase> {};

TEST_P(ReadingThenWriting, WritesTheStoredForms)
{
    const RewriteCase& c = GetParam();
    // The one-byte buffer repeats each row with every prefix and text split across refills.
    for (int bufferSize : {CArchive::kDefaultBufferSize, 1}) {
        SCOPED_TRACE(bufferSize);
        CMemFile file(c.read);
        CArchive ar(&file, CArchive::load, bufferSize);
        CMapStringToString map(10);
        map.Serialize(ar);
        EXPECT_EQ(writeTerms(map), c.written);
    }
}

// In the row of three pairs the second "a" replaces the value with "33" but stays ahead of "b",
// and the count falls from 3 to 2. In the last row the first "a" has a three-byte prefix and the
// second a one-byte prefix: keys must be matched by their text, not by their bytes in the file.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadingThenWriting,
    testing::Values(
        RewriteCase{"as_stored", kTwo, kTwo},
        RewriteCase{"three_byte_prefix", hex({0x01, 0x00, 0xFF, 0x03, 0x00, 'c', 'a', 't', 0x03, 0xEA, 0xEE, 0xF2}), kCat},
        RewriteCase{"seven_byte_prefix_of_a_value",
                    hex({0x01, 0x00, 0x03, 'c', 'a', 't', 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0xEA, 0xEE, 0xF2}), kCat},
        RewriteCase{"sixteen_bit_key_that_fits",
                    hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x03, 'c', 0x00, 'a', 0x00, 't', 0x00, 0x03, 0xEA, 0xEE, 0xF2}), kCat},
        RewriteCase{"sixteen_bit_outside_cp1251_kept",
                    hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0xE5, 0x65, 0x2C, 0x67, 0x00}),
                    hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0xE5, 0x65, 0x2C, 0x67, 0x00})},
        RewriteCase{"duplicate_keeps_the_first_place",
                    hex({0x03, 0x00, 0x01, 'a', 0x01, '1', 0x01, 'b', 0x01, '2', 0x01, 'a', 0x02, '3', '3'}),
                    hex({0x02, 0x00, 0x01, 'a', 0x02, '3', '3', 0x01, 'b', 0x01, '2'})},
        RewriteCase{"duplicate_of_a_rewritten_key",
                    hex({0x02, 0x00, 0xFF, 0x01, 0x00, 'a', 0x01, '1', 0x01, 'a', 0x01, '2'}),
                    hex({0x01, 0x00, 0x01, 'a', 0x01, '2'})}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(ReadingAMap, ALargeFileKeepsTheFirstPlaceAndTheLastValueOfADuplicate)
{
    // Large enough for the read to file its keys in hash order.
    constexpr int kTerms = 70000;
    // Leaves four zero bytes for the count, which the loop below fills low byte first: 70002 is
    // 0x00011172, so they become 72 11 01 00.
    Bytes bytes = hex({0xFF, 0xFF}) + Bytes(4, '\0');
    const DWORD count = kTerms + 2;
    for (int i = 0; i < 4; ++i)
        bytes[2 + i] = char((count >> (8 * i)) & 0xFF);
    auto pair = [](const std::string& key, const std::string& value) {
        return Bytes(1, char(key.size())) + key + Bytes(1, char(value.size())) + value;
    };
    for (int i = 0; i < kTerms; ++i)
        bytes += pair("k" + std::to_string(i), "v");
    // One duplicate repeats a key from near the start, the other the key read just before the two.
    bytes += pair("k5", "late") + pair("k69999", "last");

    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CMapStringToString map(10);
    map.Serialize(ar);
    // The file holds 70002 pairs, but the two repeated keys add no entries.
    EXPECT_EQ(map.GetCount(), kTerms);
    EXPECT_EQ(map.Find("k5"), std::optional<CString>("late"));
    EXPECT_EQ(map.Find("k69999"), std::optional<CString>("last"));
    EXPECT_EQ(map.Find("k12345"), std::optional<CString>("v"));
    // Filed on several threads: none lost where their slots meet.
    for (int i = 0; i < kTerms; ++i)
        if (i != 5 && i != 69999) {
            ASSERT_EQ(map.Find("k" + std::to_string(i)), std::optional<CString>("v")) << i;
        }
    // Seven keys are enough to show that "k5" kept its sixth place and was not moved to the end by
    // its later value.
    std::vector<CString> order;
    for (auto it = map.begin(); order.size() < 7; ++it)
        order.push_back((*it).first);
    EXPECT_EQ(order, (std::vector<CString>{"k0", "k1", "k2", "k3", "k4", "k5", "k6"}));
}

// A large file whose pairs are longer than the read makes pages for ahead
// of it (64 bytes a pair), followed by a string of another owner: read in
// blocks it gives what a read pair by pair gives, and leaves the string.
TEST(ReadingALargeFile, OfLongPairsGivesWhatPairByPairGivesAndLeavesWhatFollows)
{
    constexpr int kTerms = 70000;
    // 70000 needs a third byte, so kTerms >> 16 contributes 1 and the count reads 70 11 01 00.
    Bytes bytes = hex({0xFF, 0xFF, kTerms & 0xFF, (kTerms >> 8) & 0xFF, kTerms >> 16, 0x00});
    // A value has 101 to 105 bytes, which still fits a one-byte length. Even the shortest pair
    // takes 1 + 2 + 1 + 101 = 105 bytes.
    const std::string filler(100, 'x');
    for (int i = 0; i < kTerms; ++i) {
        const std::string key = "k" + std::to_string(i);
        const std::string value = filler + std::to_string(i);
        bytes += Bytes(1, char(key.size())) + key + Bytes(1, char(value.size())) + value;
    }
    bytes += hex({0x04, 'n', 'e', 'x', 't'});
    // Returns the map by pointer, so it is compared after its file and archive are gone.
    auto readWithNext = [&](Reading reading) {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        auto map = std::make_unique<CMapStringToString>(10);
        if (reading == Reading::pairByPair)
            map->StartChangeRecord();
        map->Serialize(ar);
        // Called on both routes, though only the pair by pair read started a record.
        map->StopChangeRecord();
        CString next;
        // If the map took a byte too many or too few, this string would start in the wrong place
        // and not read as "next".
        ar >> next;
        EXPECT_EQ(next, "next");
        return map;
    };
    const auto blocks = readWithNext(Reading::inBlocks);
    const auto pairByPair = readWithNext(Reading::pairByPair);
    EXPECT_EQ(blocks->GetCount(), kTerms);
    EXPECT_EQ((std::vector<std::pair<CString, CString>>(blocks->begin(), blocks->end())),
              (std::vector<std::pair<CString, CString>>(pairByPair->begin(), pairByPair->end())));
    EXPECT_EQ(blocks->Find("k69999"), std::optional<CString>(filler + "69999"));
}

TEST(ReadingAMap, LeavesWhatFollowsItInTheArchive)
{
    // A map, then a string of another owner: the map reads only its own bytes.
    for (int bufferSize : {CArchive::kDefaultBufferSize, 1, 3}) {
        SCOPED_TRACE(bufferSize);
        CMemFile file(kTwo + hex({0x04, 'n', 'e', 'x', 't'}));
        CArchive ar(&file, CArchive::load, bufferSize);
        CMapStringToString map(10);
        map.Serialize(ar);
        CString next;
        ar >> next;
        EXPECT_EQ(next, "next");
        // With the string read as well, nothing may be left over in the archive or its buffer.
        EXPECT_EQ(ar.BytesRemaining(), 0u);
    }
}

// 65534, or 0xFFFE, is the largest count in two bytes. 65535 would be 0xFFFF, the very mark of the
// long form, so it is written as that mark followed by four bytes.
TEST(WritingAMap, CountBoundaries)
{
    for (auto [count, prefix] : {std::pair{65534, hex({0xFE, 0xFF})}, std::pair{65535, hex({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})}}) {
        SCOPED_TRACE(count);
        CMapStringToString map(10);
        // The numbers give distinct keys, so the map holds exactly count entries.
        for (int i = 0; i < count; ++i)
            map.SetAt(std::to_string(i), "");
        const Bytes bytes = writeTerms(map);
        EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        CMapStringToString back(10);
        back.Serialize(ar);
        EXPECT_EQ(back.GetCount(), count);
        EXPECT_EQ(ar.BytesRemaining(), 0u);
    }
}

// Text that fits Windows-1251 is written in the 8-bit form; anything else in
// the 16-bit form; both read back as the same UTF-8.
struct TextCase {
    const char* text;
    bool eightBit;
};

class WritingText : public testing::TestWithParam<TextCase> {};

TEST_P(WritingText, ChoosesTheFormAndRoundTrips)
{
    const TextCase& c = GetParam();
    CMapStringToString map(10);
    map.SetAt("k", c.text);
    const Bytes bytes = writeTerms(map);
    // The count takes bytes 0 and 1 and the key "k" bytes 2 and 3, so the value's prefix starts at
    // byte 4. An 8-bit value may leave the file shorter than seven bytes: a single character makes
    // six.
    const bool sixteenBit = bytes.size() >= 7 && bytes.substr(4, 3) == hex({0xFF, 0xFE, 0xFF});
    EXPECT_EQ(!sixteenBit, c.eightBit);
    EXPECT_EQ(readTerms(bytes, Reading::inBlocks), (Terms{{"k", c.text}}));
}

// One character outside Windows-1251 moves the whole text to the 16-bit form, as the emoji after
// "кот" and the ï of "naïve" do. U+0098 counts as fitting, and a leading byte order mark is kept
// as part of the text.
INSTANTIATE_TEST_SUITE_P(Texts, WritingText,
                         testing::Values(TextCase{"кот", true}, TextCase{"Ёлка, ёжик", true}, TextCase{"€‚„…†‡‰‹›™№", true},
                                         TextCase{"\xC2\x98", true}, TextCase{"ЂЃЉЊЌЋЏђѓљњќћџЎўЈҐґЄєЇїІіѕ", true},
                                         TextCase{"naïve", false}, TextCase{"日本語", false}, TextCase{"кот 😀", false},
                                         TextCase{"\xEF\xBB\xBF" "bom first", false}, TextCase{"\xC3\xA9t\xC3\xA9", false}));

TEST(WritingText, SixteenBitFormCountsUtf16Units)
{
    CMapStringToString map(10);
    // The emoji is four bytes in UTF-8 but two units in UTF-16, 0xD83D and 0xDE00, so the length
    // written is 2.
    map.SetAt("😀", "");
    // 0xFF, 0xFFFE, one byte: 2 units (a surrogate pair), then the units.
    EXPECT_EQ(writeTerms(map), hex({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE, 0x00}));
}

} // namespace
