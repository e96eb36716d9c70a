/*
 * Keeps the item indexes of a list sorted by folded text, so that a search needs two binary
 * searches instead of a full scan. find builds the order on first use, lets run narrow it to the
 * matching items and picks the one nearest after the start. inserted and erasing adjust the order
 * in place. After the build no keys are kept: comparisons fold the texts again from the store, so
 * the store and m_order must stay in step.
 */
#include "window/PrefixIndex_p.h"

#include <QString>

#include <algorithm>

#include "window/ListItemStore_p.h"
#include "window/ParallelWork_p.h"

namespace {

// std::string compares chars as unsigned bytes, so high byte first makes byte order equal unit
// order: "a" becomes 00 61.
void putUnit(std::string& out, char16_t unit)
{
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
}

} // namespace

std::string PrefixIndex::folded(std::string_view utf8)
{
    std::string out;
    // A UTF-8 byte yields at most one UTF-16 unit, so two output bytes per input byte are enough.
    out.reserve(utf8.size() * 2);
    appendFolded(utf8, out);
    return out;
}

void PrefixIndex::appendFolded(std::string_view utf8, std::string& out)
{
    // Pure ASCII takes a short path that needs no QString; its result must equal that of the
    // general path below, as both kinds of key are compared with each other.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (char c : utf8)
            putUnit(out, static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        return;
    }
    // Simple folding of each code point, as QString::startsWith and compare
    // with Qt::CaseInsensitive do it (so "ß" stays one unit).
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        // A lone surrogate fails this test and is folded as a single unit.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        cp = QChar::toCaseFolded(cp);
        if (QChar::requiresSurrogates(cp)) {
            putUnit(out, QChar::highSurrogate(cp));
            putUnit(out, QChar::lowSurrogate(cp));
        } else {
            putUnit(out, static_cast<char16_t>(cp));
        }
    }
}

void PrefixIndex::clear()
{
    m_order.clear();
    // clear alone keeps the capacity, which for a long list is worth giving back.
    m_order.shrink_to_fit();
    m_built = false;
}

void PrefixIndex::build(const ListItemStore& items)
{
    struct Entry {
        std::string_view key;
        std::uint32_t index;
    };
    const std::size_t n = static_cast<std::size_t>(items.size());
    const unsigned parts = parallel::partsFor(n);
    // Each part folds its texts into one buffer of its own.
    std::vector<std::string> buffers(parts);
    // The keys are views into buffers, so buffers must stay alive and unchanged until the sort is
    // done.
    std::vector<Entry> entries(n);
    parallel::forParts(n, parts, [&](std::size_t b, std::size_t e, unsigned part) {
        std::string& buffer = buffers[part];
        std::size_t bytes = 0;
        for (std::size_t i = b; i < e; ++i)
            bytes += items.text(static_cast<int>(i)).size();
        buffer.reserve(bytes * 2);
        std::vector<std::size_t> ends;
        ends.reserve(e - b);
        for (std::size_t i = b; i < e; ++i) {
            appendFolded(items.text(static_cast<int>(i)), buffer);
            ends.push_back(buffer.size());
        }
        // Views are taken only after the whole part is folded, since an append could move the
        // buffer's bytes.
        std::size_t start = 0;
        for (std::size_t i = b; i < e; ++i) {
            const std::size_t end = ends[i - b];
            entries[i] = {std::string_view(buffer).substr(start, end - start), static_cast<std::uint32_t>(i)};
            start = end;
        }
    });
    // Items with equal keys end up in no particular order; find does not depend on it.
    parallel::sort(entries, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    m_order.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_order[i] = entries[i].index;
    m_built = true;
}

void PrefixIndex::inserted(const ListItemStore& items, int index)
{
    if (!m_built)
        return;
    const auto at = static_cast<std::uint32_t>(index);
    // The store already holds the new item, so the old indexes are shifted before any text is
    // looked up. Inserting at 1 turns 2, 0, 1 into 3, 0, 2, and then 1 goes in at its key's place.
    for (std::uint32_t& i : m_order)
        i += i >= at ? 1 : 0;
    const std::string key = folded(items.text(index));
    const auto pos = std::partition_point(m_order.begin(), m_order.end(),
                                          [&](std::uint32_t i) { return folded(items.text(static_cast<int>(i))) < key; });
    m_order.insert(pos, at);
}

void PrefixIndex::erasing(int index)
{
    if (!m_built)
        return;
    const auto at = static_cast<std::uint32_t>(index);
    // The entry goes first; the indexes above it then close the gap. No text is read, so the order
    // of the rest stays as it was.
    std::erase(m_order, at);
    for (std::uint32_t& i : m_order)
        i -= i > at ? 1 : 0;
}

std::pair<std::size_t, std::size_t> PrefixIndex::run(const ListItemStore& items, const std::string& key, Match match) const
{
    auto foldedAt = [&](std::uint32_t i) { return folded(items.text(static_cast<int>(i))); };
    const auto first = std::partition_point(m_order.begin(), m_order.end(), [&](std::uint32_t i) { return foldedAt(i) < key; });
    // From first on no key is below the wanted one, so matches come first and the search can start
    // there. An empty prefix matches the whole list.
    const auto last = std::partition_point(first, m_order.end(), [&](std::uint32_t i) {
        const std::string f = foldedAt(i);
        return match == Match::whole ? f == key : f.starts_with(key);
    });
    return {static_cast<std::size_t>(first - m_order.begin()), static_cast<std::size_t>(last - m_order.begin())};
}

int PrefixIndex::find(const ListItemStore& items, int startAfter, std::string_view text, Match match)
{
    const int n = items.size();
    if (n == 0)
        return -1;
    if (!m_built)
        build(items);
    // A start outside the list means a search from the top.
    if (startAfter < -1 || startAfter >= n)
        startAfter = -1;
    const auto [first, last] = run(items, folded(text), match);
    // The first in search order: after startAfter, then from the top.
    const auto after = static_cast<std::uint32_t>(startAfter + 1);
    const auto total = static_cast<std::uint32_t>(n);
    std::uint32_t best = ~std::uint32_t{0};
    int found = -1;
    for (std::size_t k = first; k < last; ++k) {
        const std::uint32_t i = m_order[k];
        // Steps from the start, with wrapping: for 10 items and startAfter 7, item 9 is at 1, item
        // 2 at 4 and item 7 itself at 9, so the start item is found only when nothing else
        // matches.
        const std::uint32_t distance = i >= after ? i - after : i + total - after;
        if (distance < best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}
