// The map's operations against a std::map model, and its change record.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "core/MapStringToString.h"

namespace {

using Model = std::map<std::string, std::string>;

// Compares CMapStringToString with a plain std::map after the same operations. This helper walks
// the map by position into such a model, failing on a key met twice or on a total that differs
// from GetCount. Tests then compare whole contents, so lost, extra and altered entries all show.
// The other ways through the map, the range loop, GetKeys and ForEachKey, are held to one common
// order. The last test follows the change record from start to stop.
Model contents(const CMapStringToString& map)
{
    Model out;
    POSITION pos = map.GetStartPosition();
    CString key;
    CString value;
    // GetNextAssoc moves pos on as it fills key and value, and leaves it null after the last
    // entry.
    while (pos != nullptr) {
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(out.emplace(key, value).second) << "visited twice: " << key;
    }
    EXPECT_EQ(int(out.size()), map.GetCount());
    return out;
}

TEST(MapStringToString, OperationsKeepTheirPromises)
{
    CMapStringToString map(10);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);

    CString seen = map["absent"];
    EXPECT_EQ(seen, "");
    EXPECT_EQ(map.GetCount(), 1) << "operator[] inserts an empty value";

    map["Apple"] = "яблоко";
    map["apple"] = "другое";
    map.SetAt("Apple", "яблоко, яблоня");
    CString value = "untouched";
    // Keys differ by case, and a failed Lookup leaves the caller's value as it was.
    EXPECT_FALSE(map.Lookup("APPLE", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(map.Lookup("Apple", value));
    EXPECT_EQ(value, "яблоко, яблоня");
    // The three are "absent", "Apple" and "apple"; the second "Apple" replaced a value and added
    // no key.
    EXPECT_EQ(map.GetCount(), 3);

    EXPECT_TRUE(map.RemoveKey("absent"));
    EXPECT_FALSE(map.RemoveKey("absent"));
    EXPECT_EQ(contents(map), (Model{{"Apple", "яблоко, яблоня"}, {"apple", "другое"}}));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.begin(), map.end());
}

TEST(MapStringToString, RandomOperationsMatchAModel)
{
    // The fixed seed repeats the same steps on every run, so a failure can be reproduced.
    std::mt19937 random(20261222);
    CMapStringToString map(10);
    Model model;
    for (int step = 0; step < 20000; ++step) {
        // Keys and values in both stored forms: Windows-1251 and UTF-16.
        static const char* const kScripts[] = {"k", "ключ", "日本", "naïve", ""};
        // Five prefixes with a hundred numbers make only 500 keys, so 20000 steps often overwrite,
        // remove and re-add the same ones.
        const std::string key = kScripts[random() % 5] + std::to_string(random() % 100);
        std::string value;
        // Up to eleven pieces are joined, so a value may mix scripts, and with n at 0 it is empty.
        for (std::uint32_t n = random() % 12; n > 0; --n)
            value += kScripts[random() % 5];
        switch (random() % 6) {
        case 0:
        case 1: map.SetAt(key, value); model[key] = value; break;
        case 2: map[key] = value; model[key] = value; break;
        // Both maps drop the key here, and the result must say whether it was there.
        case 3: EXPECT_EQ(map.RemoveKey(key), model.erase(key) == 1); break;
        case 4: {
            CString found;
            const bool present = model.count(key) == 1;
            ASSERT_EQ(bool(map.Lookup(key, found)), present);
            if (present) {
                ASSERT_EQ(found, model[key]);
            }
            break;
        }
        case 5:
            // One step in 3000 clears both maps, about seven times in the run; the other steps of
            // this case do nothing.
            if (random() % 500 == 0) {
                map.RemoveAll();
                model.clear();
            }
            break;
        }
    }
    EXPECT_EQ(contents(map), model);
    Model viaRange;
    std::vector<CString> iterated;
    for (auto [key, value] : map) {
        viaRange.emplace(key, value);
        iterated.push_back(key);
    }
    EXPECT_EQ(viaRange, model);
    EXPECT_EQ(map.GetKeys(), iterated) << "the keys alone, in the same order";
    std::vector<CString> visited;
    map.ForEachKey([&](const CString& key) { visited.push_back(key); });
    EXPECT_EQ(visited, iterated) << "visited from one buffer, in the same order";

    CMapStringToString copy = map;
    EXPECT_EQ(contents(copy), model);
    CMapStringToString moved = std::move(copy);
    EXPECT_EQ(contents(moved), model);
}

// A large map's keys are decoded in parts side by side and joined: every
// form (ASCII, Windows-1251, 16-bit) in its place, in iteration order.
TEST(MapStringToString, TheKeysOfALargeMapComeInIterationOrder)
{
    CMapStringToString map(10);
    const char* forms[] = {"term", "ёлка", "日本"};
    for (int i = 0; i < 200000; ++i)
        map.SetAt(std::string(forms[i % 3]) + std::to_string(i), "");
    // i % 3 picks the same form as when the key was added, so each call hits an existing key. It
    // removes 28572 entries and leaves gaps for the iteration to skip.
    for (int i = 0; i < 200000; i += 7)
        map.RemoveKey(std::string(forms[i % 3]) + std::to_string(i));
    std::vector<CString> iterated;
    for (auto [key, value] : map)
        iterated.push_back(key);
    EXPECT_EQ(map.GetKeys(), TextList(iterated));
}

TEST(MapStringToString, ChangeRecordKeepsTheValueBeforeTheFirstChange)
{
    CMapStringToString map(10);
    map.SetAt("kept", "1");
    map.SetAt("changed", "old");
    map.SetAt("removed", "x");
    // The three entries above were set before the record starts, so they count as the earlier
    // state and not as changes.
    map.StartChangeRecord();

    map["changed"] = "new";
    map.SetAt("changed", "newer");
    map.RemoveKey("removed");
    map["added"] = "a";
    // A key that was absent, then added and removed again, still stays in the record, with nullopt
    // for its earlier absence.
    map.SetAt("readded", "r");
    map.RemoveKey("readded");
    CString ignored;
    // Reading a key records nothing, so "kept" is missing from the changes below.
    map.Lookup("kept", ignored);

    std::map<std::string, std::optional<std::string>> changes;
    // emplace would silently drop a repeated key; the count of 5 further down would reveal one.
    for (auto& change : map.GetChanges())
        changes.emplace(change.key, change.before);
    EXPECT_EQ(changes, (std::map<std::string, std::optional<std::string>>{
                           {"changed", "old"}, {"removed", "x"}, {"added", std::nullopt}, {"readded", std::nullopt}}));

    map.RemoveAll();
    // Of the keys still in the map, "changed" and "added" are already recorded, so only "kept"
    // joins the four.
    EXPECT_EQ(map.GetChanges().size(), 5u) << "RemoveAll records the kept key too";

    // Starting with a given list replaces the old record, so the five earlier changes are gone.
    map.StartChangeRecord({{"x", std::nullopt}});
    EXPECT_EQ(map.GetChanges(), (std::vector<CMapStringToString::KeyChange>{{"x", std::nullopt}}));
    // Stopping also empties the record, and the SetAt after it leaves no trace.
    map.StopChangeRecord();
    map.SetAt("y", "1");
    EXPECT_TRUE(map.GetChanges().empty());
}

} // namespace
