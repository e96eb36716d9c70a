/*
 * Finds a word's article by bisecting the mapped index, then passes the decoded offset and length
 * to the dictzip reader. Article folds the word once and folds the headword of each line it probes
 * the same way, so the search relies on the index being sorted by what Folded returns. A change to
 * Folded that alters this order makes existing words unfindable. Index lines are handled as views
 * into the mapping, without copying.
 */
#include "DictdDictionary.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace {

// dictd's base 64 digits; -1 for a number that is not one.
std::int64_t DecodeNumber(std::string_view digits)
{
    // Ten digits carry 60 bits, so the sum below cannot overflow the signed 64-bit result. An
    // empty field, as SplitLine leaves for a missing column, is refused here too.
    if (digits.empty() || digits.size() > 10)
        return -1;
    std::int64_t n = 0;
    for (char c : digits) {
        int d;
        if (c >= 'A' && c <= 'Z')
            d = c - 'A';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            d = c - '0' + 52;
        else if (c == '+')
            d = 62;
        else if (c == '/')
            d = 63;
        else
            return -1;
        // "Bk" gives 1 for B and 36 for k, so 1 * 64 + 36 = 100.
        n = n * 64 + d;
    }
    return n;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // The number of bytes follows from the size of c. U+00E9 takes two: 0xC0 | 3 = 0xC3, then 0x80
    // | 0x29 = 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

struct IndexLine {
    std::string_view headword;
    std::string_view offset;
    std::string_view length;
};

// Missing columns stay empty and fail later in DecodeNumber. Anything after a third tab stays in
// length, which makes that number invalid as well.
IndexLine SplitLine(std::string_view line)
{
    IndexLine fields;
    const std::size_t first = line.find('\t');
    fields.headword = line.substr(0, first);
    if (first == std::string_view::npos)
        return fields;
    const std::size_t second = line.find('\t', first + 1);
    fields.offset = line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    if (second != std::string_view::npos)
        fields.length = line.substr(second + 1);
    return fields;
}

} // namespace

// Other ASCII characters vanish without leaving a gap, so "don't" becomes "dont". A word made of
// punctuation alone folds to an empty string.
std::string DictdDictionary::Folded(std::string_view word)
{
    std::string folded;
    folded.reserve(word.size());
    const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
                folded.push_back(static_cast<char>(c));
            else if (c >= 'A' && c <= 'Z')
                folded.push_back(static_cast<char>(c - 'A' + 'a'));
            else if (c == ' ' && !folded.empty() && folded.back() != ' ')
                folded.push_back(' ');
        } else if (QChar::isLetterOrNumber(c)) {
            AppendUtf8(folded, QChar::toCaseFolded(c));
        } else if (QChar::isSpace(c) && !folded.empty() && folded.back() != ' ') {
            folded.push_back(' ');
        }
    }
    // "neither ... nor" is indexed as "neither nor": runs of blanks count as one.
    if (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

DictdDictionary::DictdDictionary(const QString& base)
    : m_index(base + QStringLiteral(".index")), m_text(base + QStringLiteral(".dict.dz"))
{
    // An empty file cannot be mapped. If opening or mapping fails, m_indexData stays null and
    // IsOpen reports it.
    if (m_index.open(QIODevice::ReadOnly) && m_index.size() > 0) {
        m_indexSize = m_index.size();
        m_indexData = m_index.map(0, m_indexSize);
    }
}

DictdDictionary::~DictdDictionary() = default;

bool DictdDictionary::IsOpen() const
{
    return m_indexData && m_text.IsOpen();
}

std::string_view DictdDictionary::IndexText() const
{
    return {reinterpret_cast<const char*>(m_indexData), static_cast<std::size_t>(m_indexSize)};
}

std::optional<std::string> DictdDictionary::Article(std::string_view word)
{
    const std::string key = Folded(word);
    if (!IsOpen() || key.empty())
        return std::nullopt;
    const std::string_view index = IndexText();
    auto lineAt = [&](std::size_t start) {
        const std::size_t end = index.find('\n', start);
        return index.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    };
    // Lower bound over line starts: lo is always the start of a line, every
    // line before it sorts before key, every line from hi on does not.
    std::size_t lo = 0;
    std::size_t hi = index.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        std::size_t start = lo; // the start of the line that holds mid
        // The search for a newline begins at mid - 1 because a newline at mid itself still belongs
        // to the line it ends. With the 8-byte lines "ant", "bee" and "cat" and the key "bee", mid
        // is 12 and start 8, so hi becomes 8; then mid is 4 and start 0, so lo becomes 0 + 7 + 1 =
        // 8, the line of "bee".
        if (mid > lo) {
            const std::size_t newline = index.rfind('\n', mid - 1);
            if (newline != std::string_view::npos && newline >= lo)
                start = newline + 1;
        }
        const std::string_view line = lineAt(start);
        if (Folded(SplitLine(line).headword) < key)
            lo = start + line.size() + 1;
        else
            hi = start;
    }
    // lo may pass the end by one when the last line has no newline.
    if (lo >= index.size())
        return std::nullopt;
    const IndexLine found = SplitLine(lineAt(lo));
    // The lower bound is merely the first line not below key, so equality needs its own test.
    // Among equal headwords the first line wins.
    if (Folded(found.headword) != key)
        return std::nullopt;
    const std::int64_t offset = DecodeNumber(found.offset);
    const std::int64_t length = DecodeNumber(found.length);
    // Offset 0 is a valid first article, but an empty one counts as not found. The upper limit
    // keeps the cast to 32 bits exact.
    if (offset < 0 || length <= 0 || length > UINT32_MAX)
        return std::nullopt;
    return m_text.Read(static_cast<std::uint64_t>(offset), static_cast<std::uint32_t>(length));
}
