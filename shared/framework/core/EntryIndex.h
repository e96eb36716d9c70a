#pragma once

// A hash index of entry numbers for a table whose entries hold their own
// keys: open addressing with linear probing, each slot holding an entry's
// number and 32 bits of its key's hash. A probe reads the table's own keys
// only where those bits match, so a lookup or an insert touches one cache
// line of slots in the common case. The slot a hash starts at is taken from
// those 32 bits alone, so growing needs no key. Removal shifts the slots
// after it back (no tombstones). Reserve(count) sizes it so that count
// entries go in without growing.
//
//   index.Reserve(count);
//   index.Insert(entry, hash);                        // entry is absent
//   index.Find(hash, [&](std::uint32_t e) { return keyOf(e) == key; });
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class EntryIndex {
public:
    static constexpr std::uint32_t npos = UINT32_MAX;

    // The 32 bits an index keeps of a key's hash.
    static std::uint32_t Fold(std::uint64_t hash) { return std::uint32_t(hash ^ (hash >> 32)); }

    // The entry for which same(entry) holds among those with this hash; npos when none.
    template <class Same>
    std::uint32_t Find(std::uint32_t hash, Same same) const
    {
        if (m_capacity == 0)
            return npos;
        for (std::size_t i = Home(hash);; i = Next(i)) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                return npos;
            if (slot.hash == hash && same(slot.entry - 1))
                return slot.entry - 1;
        }
    }

    // Adds an entry that is not in the index.
    void Insert(std::uint32_t entry, std::uint32_t hash);

    // For an index filled by several threads at once, each writing only the
    // slots of its own range [Home(hash), last) for hashes in ascending
    // order: the slot a hash's probe starts at (never less for a greater hash).
    std::size_t HomeSlot(std::uint32_t hash) const { return m_capacity ? Home(hash) : 0; }
    enum class Within { filed, found, beyond };
    // Files entry unless same() holds for an entry of this hash already in
    // (found) or its probe would reach slot last (beyond); never grows and
    // reads no slot from last on. FiledWithin(count) then counts the filed.
    template <class Same>
    Within InsertWithin(std::uint32_t entry, std::uint32_t hash, std::size_t last, Same same)
    {
        const std::size_t end = last < m_capacity ? last : m_capacity;
        for (std::size_t i = Home(hash); i < end; ++i) {
            Slot& slot = m_slots[i];
            if (slot.entry == 0) {
                slot = {hash, entry + 1};
                return Within::filed;
            }
            if (slot.hash == hash && same(slot.entry - 1))
                return Within::found;
        }
        return Within::beyond;
    }
    void FiledWithin(std::size_t count) { m_size += count; }
    // Makes the slots that Find or Insert for this hash reads first come into the cache.
    void Prefetch(std::uint32_t hash) const
    {
        if (m_capacity)
            __builtin_prefetch(&m_slots[Home(hash)], 1);
    }
    // Removes entry, filed under hash.
    void Erase(std::uint32_t entry, std::uint32_t hash);
    // The entry filed under hash as from now goes by the number to.
    void Renumber(std::uint32_t from, std::uint32_t to, std::uint32_t hash);

    // Room for count entries in all.
    void Reserve(std::size_t count);
    void Clear();
    std::size_t Size() const { return m_size; }
    // The slots' memory, for a caller that has its pages made ahead of use.
    const void* Data() const { return m_slots.get(); }
    void* Data() { return m_slots.get(); }
    std::size_t Bytes() const { return m_capacity * sizeof(Slot); }

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t entry; // the entry's number + 1; 0 is an empty slot
    };

    std::size_t Home(std::uint32_t hash) const { return std::size_t((std::uint64_t(hash) * m_capacity) >> 32); }
    std::size_t Next(std::size_t i) const { return i + 1 == m_capacity ? 0 : i + 1; }
    std::size_t SlotOf(std::uint32_t entry, std::uint32_t hash) const;
    void Place(Slot slot);
    void Resize(std::size_t capacity);
    // Slots for count entries: at most two thirds full.
    static std::size_t CapacityFor(std::size_t count) { return count + count / 2 + 8; }

    // Zeroed by the system (calloc) as pages are first touched: reserving
    // for a count that a damaged file claims costs nothing until used.
    struct Free {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    std::unique_ptr<Slot[], Free> m_slots;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};
