/*
 * Converts text between Windows-1251, UTF-8 and little-endian UTF-16. One table of code points,
 * kHighHalf, feeds two others built at compile time: ready-made UTF-8 bytes for decoding
 * Windows-1251 and a sorted reverse table for encoding it. The directions treat bad input
 * differently: encoding to Windows-1251 fails as a whole on malformed UTF-8 or a character without
 * a byte, while the UTF-16 conversions put U+FFFD in place of what they cannot convert. Lengths
 * are explicit throughout, so zero bytes pass through like other ASCII.
 */
#include "core/TextEncoding.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace TextEncoding {
namespace {

// Unicode code points of the Windows-1251 bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The UTF-8 bytes of each high-half character: length, then up to 3 bytes.
struct Utf8Char {
    // Bytes in use, 2 or 3; with 2 the last array element is a zero that is not part of the
    // character.
    std::uint8_t length;
    char bytes[3];
};

// Two forms are enough because the table holds nothing below U+0080 and nothing above U+FFFF.
// U+0402 becomes D0 82, and U+20AC becomes E2 82 AC.
constexpr Utf8Char encodeUtf8(char16_t c)
{
    if (c < 0x800)
        return {2, {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0}};
    return {3, {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))}};
}

constexpr std::array<Utf8Char, 128> makeUtf8Table()
{
    std::array<Utf8Char, 128> table{};
    for (std::size_t i = 0; i < 128; ++i)
        table[i] = encodeUtf8(kHighHalf[i]);
    return table;
}

constexpr std::array<Utf8Char, 128> kHighHalfUtf8 = makeUtf8Table();

// Code point -> byte, sorted by code point, for encoding.
using ReverseEntry = std::pair<char16_t, std::uint8_t>;

// Pairs sort by code point first, and no code point occurs twice in kHighHalf, so the byte never
// decides the order. The binary search in encodeCp1251 depends on this sorting.
constexpr std::array<ReverseEntry, 128> makeReverseTable()
{
    std::array<ReverseEntry, 128> table{};
    for (std::size_t i = 0; i < 128; ++i)
        table[i] = {kHighHalf[i], std::uint8_t(0x80 + i)};
    std::sort(table.begin(), table.end());
    return table;
}

constexpr std::array<ReverseEntry, 128> kReverse = makeReverseTable();

// Writes out only on success; false means that Windows-1251 has no byte for the character.
bool encodeCp1251(char32_t c, char& out)
{
    if (c < 0x80) {
        out = char(c);
        return true;
    }
    // These 64 letters lie in the same order in both sets, so an offset replaces the search:
    // U+0430 gives C0 + 20 = E0.
    if (c >= 0x0410 && c <= 0x044F) {
        out = char(0xC0 + (c - 0x0410));
        return true;
    }
    // The search key has 16 bits, so larger code points are turned away before the cast would
    // shorten them.
    if (c > 0xFFFF)
        return false;
    auto it = std::lower_bound(kReverse.begin(), kReverse.end(), char16_t(c),
                               [](const ReverseEntry& e, char16_t v) { return e.first < v; });
    // lower_bound gives the first entry not below c, which may be a different character.
    if (it == kReverse.end() || it->first != c)
        return false;
    out = char(it->second);
    return true;
}

} // namespace

// Keeps what out already holds and adds after it. The input must not be a view into out, because
// the resize may move its buffer.
void AppendCp1251AsUtf8(std::string_view cp1251, CString& out)
{
    const std::size_t start = out.size();
    // Worst case three UTF-8 bytes per input byte; trimmed at the end.
    out.resize(start + cp1251.size() * 3);
    char* p = out.data() + start;
    for (unsigned char b : cp1251) {
        if (b < 0x80) {
            *p++ = char(b);
        } else {
            const Utf8Char& u = kHighHalfUtf8[b - 0x80];
            // All three bytes are copied whatever the length, which stays inside the buffer
            // because three were set aside per input byte. After a two-byte character the spare
            // zero is overwritten by the next one or cut off by the final resize.
            p[0] = u.bytes[0];
            p[1] = u.bytes[1];
            p[2] = u.bytes[2];
            p += u.length;
        }
    }
    out.resize(std::size_t(p - out.data()));
}

CString Cp1251ToUtf8(std::string_view cp1251)
{
    CString out;
    AppendCp1251AsUtf8(cp1251, out);
    return out;
}

// The caller provides room for utf8.size() bytes, which suffices because each byte written uses up
// at least one read. Returns the count written, without a terminator, or -1, after which out may
// hold a converted beginning.
std::ptrdiff_t Utf8ToCp1251(std::string_view utf8, char* out)
{
    char* p = out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = s + utf8.size();
    while (s < end) {
        // Runs of ASCII eight bytes at a time.
        if (end - s >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s, 8);
            // Tests the top bit of all eight bytes at once; the mask is the same in either byte
            // order. A block with any non-ASCII byte falls through to handle one character, then
            // the test is tried again.
            if ((word & 0x8080808080808080ull) == 0) {
                std::memcpy(p, s, 8);
                p += 8;
                s += 8;
                continue;
            }
        }
        const unsigned char b = *s;
        if (b < 0x80) {
            *p++ = char(b);
            ++s;
            continue;
        }
        // The Russian alphabet without Ё: U+0410 to U+044F, lead bytes D0 and D1.
        if ((b == 0xD0 || b == 0xD1) && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
            // For D0 90 this gives 400 + 10 = U+0410, written as C0. Other letters under these
            // lead bytes, such as D0 81 (U+0401), go on to the general path.
            const unsigned c = ((b & 0x1Fu) << 6) | (s[1] & 0x3Fu);
            if (c >= 0x0410 && c <= 0x044F) {
                *p++ = char(0xC0 + (c - 0x0410));
                s += 2;
                continue;
            }
        }
        char32_t c;
        int extra;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            extra = 2;
        } else {
            // Four-byte sequences are beyond the Basic Multilingual Plane and
            // so beyond Windows-1251; anything else is not UTF-8.
            return -1;
        }
        // The sequence needs extra + 1 bytes, so text cut off within a character fails here before
        // the loop reads past the end.
        if (end - s <= extra)
            return -1;
        for (int i = 1; i <= extra; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                return -1;
            c = (c << 6) | (s[i] & 0x3F);
        }
        // Refuses three-byte forms of characters that fit in fewer bytes, such as E0 81 81 for
        // U+0041, and surrogates, which UTF-8 does not allow.
        if (extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)))
            return -1;
        if (!encodeCp1251(c, *p))
            return -1;
        ++p;
        s += extra + 1;
    }
    return p - out;
}

// Sized for the worst case of pure ASCII, then cut to the real length. After false, out keeps the
// full size and partial content, so its text must not be used.
bool Utf8ToCp1251(std::string_view utf8, std::string& out)
{
    out.resize(utf8.size());
    const std::ptrdiff_t n = Utf8ToCp1251(utf8, out.data());
    if (n < 0)
        return false;
    out.resize(std::size_t(n));
    return true;
}

CString Utf16LeToUtf8(std::string_view utf16le)
{
    // Written out rather than through QString, whose UTF-8 encoder turns an
    // unpaired surrogate into '?' instead of U+FFFD.
    const auto* p = reinterpret_cast<const unsigned char*>(utf16le.data());
    // An odd last byte does not make a unit and is ignored.
    const std::size_t units = utf16le.size() / 2;
    auto unit = [p](std::size_t i) { return char32_t(p[2 * i] | (p[2 * i + 1] << 8)); };
    CString out;
    // Three bytes per unit is the most needed: a surrogate pair takes two units and gives only
    // four bytes.
    out.reserve(units * 3);
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        // The bound on i + 1 comes first, so a high surrogate at the very end never reads past the
        // text. D83D DE00 gives 10000 + F400 + 200 = U+1F600, and the extra step skips the second
        // unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Replaces only this one unit; the one after it is then examined on its own.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8)
{
    // The flag keeps a leading byte order mark as U+FEFF; by default the decoder would drop it and
    // the text would lose a character.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    std::string out(std::size_t(text.size()) * 2, '\0');
    char* p = out.data();
    // Characters above U+FFFF are already two QChars here, so each is written as its surrogate
    // pair. Splitting by shifts puts the low byte first on every machine.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        *p++ = char(u & 0xFF);
        *p++ = char(u >> 8);
    }
    return out;
}

} // namespace TextEncoding
