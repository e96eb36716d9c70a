/*
 * Turns a list position into a text, height or data value in two steps: locate finds the block and
 * the offset in it, and the id stored there names the pool item. Heights sit beside the ids and
 * shift with them, while item data is keyed by id and stays put when positions change. Every
 * change to the blocks must be matched in m_countTree, through addToTree when one block's count
 * changes and rebuildTree when blocks are added or removed.
 */
#include "window/ListItemStore_p.h"

#include <algorithm>
#include <bit>

void ListItemStore::clear()
{
    m_blocks.clear();
    m_countTree.clear();
    m_pool.clear();
    m_pool.shrink_to_fit();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_data.clear();
    m_free.clear();
    m_size = 0;
}

// Builds the tree in one pass: each node is complete when the loop reaches it and then adds its
// sum to its parent. Blocks of 3, 5 and 2 items give nodes 3, 8 and 2, the second covering the
// first two blocks.
void ListItemStore::rebuildTree()
{
    const int n = static_cast<int>(m_blocks.size());
    m_countTree.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        m_countTree[i] += m_blocks[i - 1].size();
        const int parent = i + (i & -i);
        if (parent <= n)
            m_countTree[parent] += m_countTree[i];
    }
}

void ListItemStore::addToTree(int block, int count)
{
    const int n = static_cast<int>(m_blocks.size());
    for (int i = block + 1; i <= n; i += i & -i)
        m_countTree[i] += count;
}

// Needs an index in [0, size()), as do the readers and setters that call it. An index equal to the
// size would give a block past the last one, which is why insert handles that case itself.
ListItemStore::Place ListItemStore::locate(int index) const
{
    // The largest prefix of blocks holding at most `index` items.
    const int n = static_cast<int>(m_blocks.size());
    int pos = 0;
    int remaining = index;
    // Steps go down in powers of two from the largest that fits. With blocks of 3, 5 and 2 items,
    // index 9 first skips two blocks (8 items), leaving 1, then stays before the third, giving
    // block 2, offset 1.
    for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(n, 1)))); step > 0; step >>= 1) {
        const int next = pos + step;
        if (next <= n && m_countTree[next] <= remaining) {
            pos = next;
            remaining -= m_countTree[next];
        }
    }
    return {pos, remaining};
}

std::uint32_t ListItemStore::newId(std::string_view text)
{
    const Item item{static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(text.size())};
    m_bytes.append(text);
    // A freed id can be reused without inheriting old item data, because erase drops the m_data
    // entry before releasing the id.
    if (!m_free.empty()) {
        const std::uint32_t id = m_free.back();
        m_free.pop_back();
        m_pool[id] = item;
        return id;
    }
    m_pool.push_back(item);
    return static_cast<std::uint32_t>(m_pool.size() - 1);
}

void ListItemStore::insert(int index, std::string_view text)
{
    // A negative index inserts at the front and one that is too large at the end.
    index = std::clamp(index, 0, m_size);
    const std::uint32_t id = newId(text);
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        rebuildTree();
    }
    const Place place = index == m_size ? Place{static_cast<int>(m_blocks.size()) - 1, m_blocks.back().size()}
                                        : locate(index);
    Block& block = m_blocks[place.block];
    block.ids.insert(block.ids.begin() + place.offset, id);
    block.heights.insert(block.heights.begin() + place.offset, 0);
    ++m_size;
    // The 257th item splits the block into 128 and 129, which bounds how much a later insert has
    // to shift. Inserting the tail may move the blocks, so the block reference must not be used
    // after it.
    if (block.size() > kMaxBlock) {
        Block tail;
        const std::ptrdiff_t half = block.size() / 2;
        tail.ids.assign(block.ids.begin() + half, block.ids.end());
        tail.heights.assign(block.heights.begin() + half, block.heights.end());
        block.ids.erase(block.ids.begin() + half, block.ids.end());
        block.heights.erase(block.heights.begin() + half, block.heights.end());
        m_blocks.insert(m_blocks.begin() + place.block + 1, std::move(tail));
        rebuildTree();
    } else {
        addToTree(place.block, 1);
    }
}

void ListItemStore::append(TextList texts, const std::vector<std::uint32_t>& order)
{
    // The texts become pool items in their own order, their bytes where they lie.
    const std::size_t n = texts.size();
    const auto firstId = static_cast<std::uint32_t>(m_pool.size());
    const auto base = static_cast<std::uint32_t>(m_bytes.size());
    m_pool.reserve(m_pool.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto begin = static_cast<std::uint32_t>(texts.start(i));
        m_pool.push_back(Item{base + begin, static_cast<std::uint32_t>(texts[i].size())});
    }
    // Starts and lengths were read above, before the buffer is handed over. The offsets fit both
    // branches, since base is 0 when m_bytes is empty.
    if (m_bytes.empty())
        m_bytes = texts.takeBytes();
    else
        m_bytes.append(texts.allBytes());
    std::size_t next = 0;
    // Top up the last block, then fill new ones half full, as splits leave them.
    while (next < n) {
        // 300 texts put into an empty store make blocks of 128, 128 and 44, leaving each one room
        // for later inserts.
        if (m_blocks.empty() || m_blocks.back().size() >= kMaxBlock / 2)
            m_blocks.emplace_back();
        Block& block = m_blocks.back();
        const std::size_t take = std::min<std::size_t>(kMaxBlock / 2 - block.size(), n - next);
        block.ids.reserve(block.ids.size() + take);
        for (std::size_t k = next; k < next + take; ++k)
            block.ids.push_back(firstId + (order.empty() ? static_cast<std::uint32_t>(k) : order[k]));
        block.heights.resize(block.ids.size(), 0);
        next += take;
        m_size += static_cast<int>(take);
    }
    rebuildTree();
}

void ListItemStore::erase(int index)
{
    if (index < 0 || index >= m_size)
        return;
    const Place place = locate(index);
    Block& block = m_blocks[place.block];
    const std::uint32_t id = block.ids[place.offset];
    m_pool[id] = Item{};
    m_data.erase(id);
    m_free.push_back(id);
    block.ids.erase(block.ids.begin() + place.offset);
    block.heights.erase(block.heights.begin() + place.offset);
    --m_size;
    // An emptied block is removed at once, so no block without items stays in the list.
    if (block.ids.empty()) {
        m_blocks.erase(m_blocks.begin() + place.block);
        rebuildTree();
    } else {
        addToTree(place.block, -1);
    }
}

std::string_view ListItemStore::text(int index) const
{
    const Place place = locate(index);
    const Item& item = m_pool[m_blocks[place.block].ids[place.offset]];
    return std::string_view(m_bytes).substr(item.offset, item.length);
}

std::uintptr_t ListItemStore::data(int index) const
{
    const Place place = locate(index);
    const auto found = m_data.find(m_blocks[place.block].ids[place.offset]);
    return found == m_data.end() ? 0 : found->second;
}

void ListItemStore::setData(int index, std::uintptr_t data)
{
    const Place place = locate(index);
    const std::uint32_t id = m_blocks[place.block].ids[place.offset];
    // Zero is stored as no entry, which data() reads back as 0, so the map holds just the items
    // with a value.
    if (data)
        m_data[id] = data;
    else
        m_data.erase(id);
}

int ListItemStore::height(int index) const
{
    const Place place = locate(index);
    return m_blocks[place.block].heights[place.offset];
}

void ListItemStore::setHeight(int index, int height)
{
    const Place place = locate(index);
    m_blocks[place.block].heights[place.offset] = height;
}
