/*
 * Stores list items in blocks of limited size, with two Fenwick trees over the blocks: one sums
 * item counts, the other pixel heights. Lookups by index or by y descend a tree to the block and
 * then finish inside it. Edits within a block adjust the tree entries on its path, while adding or
 * removing a block rebuilds both trees. Each block also keeps a folded text prefix per item, in
 * the same order as the items, which lets find reject most mismatches without decoding text.
 */
#include "ListItemStore_p.h"

#include <algorithm>
#include <bit>

namespace {
// Marks text whose prefix cannot be compared as a number; such items always go to the full
// comparison.
constexpr std::uint64_t kIrregular = ~std::uint64_t{0};
}

// Packs up to four case-folded UTF-16 units, 16 bits each with the first lowest: "Ab" gives
// 0x00620061. Surrogates are refused because half a character cannot be case-folded by itself.
std::uint64_t ListItemStore::fold(const QString& text)
{
    std::uint64_t f = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 4);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate())
            return kIrregular;
        f |= std::uint64_t{c.toCaseFolded().unicode()} << (16 * i);
    }
    return f;
}

void ListItemStore::clear()
{
    m_blocks.clear();
    m_countTree.clear();
    m_heightTree.clear();
    m_size = 0;
}

// Tree entries start at 1, and entry i covers the i & -i blocks ending at block i. Passing each
// finished sum to its parent builds the tree in linear time: block counts 3, 5, 2, 4 give entries
// 3, 8, 2, 14.
void ListItemStore::rebuildTree()
{
    const int n = static_cast<int>(m_blocks.size());
    m_countTree.assign(n + 1, 0);
    m_heightTree.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        m_countTree[i] += static_cast<int>(m_blocks[i - 1].items.size());
        m_heightTree[i] += m_blocks[i - 1].height;
        const int parent = i + (i & -i);
        if (parent <= n) {
            m_countTree[parent] += m_countTree[i];
            m_heightTree[parent] += m_heightTree[i];
        }
    }
}

// Updates every entry covering the block. Valid only while the number of blocks is unchanged since
// the last rebuild.
void ListItemStore::addToTree(int block, int count, std::int64_t height)
{
    const int n = static_cast<int>(m_blocks.size());
    for (int i = block + 1; i <= n; i += i & -i) {
        m_countTree[i] += count;
        m_heightTree[i] += height;
    }
}

// Counts the items before the block. With counts 3, 5, 2, 4, block 3 adds entries 3 and 2, so 2 +
// 8 = 10.
int ListItemStore::blockStart(int block) const
{
    int sum = 0;
    for (int i = block; i > 0; i -= i & -i)
        sum += m_countTree[i];
    return sum;
}

ListItemStore::Place ListItemStore::locate(int index) const
{
    // Largest prefix of blocks holding at most `index` items.
    const int n = static_cast<int>(m_blocks.size());
    // With counts 3, 5, 2, 4 and index 9, step 4 fails (14 > 9), step 2 is taken (8 <= 9, leaving
    // 1) and step 1 fails (2 > 1), giving block 2, offset 1. An index equal to the size would land
    // one past the last block.
    int pos = 0;
    int remaining = index;
    for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(n, 1)))); step > 0; step >>= 1) {
        const int next = pos + step;
        if (next <= n && m_countTree[next] <= remaining) {
            pos = next;
            remaining -= m_countTree[next];
        }
    }
    return {pos, remaining};
}

void ListItemStore::insert(int index, Item item)
{
    index = std::clamp(index, 0, m_size);
    const std::uint64_t f = fold(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        rebuildTree();
    }
    // Appending goes to the end of the last block, because locate has no valid place for that
    // index.
    Place place = index == m_size ? Place{static_cast<int>(m_blocks.size()) - 1,
                                          static_cast<int>(m_blocks.back().items.size())}
                                  : locate(index);
    Block& block = m_blocks[place.block];
    // Read before the item is moved from, since the block total and the tree still need it.
    const int height = item.height;
    block.items.insert(block.items.begin() + place.offset, std::move(item));
    block.folds.insert(block.folds.begin() + place.offset, f);
    block.height += height;
    ++m_size;
    // Halving an overfull block bounds the cost of later inserts. The new block shifts the ones
    // after it, so the trees are rebuilt instead of adjusted.
    if (static_cast<int>(block.items.size()) > kMaxBlock) {
        Block tail;
        const auto half = static_cast<std::ptrdiff_t>(block.items.size() / 2);
        tail.items.assign(std::make_move_iterator(block.items.begin() + half),
                          std::make_move_iterator(block.items.end()));
        tail.folds.assign(block.folds.begin() + half, block.folds.end());
        block.items.erase(block.items.begin() + half, block.items.end());
        block.folds.erase(block.folds.begin() + half, block.folds.end());
        for (const Item& i : tail.items)
            tail.height += i.height;
        block.height -= tail.height;
        m_blocks.insert(m_blocks.begin() + place.block + 1, std::move(tail));
        rebuildTree();
    } else {
        addToTree(place.block, 1, height);
    }
}

void ListItemStore::erase(int index)
{
    if (index < 0 || index >= m_size)
        return;
    const Place place = locate(index);
    Block& block = m_blocks[place.block];
    const int height = block.items[place.offset].height;
    block.items.erase(block.items.begin() + place.offset);
    block.folds.erase(block.folds.begin() + place.offset);
    block.height -= height;
    --m_size;
    // Dropping emptied blocks keeps every remaining block non-empty between edits.
    if (block.items.empty()) {
        m_blocks.erase(m_blocks.begin() + place.block);
        rebuildTree();
    } else {
        addToTree(place.block, -1, -height);
    }
}

// The index must be within the list. Change a height through setHeight, not through this
// reference, or the block total and height tree go stale.
ListItemStore::Item& ListItemStore::at(int index)
{
    const Place place = locate(index);
    return m_blocks[place.block].items[place.offset];
}

const ListItemStore::Item& ListItemStore::at(int index) const
{
    const Place place = locate(index);
    return m_blocks[place.block].items[place.offset];
}

void ListItemStore::setHeight(int index, int height)
{
    const Place place = locate(index);
    Block& block = m_blocks[place.block];
    // Only the difference is passed on; the item count stays the same.
    const int delta = height - block.items[place.offset].height;
    block.items[place.offset].height = height;
    block.height += delta;
    addToTree(place.block, 0, delta);
}

// Sums the whole blocks before the item from the tree, then the items ahead of it in its own
// block. An index at or past the end gives the total height.
std::int64_t ListItemStore::yOf(int index) const
{
    if (index >= m_size)
        return totalHeight();
    const Place place = locate(index);
    std::int64_t y = 0;
    for (int i = place.block; i > 0; i -= i & -i)
        y += m_heightTree[i];
    const Block& block = m_blocks[place.block];
    for (int i = 0; i < place.offset; ++i)
        y += block.items[i].height;
    return y;
}

std::int64_t ListItemStore::totalHeight() const
{
    std::int64_t y = 0;
    for (int i = static_cast<int>(m_blocks.size()); i > 0; i -= i & -i)
        y += m_heightTree[i];
    return y;
}

// Descends the height tree while collecting item counts in before. With blocks of heights {10, 10}
// and {20}, y = 25 skips the first block, leaving 5 and before = 2, and returns index 2. A y on a
// boundary belongs to the item below; one past the end gives the size.
int ListItemStore::indexAtY(std::int64_t y) const
{
    if (y < 0)
        return 0;
    const int n = static_cast<int>(m_blocks.size());
    int pos = 0;
    int before = 0;
    std::int64_t remaining = y;
    for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(n, 1)))); step > 0; step >>= 1) {
        const int next = pos + step;
        if (next <= n && m_heightTree[next] <= remaining) {
            pos = next;
            remaining -= m_heightTree[next];
            before += m_countTree[next];
        }
    }
    if (pos >= n)
        return m_size;
    const Block& block = m_blocks[pos];
    for (int i = 0; i < static_cast<int>(block.items.size()); ++i) {
        if (remaining < block.items[i].height)
            return before + i;
        remaining -= block.items[i].height;
    }
    return before + static_cast<int>(block.items.size());
}

// Binary search that returns an item with an equal key or, failing that, the position where the
// key belongs. The keyed items must already be in order.
int ListItemStore::sortedPosition(const QCollatorSortKey& key) const
{
    int low = 0;
    int high = m_size - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const Item& item = at(mid);
        // Items without a key (inserted before sorting was asked for) sort last.
        const int c = item.key ? item.key->compare(key) : 1;
        if (c == 0)
            return mid;
        if (c > 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low;
}

// A fold mismatch settles the answer cheaply; a fold match proves nothing beyond four units, so
// the text is then decoded and compared.
bool ListItemStore::matches(const Item& item, std::uint64_t f, std::uint64_t mask, std::uint64_t wanted,
                            const QString& prefix, bool exact) const
{
    if (f != kIrregular && wanted != kIrregular && (f & mask) != wanted)
        return false;
    const QString text = QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
    if (exact)
        return text.compare(prefix, Qt::CaseInsensitive) == 0;
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

int ListItemStore::find(int startAfter, const QString& prefix, bool exact) const
{
    if (m_size == 0)
        return -1;
    // An out-of-range start means searching from the top.
    if (startAfter < -1 || startAfter >= m_size)
        startAfter = -1;
    const std::uint64_t wanted = fold(prefix);
    const int units = static_cast<int>(std::min<qsizetype>(prefix.size(), 4));
    // Keeps only as many units as the prefix has: two units give 0xFFFFFFFF, an empty prefix gives
    // 0 and filters nothing. Four units are handled separately because shifting a 64-bit value by
    // 64 is undefined.
    const std::uint64_t mask = units == 4 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (16 * units)) - 1);

    // Items startAfter + 1 … last, then 0 … startAfter.
    auto scan = [&](int from, int to) -> int {
        if (from >= to)
            return -1;
        // Locates once and then walks the blocks in order, avoiding a tree lookup per item.
        Place place = locate(from);
        int index = from;
        for (int b = place.block; b < static_cast<int>(m_blocks.size()) && index < to; ++b) {
            const Block& block = m_blocks[b];
            const int n = static_cast<int>(block.items.size());
            for (int i = (b == place.block ? place.offset : 0); i < n && index < to; ++i, ++index) {
                const std::uint64_t f = block.folds[i];
                if (f != kIrregular && wanted != kIrregular && (f & mask) != wanted)
                    continue;
                if (matches(block.items[i], f, mask, wanted, prefix, exact))
                    return index;
            }
        }
        return -1;
    };
    const int after = scan(startAfter + 1, m_size);
    // Wraps around, so the starting item itself is tried last: with five items and startAfter 2
    // the order is 3, 4, 0, 1, 2. For -1 the second range is empty.
    return after >= 0 ? after : scan(0, startAfter + 1);
}
