// The hash index of entry numbers against a model: inserts, finds, removals
// that shift runs back (also across the end of the slots), renumbering and
// growth, with hashes chosen to collide.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "core/EntryIndex.h"

namespace {

// Entries are numbers whose key is the number itself; their hashes crowd
// into a few values, and some sit at the very top so that runs wrap.
std::uint32_t hashFor(std::uint32_t entry)
{
    switch (entry % 4) {
    case 0: return 0xFFFFFFFFu - entry % 3;
    case 1: return entry % 5;
    default: return entry * 2654435761u;
    }
}

TEST(EntryIndex, MatchesAModelThroughInsertsRemovalsAndGrowth)
{
    for (std::size_t reserved : {std::size_t(0), std::size_t(3), std::size_t(500)}) {
        SCOPED_TRACE(reserved);
        std::mt19937 random(20261225);
        EntryIndex index;
        index.Reserve(reserved);
        std::map<std::uint32_t, std::uint32_t> model; // entry number -> key
        std::uint32_t nextKey = 0;
        auto find = [&](std::uint32_t key) {
            return index.Find(hashFor(key), [&](std::uint32_t entry) { return model.at(entry) == key; });
        };
        for (int step = 0; step < 4000; ++step) {
            const unsigned op = random() % 3;
            if (op < 2 || model.empty()) {
                const auto entry = std::uint32_t(model.size());
                index.Insert(entry, hashFor(nextKey));
                model[entry] = nextKey++;
            } else {
                // Removes one entry; the last takes its number, as the map does.
                const auto entry = std::uint32_t(random() % model.size());
                const auto last = std::uint32_t(model.size() - 1);
                index.Erase(entry, hashFor(model[entry]));
                if (entry != last) {
                    index.Renumber(last, entry, hashFor(model[last]));
                    model[entry] = model[last];
                }
                model.erase(last);
            }
            ASSERT_EQ(index.Size(), model.size());
            if (step % 50 == 0)
                for (std::uint32_t key = 0; key < nextKey; ++key) {
                    const std::uint32_t found = find(key);
                    const bool present = std::any_of(model.begin(), model.end(), [&](auto& e) { return e.second == key; });
                    ASSERT_EQ(found != EntryIndex::npos, present) << "key " << key << " at step " << step;
                    if (present) {
                        ASSERT_EQ(model.at(found), key);
                    }
                }
        }
    }
}

TEST(EntryIndex, FilledInRangesOfSlotsLeavesTheRestToFileOneByOne)
{
    // The lower range's hashes all start at its last slot; the upper range,
    // filed first, starts right after it. Entry 10 has the key of entry 5.
    EntryIndex index;
    index.Reserve(300);
    constexpr std::uint32_t kBoundary = 0x80000000u;
    const std::size_t last = index.HomeSlot(kBoundary);
    ASSERT_EQ(index.HomeSlot(kBoundary - 1), last - 1);
    std::vector<std::uint32_t> keys(250), hashes(250);
    for (std::uint32_t e = 0; e < 250; ++e) {
        keys[e] = e == 10 ? 5 : e;
        hashes[e] = e < 150 ? kBoundary - 1 : kBoundary;
    }
    auto same = [&](std::uint32_t entry) { return [&, entry](std::uint32_t other) { return keys[other] == keys[entry]; }; };
    std::size_t filed = 0;
    std::vector<std::uint32_t> rest;
    for (const auto& [first, end, limit] : {std::tuple{150u, 250u, std::size_t(-1)}, std::tuple{0u, 150u, last}})
        for (std::uint32_t e = first; e < end; ++e) {
            const EntryIndex::Within within = index.InsertWithin(e, hashes[e], limit, same(e));
            ASSERT_EQ(within, e == 0 || e >= 150 ? EntryIndex::Within::filed : EntryIndex::Within::beyond) << e;
            if (within == EntryIndex::Within::filed)
                ++filed;
            else
                rest.push_back(e);
        }
    index.FiledWithin(filed);
    for (const std::uint32_t e : rest)
        if (index.Find(hashes[e], same(e)) == EntryIndex::npos)
            index.Insert(e, hashes[e]);
    EXPECT_EQ(index.Size(), 249u);
    for (std::uint32_t e = 0; e < 250; ++e)
        EXPECT_EQ(index.Find(hashes[e], same(e)), e == 10 ? 5 : e) << e;
    // With the first of a key in, a later one is found there.
    EXPECT_EQ(index.InsertWithin(10, hashes[10], last, same(10)), EntryIndex::Within::beyond);
    EXPECT_EQ(index.InsertWithin(200, hashes[200], std::size_t(-1), same(200)), EntryIndex::Within::found);
}

TEST(EntryIndex, AnEmptyIndexFindsNothing)
{
    EntryIndex index;
    EXPECT_EQ(index.Find(7, [](std::uint32_t) { return true; }), EntryIndex::npos);
    index.Reserve(10);
    EXPECT_EQ(index.Find(7, [](std::uint32_t) { return true; }), EntryIndex::npos);
}

} // namespace
