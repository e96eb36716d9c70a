#pragma once

// The items of a list box, for lists of a million items: blocks of at most
// kMaxBlock entries with a Fenwick tree over the blocks' item counts, so
// that reaching item n takes O(log n) and inserting or deleting moves a few
// kilobytes at most; the texts stay put in a pool. An item's height is 0
// until its owner has measured it: a list measures an item when it is first
// needed, not when it enters. The texts lie one after another in one
// buffer (a list of a million short terms keeps no string object per item);
// a deleted item's bytes stay there until the list is cleared.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/String.h"
#include "core/TextList.h"

class ListItemStore {
public:
    int size() const { return m_size; }
    void clear();
    // index in [0, size()]; the new item is not measured yet.
    void insert(int index, std::string_view text);
    // Appends texts in one go, in the order given (indexes into texts), or
    // in their own order when order is empty. Into an empty store the
    // texts' buffer is taken as it is.
    void append(TextList texts, const std::vector<std::uint32_t>& order);
    void erase(int index);

    // Valid until the next insert or append.
    std::string_view text(int index) const;
    std::uintptr_t data(int index) const;
    void setData(int index, std::uintptr_t data);
    // 0: not measured yet.
    int height(int index) const;
    void setHeight(int index, int height);

private:
    struct Item {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Block {
        std::vector<std::uint32_t> ids;
        std::vector<int> heights;
        int size() const { return static_cast<int>(ids.size()); }
    };
    struct Place {
        int block;
        int offset;
    };

    Place locate(int index) const;
    void rebuildTree();
    void addToTree(int block, int count);
    std::uint32_t newId(std::string_view text);

    static constexpr int kMaxBlock = 256;

    std::vector<Block> m_blocks;
    // 1-based Fenwick tree over the blocks' item counts.
    std::vector<int> m_countTree;
    std::vector<Item> m_pool;
    std::string m_bytes;
    // LB_SETITEMDATA values, by pool id; few lists set them.
    std::unordered_map<std::uint32_t, std::uintptr_t> m_data;
    std::vector<std::uint32_t> m_free;
    int m_size = 0;
};
