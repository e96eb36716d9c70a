#include "core/EntryIndex.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

void EntryIndex::Insert(std::uint32_t entry, std::uint32_t hash)
{
    if (entry >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("index too large");
    // Grows at four fifths full, to two thirds.
    if ((m_size + 1) * 5 > m_capacity * 4)
        Resize(CapacityFor(m_size + 1));
    Place({hash, entry + 1});
    ++m_size;
}

void EntryIndex::Place(Slot slot)
{
    std::size_t i = Home(slot.hash);
    while (m_slots[i].entry != 0)
        i = Next(i);
    m_slots[i] = slot;
}

std::size_t EntryIndex::SlotOf(std::uint32_t entry, std::uint32_t hash) const
{
    for (std::size_t i = Home(hash);; i = Next(i)) {
        if (m_slots[i].entry == 0)
            throw std::logic_error("entry not in the index");
        if (m_slots[i].entry == entry + 1)
            return i;
    }
}

void EntryIndex::Erase(std::uint32_t entry, std::uint32_t hash)
{
    std::size_t gap = SlotOf(entry, hash);
    // Each later slot of the run moves into the gap unless the gap lies
    // before its home (cyclically), where a probe for it would not pass.
    for (std::size_t i = Next(gap); m_slots[i].entry != 0; i = Next(i)) {
        const std::size_t home = Home(m_slots[i].hash);
        const bool stays = gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
        if (stays)
            continue;
        m_slots[gap] = m_slots[i];
        gap = i;
    }
    m_slots[gap] = {};
    --m_size;
}

void EntryIndex::Renumber(std::uint32_t from, std::uint32_t to, std::uint32_t hash)
{
    m_slots[SlotOf(from, hash)].entry = to + 1;
}

void EntryIndex::Reserve(std::size_t count)
{
    if (CapacityFor(count) > m_capacity)
        Resize(CapacityFor(count));
}

void EntryIndex::Clear()
{
    m_slots.reset();
    m_capacity = 0;
    m_size = 0;
}

void EntryIndex::Resize(std::size_t capacity)
{
    // Home() takes a slot from 32 bits of the hash times the capacity.
    if (capacity > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("index too large");
    auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (!slots)
        throw std::bad_alloc();
    const std::unique_ptr<Slot[], Free> old = std::exchange(m_slots, std::unique_ptr<Slot[], Free>(slots));
    const std::size_t oldCapacity = std::exchange(m_capacity, capacity);
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (old[i].entry != 0)
            Place(old[i]);
}
