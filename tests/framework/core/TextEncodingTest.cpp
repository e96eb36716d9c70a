// The Windows-1251 table against glibc's iconv, and the 0x98 rule.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "core/TextEncoding.h"

namespace {

// Returns an empty string if iconv refuses the byte. iconv moves outp past what it wrote, so out
// to outp is the result; eight bytes are ample for one character.
std::string iconvCp1251ToUtf8(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    EXPECT_NE(cd, iconv_t(-1));
    char in[1] = {char(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    return r == std::size_t(-1) ? std::string() : std::string(out, outp);
}

TEST(TextEncoding, EveryByteMatchesIconvAndRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, char(b));
        const std::string utf8 = TextEncoding::Cp1251ToUtf8(byte);
        // Windows-1251 leaves 0x98 unassigned, so iconv has no answer to compare with. U+0098, C2
        // 98 in UTF-8, is expected instead, which lets this byte round-trip like the others.
        if (b == 0x98)
            EXPECT_EQ(utf8, "\xC2\x98");
        else
            EXPECT_EQ(utf8, iconvCp1251ToUtf8(static_cast<unsigned char>(b)));
        std::string back;
        ASSERT_TRUE(TextEncoding::Utf8ToCp1251(utf8, back));
        EXPECT_EQ(back, byte);
    }
}

TEST(TextEncoding, RefusesWhatWindows1251Lacks)
{
    std::string out;
    // Three characters outside the table, then malformed UTF-8: a lead byte alone, an overlong
    // zero, a surrogate and a four-byte character cut short.
    for (const char* text : {"ï", "日", "😀", "\xC3", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x9F\x98"})
        EXPECT_FALSE(TextEncoding::Utf8ToCp1251(text, out)) << text;
}

TEST(TextEncoding, Utf16RoundTrip)
{
    for (const std::string text : {"", "кот", "日本語", "😀 and \xEF\xBB\xBF"}) {
        const std::string utf16 = TextEncoding::Utf8ToUtf16Le(text);
        EXPECT_EQ(TextEncoding::Utf16LeToUtf8(utf16), text);
    }
}

} // namespace
