#include "window/ListItemStore_p.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t kIrregular = ~std::uint64_t{0};

template <typename T>
void insertAt(std::vector<T>& v, int offset, const T& value)
{
    v.insert(v.begin() + offset, value);
}

template <typename T>
void moveTail(std::vector<T>& from, std::vector<T>& to, std::ptrdiff_t half)
{
    to.assign(from.begin() + half, from.end());
    from.erase(from.begin() + half, from.end());
}

} // namespace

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

std::uint64_t ListItemStore::keyHead(const std::string& key)
{
    std::uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return h;
}

void ListItemStore::clear()
{
    m_blocks.clear();
    m_firstHeads.clear();
    m_countTree.clear();
    m_heightTree.clear();
    m_pool.clear();
    m_free.clear();
    m_size = 0;
}

void ListItemStore::rebuildTree()
{
    const int n = static_cast<int>(m_blocks.size());
    m_countTree.assign(n + 1, 0);
    m_heightTree.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        m_countTree[i] += m_blocks[i - 1].size();
        m_heightTree[i] += m_blocks[i - 1].height;
        const int parent = i + (i & -i);
        if (parent <= n) {
            m_countTree[parent] += m_countTree[i];
            m_heightTree[parent] += m_heightTree[i];
        }
    }
}

void ListItemStore::addToTree(int block, int count, std::int64_t height)
{
    const int n = static_cast<int>(m_blocks.size());
    for (int i = block + 1; i <= n; i += i & -i) {
        m_countTree[i] += count;
        m_heightTree[i] += height;
    }
}

ListItemStore::Place ListItemStore::locate(int index) const
{
    // The largest prefix of blocks holding at most `index` items.
    const int n = static_cast<int>(m_blocks.size());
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

void ListItemStore::insert(int index, Item item, int height)
{
    index = std::clamp(index, 0, m_size);
    const std::uint64_t f = fold(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
    const std::uint64_t head = keyHead(item.key);
    std::uint32_t id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
        m_pool[id] = std::move(item);
    } else {
        id = static_cast<std::uint32_t>(m_pool.size());
        m_pool.push_back(std::move(item));
    }
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_firstHeads.push_back(0);
        rebuildTree();
    }
    const Place place = index == m_size ? Place{static_cast<int>(m_blocks.size()) - 1, m_blocks.back().size()}
                                        : locate(index);
    Block& block = m_blocks[place.block];
    insertAt(block.ids, place.offset, id);
    insertAt(block.heights, place.offset, height);
    insertAt(block.keyHeads, place.offset, head);
    insertAt(block.folds, place.offset, f);
    block.height += height;
    ++m_size;
    if (place.offset == 0)
        m_firstHeads[place.block] = head;
    if (block.size() > kMaxBlock) {
        Block tail;
        const std::ptrdiff_t half = block.size() / 2;
        moveTail(block.ids, tail.ids, half);
        moveTail(block.heights, tail.heights, half);
        moveTail(block.keyHeads, tail.keyHeads, half);
        moveTail(block.folds, tail.folds, half);
        for (int h : tail.heights)
            tail.height += h;
        block.height -= tail.height;
        m_firstHeads.insert(m_firstHeads.begin() + place.block + 1, tail.keyHeads.front());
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
    const std::uint32_t id = block.ids[place.offset];
    const int height = block.heights[place.offset];
    m_pool[id] = Item{};
    m_free.push_back(id);
    block.ids.erase(block.ids.begin() + place.offset);
    block.heights.erase(block.heights.begin() + place.offset);
    block.keyHeads.erase(block.keyHeads.begin() + place.offset);
    block.folds.erase(block.folds.begin() + place.offset);
    block.height -= height;
    --m_size;
    if (block.ids.empty()) {
        m_blocks.erase(m_blocks.begin() + place.block);
        m_firstHeads.erase(m_firstHeads.begin() + place.block);
        rebuildTree();
    } else {
        if (place.offset == 0)
            m_firstHeads[place.block] = block.keyHeads.front();
        addToTree(place.block, -1, -height);
    }
}

ListItemStore::Item& ListItemStore::at(int index)
{
    const Place place = locate(index);
    return m_pool[m_blocks[place.block].ids[place.offset]];
}

const ListItemStore::Item& ListItemStore::at(int index) const
{
    const Place place = locate(index);
    return m_pool[m_blocks[place.block].ids[place.offset]];
}

int ListItemStore::height(int index) const
{
    const Place place = locate(index);
    return m_blocks[place.block].heights[place.offset];
}

void ListItemStore::setHeight(int index, int height)
{
    const Place place = locate(index);
    Block& block = m_blocks[place.block];
    const int delta = height - block.heights[place.offset];
    block.heights[place.offset] = height;
    block.height += delta;
    addToTree(place.block, 0, delta);
}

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
        y += block.heights[i];
    return y;
}

std::int64_t ListItemStore::totalHeight() const
{
    std::int64_t y = 0;
    for (int i = static_cast<int>(m_blocks.size()); i > 0; i -= i & -i)
        y += m_heightTree[i];
    return y;
}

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
    for (int i = 0; i < block.size(); ++i) {
        if (remaining < block.heights[i])
            return before + i;
        remaining -= block.heights[i];
    }
    return before + block.size();
}

int ListItemStore::blockStart(int block) const
{
    int sum = 0;
    for (int i = block; i > 0; i -= i & -i)
        sum += m_countTree[i];
    return sum;
}

int ListItemStore::compareAt(int block, int offset, std::uint64_t head, const std::string& key) const
{
    const Block& b = m_blocks[block];
    const std::uint64_t itemHead = b.keyHeads[offset];
    if (itemHead != head)
        return itemHead < head ? -1 : 1;
    return m_pool[b.ids[offset]].key.compare(key);
}

int ListItemStore::sortedPosition(const std::string& key) const
{
    if (m_size == 0)
        return 0;
    const std::uint64_t head = keyHead(key);
    // The first block whose first key is not less than key.
    int lo = 0;
    int hi = static_cast<int>(m_blocks.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const bool less = m_firstHeads[mid] != head ? m_firstHeads[mid] < head : compareAt(mid, 0, head, key) < 0;
        if (less)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    // The place lies in the block before it, after that block's first entry.
    const int block = lo - 1;
    int first = 1;
    int last = m_blocks[block].size();
    while (first < last) {
        const int mid = (first + last) / 2;
        if (compareAt(block, mid, head, key) < 0)
            first = mid + 1;
        else
            last = mid;
    }
    return blockStart(block) + first;
}

void ListItemStore::setKey(int index, std::string key)
{
    const Place place = locate(index);
    Block& block = m_blocks[place.block];
    block.keyHeads[place.offset] = keyHead(key);
    if (place.offset == 0)
        m_firstHeads[place.block] = block.keyHeads[0];
    m_pool[block.ids[place.offset]].key = std::move(key);
}

bool ListItemStore::matches(const Item& item, const QString& prefix, bool exact) const
{
    const QString text = QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
    if (exact)
        return text.compare(prefix, Qt::CaseInsensitive) == 0;
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

int ListItemStore::find(int startAfter, const QString& prefix, bool exact) const
{
    if (m_size == 0)
        return -1;
    if (startAfter < -1 || startAfter >= m_size)
        startAfter = -1;
    const std::uint64_t wanted = fold(prefix);
    const int units = static_cast<int>(std::min<qsizetype>(prefix.size(), 4));
    const std::uint64_t mask = units == 4 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (16 * units)) - 1);

    // Items from..to-1 in order; the folded heads rule most of them out.
    auto scan = [&](int from, int to) -> int {
        if (from >= to)
            return -1;
        const Place place = locate(from);
        int index = from;
        for (int b = place.block; b < static_cast<int>(m_blocks.size()) && index < to; ++b) {
            const Block& block = m_blocks[b];
            for (int i = (b == place.block ? place.offset : 0); i < block.size() && index < to; ++i, ++index) {
                const std::uint64_t f = block.folds[i];
                if (f != kIrregular && wanted != kIrregular && (f & mask) != wanted)
                    continue;
                if (matches(m_pool[block.ids[i]], prefix, exact))
                    return index;
            }
        }
        return -1;
    };
    // Items startAfter + 1 … last, then 0 … startAfter.
    const int after = scan(startAfter + 1, m_size);
    return after >= 0 ? after : scan(0, startAfter + 1);
}
