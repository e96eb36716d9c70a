// The hash index of entry numbers against a model: inserts, finds, removals
// that shift runs back (also across the end of the slots), renumbering and
// growth, with hashes chosen to collide.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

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

TEST(EntryIndex, AnEmptyIndexFindsNothing)
{
    EntryIndex index;
    EXPECT_EQ(index.Find(7, [](std::uint32_t) { return true; }), EntryIndex::npos);
    index.Reserve(10);
    EXPECT_EQ(index.Find(7, [](std::uint32_t) { return true; }), EntryIndex::npos);
}

} // namespace
