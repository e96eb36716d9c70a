#pragma once

// The items of a list box, for lists of a million items: blocks of at most
// kMaxBlock entries, with a Fenwick tree over the blocks' item counts and
// pixel heights, so that reaching item n, the item at pixel y and the y of
// item n take O(log n). A block holds small plain arrays (item number in a
// pool, height, key head, folded head), so inserting or deleting moves a few
// kilobytes at most; the texts and keys stay put in the pool.
// A sorted list's collation key has its first eight bytes in the block, so a
// binary search mostly reads those; the first four UTF-16 units, case-folded,
// let a prefix search skip most items without decoding their text.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"

class ListItemStore {
public:
    struct Item {
        CString text;
        std::string key; // collation key (sorted lists), empty for none
        std::uintptr_t data = 0;
    };

    int size() const { return m_size; }
    void clear();
    // index in [0, size()].
    void insert(int index, Item item, int height);
    void erase(int index);
    Item& at(int index);
    const Item& at(int index) const;
    int height(int index) const;
    void setHeight(int index, int height);

    // Pixel offset of item `index` (index == size(): the total height).
    std::int64_t yOf(int index) const;
    std::int64_t totalHeight() const;
    // The item covering pixel y, or size() below the last one.
    int indexAtY(std::int64_t y) const;

    // Where sorted insertion puts `key`: before the first item whose key is
    // not less, found by binary search over the list as it stands (first
    // over the blocks' first keys, then within one block).
    int sortedPosition(const std::string& key) const;
    void setKey(int index, std::string key);

    // The first item after startAfter, wrapping around, whose text begins with
    // prefix (exact: equals it), ignoring case; -1 when none.
    int find(int startAfter, const QString& prefix, bool exact) const;

    // The four leading code units, folded; all ones when one is a surrogate.
    static std::uint64_t fold(const QString& text);
    // The first eight bytes of a key as a number that orders like the key.
    static std::uint64_t keyHead(const std::string& key);

private:
    struct Block {
        std::vector<std::uint32_t> ids;
        std::vector<int> heights;
        std::vector<std::uint64_t> keyHeads;
        std::vector<std::uint64_t> folds;
        std::int64_t height = 0;
        int size() const { return static_cast<int>(ids.size()); }
    };
    struct Place {
        int block;
        int offset;
    };

    Place locate(int index) const;
    void rebuildTree();
    void addToTree(int block, int count, std::int64_t height);
    bool matches(const Item& item, const QString& prefix, bool exact) const;
    // Orders the entry at (block, offset) against key, head first.
    int compareAt(int block, int offset, std::uint64_t head, const std::string& key) const;
    int blockStart(int block) const;

    static constexpr int kMaxBlock = 256;

    std::vector<Block> m_blocks;
    // The key head of each block's first entry, for the block-level search.
    std::vector<std::uint64_t> m_firstHeads;
    // 1-based Fenwick trees over m_blocks.
    std::vector<int> m_countTree;
    std::vector<std::int64_t> m_heightTree;
    std::vector<Item> m_pool;
    std::vector<std::uint32_t> m_free;
    int m_size = 0;
};
