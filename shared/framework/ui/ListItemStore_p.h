#pragma once

// The items of a list box, for lists of a million items: blocks of at most
// kMaxBlock items, with a Fenwick tree over the blocks' item counts and
// pixel heights, so that reaching item n, the item at pixel y and the y of
// item n take O(log n), and inserting or deleting moves at most one block.
// Each item keeps its collation key (sorted lists) and its first four UTF-16
// units case-folded, which lets a prefix search skip most items without
// decoding their text.
#include <QCollatorSortKey>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "String.h"

class ListItemStore {
public:
    struct Item {
        CString text;
        std::uintptr_t data = 0;
        int height = 0;
        std::optional<QCollatorSortKey> key;
    };

    int size() const { return m_size; }
    void clear();
    // index in [0, size()].
    void insert(int index, Item item);
    void erase(int index);
    Item& at(int index);
    const Item& at(int index) const;
    void setHeight(int index, int height);

    // Pixel offset of item `index` (index == size(): the total height).
    std::int64_t yOf(int index) const;
    std::int64_t totalHeight() const;
    // The item covering pixel y, or size() below the last one.
    int indexAtY(std::int64_t y) const;

    // Where the platform's sorted insertion puts `key`: a binary search over
    // the list as it stands, giving an equal item's index or the first
    // greater one.
    int sortedPosition(const QCollatorSortKey& key) const;

    // The first item after startAfter, wrapping around, whose text begins with
    // prefix (exact: equals it), ignoring case; -1 when none.
    int find(int startAfter, const QString& prefix, bool exact) const;

    // The four leading code units, folded; all ones when one is a surrogate.
    static std::uint64_t fold(const QString& text);

private:
    struct Block {
        std::vector<Item> items;
        std::vector<std::uint64_t> folds;
        std::int64_t height = 0;
    };
    struct Place {
        int block;
        int offset;
    };

    Place locate(int index) const;
    int blockStart(int block) const;
    void rebuildTree();
    void addToTree(int block, int count, std::int64_t height);
    bool matches(const Item& item, std::uint64_t fold, std::uint64_t mask, std::uint64_t wanted,
                 const QString& prefix, bool exact) const;

    static constexpr int kMaxBlock = 512;

    std::vector<Block> m_blocks;
    // 1-based Fenwick trees over m_blocks.
    std::vector<int> m_countTree;
    std::vector<std::int64_t> m_heightTree;
    int m_size = 0;
};
