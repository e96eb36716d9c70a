#pragma once

// The items of a list in the order of their case-folded texts, each code
// point folded as QString's case-insensitive comparison folds it, so that
// the items that begin with a prefix (ignoring case) form one run that a
// binary search finds. It holds item indexes and follows inserts and
// deletes; it is built when first needed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ListItemStore;

class PrefixIndex {
public:
    enum class Match { prefix, whole };

    void clear();
    bool isBuilt() const { return m_built; }
    void build(const ListItemStore& items);
    // After the store inserted an item at index / before it erases one.
    void inserted(const ListItemStore& items, int index);
    void erasing(int index);

    // The first item after startAfter, wrapping around, whose text begins
    // with (or is) text ignoring case; -1 when none. Builds the index first.
    int find(const ListItemStore& items, int startAfter, std::string_view text, Match match);

    // The folded UTF-16 units of UTF-8 text, high byte first, so that byte
    // order is the order of the folded units.
    static std::string folded(std::string_view utf8);
    static void appendFolded(std::string_view utf8, std::string& out);

private:
    // The run of m_order whose folded texts begin with (or equal) key.
    std::pair<std::size_t, std::size_t> run(const ListItemStore& items, const std::string& key, Match match) const;

    std::vector<std::uint32_t> m_order;
    bool m_built = false;
};
