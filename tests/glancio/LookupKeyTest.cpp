/*
 * Checks MakeLookupKey against a table of copied texts and the keys they must give. The text ends
 * at the first zero character, white space at its end goes, and a plain Latin first letter becomes
 * a capital, while accented and Cyrillic ones stay.
 */
#include "LookupKey.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    CString copied;
    CString key;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class LookupKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(LookupKeyTest, MakesTheKey)
{
    EXPECT_EQ(MakeLookupKey(GetParam().copied), GetParam().key);
}

using namespace std::string_literals;

// The s suffix keeps the characters after the zero, where a plain literal would lose them before
// the call. The row with "apple \0pie" fixes the order: cutting at the zero leaves "apple ", and
// trimming then gives "Apple".
INSTANTIATE_TEST_SUITE_P(Rules, LookupKeyTest, testing::Values(
    KeyCase{"lowerCaseWord", "apple", "Apple"},
    KeyCase{"trailingSpaces", "apple   ", "Apple"},
    KeyCase{"trailingLineBreak", "apple\r\n", "Apple"},
    KeyCase{"allSixTrailingKinds", "apple \t\n\v\f\r", "Apple"},
    KeyCase{"capitalised", "Apple", "Apple"},
    KeyCase{"leadingSpaceKept", " apple", " apple"},
    KeyCase{"phraseWhole", "green apple tree\n", "Green apple tree"},
    KeyCase{"innerWhiteSpaceKept", "a\tb", "A\tb"},
    KeyCase{"whiteSpaceOnly", " \t\r\n", ""},
    KeyCase{"empty", "", ""},
    KeyCase{"cyrillicFirstLetterUnchanged", "яблоко ", "яблоко"},
    KeyCase{"accentedLatinUnchanged", "été", "été"},
    KeyCase{"digitFirst", "1st", "1st"},
    KeyCase{"zeroCharacterEndsText", "apple\0pie"s, "Apple"},
    KeyCase{"zeroCharacterThenSpacesTrimmed", "apple \0pie"s, "Apple"},
    KeyCase{"otherTrailingCharactersKept", "apple.", "Apple."},
    KeyCase{"nonBreakingSpaceKept", "apple\u00a0", "Apple\u00a0"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

} // namespace
