#include "core/MapStringToString.h"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <utility>

#include "core/Archive.h"
#include "core/EntryIndex.h"
#include "core/ParallelWork.h"
#include "core/TextEncoding.h"

namespace {

// A string in its stored form: Windows-1251 bytes, or UTF-16LE bytes when
// the text does not fit Windows-1251. Every text has exactly one stored
// form, so keys compare by their stored bytes.
struct Stored {
    std::string_view bytes;
    bool wide = false;
    friend bool operator==(const Stored&, const Stored&) = default;
};

// The stored form of UTF-8 text; storage keeps the bytes Stored points to.
Stored encode(std::string_view utf8, std::string& storage)
{
    if (TextEncoding::Utf8ToCp1251(utf8, storage))
        return {storage, false};
    storage = TextEncoding::Utf8ToUtf16Le(utf8);
    return {storage, true};
}

bool isAscii(std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (std::uint8_t(bytes[i]) >= 0x80)
            return false;
    return true;
}

// Appends the UTF-8 text of a stored form.
void appendUtf8(Stored s, std::string& out)
{
    if (s.wide)
        out += TextEncoding::Utf16LeToUtf8(s.bytes);
    else if (isAscii(s.bytes))
        out += s.bytes; // the same bytes in UTF-8
    else
        TextEncoding::AppendCp1251AsUtf8(s.bytes, out);
}

CString decode(Stored s)
{
    CString out;
    appendUtf8(s, out);
    return out;
}

// A 16-bit string read from a file whose text fits Windows-1251 (or holds
// an unpaired surrogate) gets the stored form that text would have.
Stored canonical(std::string& bytes, bool wide, std::string& storage)
{
    if (!wide)
        return {bytes, false};
    return encode(TextEncoding::Utf16LeToUtf8(bytes), storage);
}

// The largest text one entry holds.
constexpr std::size_t kLongestText = 0x7FFFFFFFu;

std::uint32_t le16(const char* p)
{
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8;
}

std::uint32_t le32(const char* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Where a string form's text starts and how long it is, in bytes.
struct Form {
    std::size_t prefix;
    std::size_t length;
    bool wide;
    std::size_t size() const { return prefix + length; }
    bool canonical() const { return CArchive::StringFormSize(length, wide) == size(); }
};

// The bytes the length prefix at p takes, as far as the available bytes
// tell: more than available until all of it is there.
std::size_t prefixSize(const char* p, std::size_t available)
{
    if (available < 1 || std::uint8_t(p[0]) != 0xFF)
        return 1;
    if (available < 3)
        return 3;
    const std::uint32_t w = le16(p + 1);
    if (w == 0xFFFF)
        return 7;
    if (w != 0xFFFE)
        return 3;
    // The 16-bit form: the same three forms again, counting UTF-16 units.
    if (available < 4 || std::uint8_t(p[3]) != 0xFF)
        return 4;
    if (available < 6)
        return 6;
    return le16(p + 4) == 0xFFFF ? 10 : 6;
}

// The string form at p, whose prefix is all there.
Form formAt(const char* p)
{
    if (std::uint8_t(p[0]) != 0xFF)
        return {1, std::uint8_t(p[0]), false};
    const std::uint32_t w = le16(p + 1);
    if (w == 0xFFFF)
        return {7, le32(p + 3), false};
    if (w != 0xFFFE)
        return {3, w, false};
    if (std::uint8_t(p[3]) != 0xFF)
        return {4, std::size_t(std::uint8_t(p[3])) * 2, true};
    const std::uint32_t units = le16(p + 4);
    if (units != 0xFFFF)
        return {6, std::size_t(units) * 2, true};
    return {10, std::size_t(le32(p + 6)) * 2, true};
}

// One entry: the pair's image, exactly as the file holds it: the key's
// length prefix and bytes, the value's length prefix and bytes. Images live
// in the arena, most of them in the very bytes a load read.
struct Node {
    char* image;

    Form keyForm() const { return formAt(image); }
    Stored key() const
    {
        const Form f = keyForm();
        return {{image + f.prefix, f.length}, f.wide};
    }
    Stored value() const
    {
        const char* v = image + keyForm().size();
        const Form f = formAt(v);
        return {{v + f.prefix, f.length}, f.wide};
    }
    std::size_t size() const
    {
        const std::size_t key = keyForm().size();
        return key + formAt(image + key).size();
    }
};

// Images live one after another in large chunks, in the order they were
// made, so after a load the whole dictionary is a few runs of the file's
// own bytes that a save writes as they are. Removed and replaced entries
// leave holes that a compaction closes once they outweigh the live ones.
class Arena {
public:
    Node make(Stored key, Stored value)
    {
        if (key.bytes.size() > kLongestText || value.bytes.size() > kLongestText)
            throw std::length_error("map entry too long");
        const std::size_t size = CArchive::StringFormSize(key.bytes.size(), key.wide)
                               + CArchive::StringFormSize(value.bytes.size(), value.wide);
        Node node{allocate(size)};
        char* end = CArchive::EncodeStringForm(node.image, key.bytes, key.wide);
        CArchive::EncodeStringForm(end, value.bytes, value.wide);
        m_live += size;
        return node;
    }

    // A chunk of its own for bytes read in bulk; what of it turns into
    // images is counted by adopt.
    char* block(std::size_t size)
    {
        m_blocks.push_back(std::unique_ptr<char[]>(new char[size]));
        return m_blocks.back().get();
    }
    void adopt(std::size_t size) { m_live += size; }

    void release(std::size_t size)
    {
        m_live -= size;
        m_holes += size;
    }

    bool wantsCompaction() const { return m_holes > kFirstChunk && m_holes > m_live; }

    // Copies the images into a fresh arena, in the entries' order.
    void compact(std::vector<Node>& entries)
    {
        Arena fresh;
        fresh.m_nextChunk = std::max(kFirstChunk, std::min(m_live, kMaxChunk));
        for (Node& node : entries) {
            const std::size_t size = node.size();
            char* image = fresh.allocate(size);
            std::memcpy(image, node.image, size);
            node.image = image;
            fresh.m_live += size;
        }
        *this = std::move(fresh);
    }

    void clear()
    {
        m_chunks.clear();
        m_blocks.clear();
        m_free = 0;
        m_used = 0;
        m_live = 0;
        m_holes = 0;
        m_nextChunk = kFirstChunk;
    }

    void reserve(std::size_t bytes) { m_nextChunk = std::max(m_nextChunk, std::min(bytes, kMaxChunk)); }

private:
    static constexpr std::size_t kFirstChunk = 1024;
    static constexpr std::size_t kMaxChunk = std::size_t(1) << 20;

    char* allocate(std::size_t size)
    {
        if (m_chunks.empty() || m_free - m_used < size) {
            const std::size_t chunk = std::max(size, m_nextChunk);
            m_chunks.push_back(std::unique_ptr<char[]>(new char[chunk]));
            m_free = chunk;
            m_used = 0;
            m_nextChunk = std::min(m_nextChunk * 2, kMaxChunk);
        }
        char* p = m_chunks.back().get() + m_used;
        m_used += size;
        return p;
    }

    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<std::unique_ptr<char[]>> m_blocks; // bytes read in bulk
    std::size_t m_free = 0;   // size of the last chunk
    std::size_t m_used = 0;   // bytes used in the last chunk
    std::size_t m_live = 0;   // bytes of live images
    std::size_t m_holes = 0;  // bytes of removed and replaced images
    std::size_t m_nextChunk = kFirstChunk;
};

using Entries = std::vector<Node>;

std::uint32_t hashOf(Stored key)
{
    const std::uint32_t h = EntryIndex::Fold(absl::Hash<absl::string_view>{}(absl::string_view(key.bytes.data(), key.bytes.size())));
    return key.wide ? ~h : h;
}

// Sets of this size or more are sorted before filing; smaller ones' slots fit a cache.
constexpr std::size_t kWorthSorting = 1 << 16;

// Files every entry into the empty index on several threads. Each thread
// hashes a run of the entries into values (hash << 32 | entry) and counts
// them by the hash's top byte; then each moves its run's values into
// scratch, grouped by top byte in entry order; then each takes the values
// of a range of top bytes, sorts them by the next byte (stably, so entries
// of one hash keep their order and the first of a key stays first) and
// writes them to its own slots from one end to the other. Returns, in their
// order, the values that met an entry of the same key or whose probe would
// have left their thread's slots, for the caller to file one by one.
// values and scratch have room for every entry.
template <class Same>
std::vector<std::uint64_t> fileInShards(const Entries& entries, std::uint64_t* values, std::uint64_t* scratch,
                                        EntryIndex& index, Same same)
{
    const unsigned shards = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::size_t n = entries.size();
    // Each shard's run of the entries by top byte; then where its first of each goes in scratch.
    std::vector<std::array<std::size_t, 256>> at(shards);
    parallel::forParts(n, shards, [&](std::size_t first, std::size_t last, unsigned shard) {
        auto& count = at[shard];
        count.fill(0);
        for (std::size_t e = first; e < last; ++e) {
            const std::uint64_t v = std::uint64_t(hashOf(entries[e].key())) << 32 | e;
            values[e] = v;
            ++count[v >> 56];
        }
    });
    std::size_t start[257];
    std::size_t placed = 0;
    for (unsigned b = 0; b < 256; ++b) {
        start[b] = placed;
        for (auto& runAt : at)
            placed += std::exchange(runAt[b], placed);
    }
    start[256] = placed;
    parallel::forParts(n, shards, [&](std::size_t first, std::size_t last, unsigned shard) {
        auto& runAt = at[shard];
        for (std::size_t e = first; e < last; ++e)
            scratch[runAt[values[e] >> 56]++] = values[e];
    });

    std::vector<std::vector<std::uint64_t>> left(shards);
    std::vector<std::size_t> filed(shards, 0);
    parallel::onThreads(shards, [&](unsigned shard) {
        const unsigned firstByte = 256 * shard / shards;
        const unsigned endByte = 256 * (shard + 1) / shards;
        // The next shard's hashes start at this slot or later.
        const std::size_t end = endByte == 256 ? std::numeric_limits<std::size_t>::max()
                                               : index.HomeSlot(std::uint32_t(endByte) << 24);
        for (unsigned b = firstByte; b < endByte; ++b) {
            std::size_t next[257] = {};
            for (std::size_t i = start[b]; i < start[b + 1]; ++i)
                ++next[((scratch[i] >> 48) & 0xFF) + 1];
            next[0] = start[b];
            for (std::size_t i = 1; i < 257; ++i)
                next[i] += next[i - 1];
            for (std::size_t i = start[b]; i < start[b + 1]; ++i)
                values[next[(scratch[i] >> 48) & 0xFF]++] = scratch[i];
        }
        // Counted here, not in filed: the shards' counts share a cache line.
        std::size_t filedHere = 0;
        for (std::size_t i = start[firstByte]; i < start[endByte]; ++i) {
            const std::uint64_t v = values[i];
            const auto entry = std::uint32_t(v);
            const auto sameKey = [&](std::uint32_t other) { return same(other, entry); };
            if (index.InsertWithin(entry, std::uint32_t(v >> 32), end, sameKey) == EntryIndex::Within::filed)
                ++filedHere;
            else
                left[shard].push_back(v);
        }
        filed[shard] = filedHere;
    });
    std::size_t count = 0;
    std::vector<std::uint64_t> rest;
    for (unsigned shard = 0; shard < shards; ++shard) {
        count += filed[shard];
        rest.insert(rest.end(), left[shard].begin(), left[shard].end());
    }
    index.FiledWithin(count);
    return rest;
}

// Has the system give the pages of [p, p + bytes) now, in one go, rather
// than one fault at a time when they are first written. Advice only. The
// process's memory map stays locked meanwhile, and every mapping made by
// another thread (libraries and fonts as the window system starts) waits.
void populate(const void* p, std::size_t bytes)
{
    const std::uintptr_t from = (std::uintptr_t(p) + 4095) & ~std::uintptr_t(4095);
    const std::uintptr_t to = (std::uintptr_t(p) + bytes) & ~std::uintptr_t(4095);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// The pages of [p, p + bytes) made by writing a zero to each: one fault a
// page, but the memory map stays free for other threads. Only for memory
// that nothing else uses meanwhile and whose bytes are zero or unset.
void makePages(void* p, std::size_t bytes)
{
    auto* bytesAt = static_cast<volatile char*>(p);
    for (std::size_t i = 0; i < bytes; i += 4096)
        bytesAt[i] = 0;
}

// Makes the pages of a block on a thread of its own, front to back, ahead
// of a read that waits for each piece's pages before it reads into them: the
// pages cost about as much as the parse, and made by the reading thread they
// would come one after the other.
class PagesAhead {
public:
    PagesAhead(char* block, std::size_t bytes) : m_block(block), m_bytes(bytes), m_thread([this] { make(); }) {}
    ~PagesAhead()
    {
        m_stop = true;
        m_thread.join();
    }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    const char* Block() const { return m_block; }
    std::size_t Bytes() const { return m_bytes; }
    // Returns once the pages of the block's first bytes are made.
    void WaitFor(std::size_t bytes) const
    {
        bytes = std::min(bytes, m_bytes);
        for (std::size_t made = m_made.load(std::memory_order_acquire); made < bytes;
             made = m_made.load(std::memory_order_acquire))
            m_made.wait(made, std::memory_order_acquire);
    }

private:
    void make()
    {
        constexpr std::size_t kStep = std::size_t(1) << 19;
        for (std::size_t at = 0; at < m_bytes && !m_stop; at += kStep) {
            const std::size_t end = std::min(at + kStep, m_bytes);
            makePages(m_block + at, end - at);
            m_made.store(end, std::memory_order_release);
            m_made.notify_one();
        }
    }

    char* const m_block;
    const std::size_t m_bytes;
    std::atomic<std::size_t> m_made{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The bytes of a map's pairs, read from the archive in a few large blocks
// of the arena that become the entries' images. Bytes are read only as far
// as the pairs still to come surely reach (each takes two bytes at least),
// so the archive keeps what follows the map.
class PairBlocks {
public:
    // A large map's first block, which holds the whole file unless it is
    // larger than the largest block, is made at once so that its pages are
    // made ahead of the read: as many as the pairs take at 64 bytes each, so
    // that bytes after the map cost no memory in the common case.
    PairBlocks(CArchive& ar, Arena& arena, DWORD count, bool large) : m_ar(ar), m_arena(arena)
    {
        if (!large)
            return;
        m_blockSize = std::size_t(std::min<ULONGLONG>(ar.BytesRemaining(), kLargestBlock));
        m_block = arena.block(m_blockSize);
        m_ahead.emplace(m_block, std::size_t(std::min<ULONGLONG>(m_blockSize, ULONGLONG(count) * 64)));
    }

    // The next pair's image, reading on until both length prefixes and both
    // texts are in; extent is its size. left counts it and the pairs after it.
    char* Next(DWORD left, std::size_t& extent)
    {
        for (;;) {
            const char* p = m_block + m_at;
            const std::size_t available = m_filled - m_at;
            extent = prefixSize(p, available);
            if (extent <= available) {
                const std::size_t valueAt = formAt(p).size();
                extent = valueAt < available ? valueAt + prefixSize(p + valueAt, available - valueAt) : valueAt + 1;
                if (extent <= available)
                    extent = valueAt + formAt(p + valueAt).size();
            }
            if (extent <= available)
                break;
            readOn(extent, available, left);
        }
        char* image = m_block + m_at;
        m_at += extent;
        return image;
    }

private:
    static constexpr std::size_t kLargestBlock = std::size_t(1) << 30;

    // Reads at least the extent - available bytes the next pair still lacks.
    void readOn(std::size_t extent, std::size_t available, DWORD left)
    {
        // This pair takes extent bytes, the others two each at least.
        const ULONGLONG sure = ULONGLONG(extent) + 2 * ULONGLONG(left - 1) - available;
        const ULONGLONG more = ULONGLONG(extent) - available;
        if (more > m_ar.BytesRemaining())
            m_ar.ThrowEndOfFile();
        if (m_blockSize - m_filled < more) {
            const ULONGLONG wanted = std::max<ULONGLONG>(
                available + more, std::min<ULONGLONG>(available + m_ar.BytesRemaining(), kLargestBlock));
            if (wanted > std::numeric_limits<std::size_t>::max())
                throw std::length_error("map entry too long");
            char* next = m_arena.block(std::size_t(wanted));
            if (available)
                std::memcpy(next, m_block + m_at, available);
            m_block = next;
            m_blockSize = std::size_t(wanted);
            m_at = 0;
            m_filled = available;
        }
        const std::size_t piece = std::size_t(
            std::min<ULONGLONG>(std::min<ULONGLONG>(sure, m_blockSize - m_filled), m_ar.BytesRemaining()));
        // Pages the helper makes are waited for, the others advised.
        const std::size_t madeAhead = m_ahead && m_block == m_ahead->Block() ? m_ahead->Bytes() : 0;
        if (madeAhead)
            m_ahead->WaitFor(m_filled + piece);
        if (m_filled + piece > madeAhead)
            populate(m_block + std::max(m_filled, madeAhead), m_filled + piece - std::max(m_filled, madeAhead));
        m_ar.ReadExact(m_block + m_filled, piece);
        m_filled += piece;
    }

    CArchive& m_ar;
    Arena& m_arena;
    char* m_block = nullptr;
    std::size_t m_blockSize = 0;
    std::size_t m_filled = 0; // bytes read into the block
    std::size_t m_at = 0;     // the next pair's first byte
    std::optional<PagesAhead> m_ahead; // ends before the blocks may go
};

// Whether a 16-bit text read from a file is in the stored form its text has
// (it does not fit Windows-1251 and is valid UTF-16).
bool isStoredForm(std::string_view utf16le)
{
    std::string storage;
    const Stored stored = encode(TextEncoding::Utf16LeToUtf8(utf16le), storage);
    return stored.wide && stored.bytes == utf16le;
}

} // namespace

struct CMapStringToString::Impl {
    Arena arena;
    Entries entries;
    EntryIndex index;
    bool recording = false;
    absl::flat_hash_map<CString, std::optional<CString>> changes;

    Impl() = default;
    Impl(const Impl&) = delete;

    void clear()
    {
        index.Clear();
        entries.clear();
        arena.clear();
    }

    std::optional<std::uint32_t> find(Stored key) const
    {
        const std::uint32_t number
            = index.Find(hashOf(key), [&](std::uint32_t entry) { return entries[entry].key() == key; });
        if (number == EntryIndex::npos)
            return std::nullopt;
        return number;
    }

    // Notes key (UTF-8) as changed, with its value before (none: absent).
    void touch(std::string_view key, const Node* before)
    {
        if (!recording)
            return;
        if (changes.find(absl::string_view(key.data(), key.size())) != changes.end())
            return;
        changes.emplace(CString(key), before ? std::optional<CString>(decode(before->value())) : std::nullopt);
    }

    void touch(const Node& node) { touch(decode(node.key()), &node); }

    std::uint32_t insert(Stored key, Stored value)
    {
        if (entries.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
            throw std::length_error("map too large");
        const Node node = arena.make(key, value);
        const auto number = std::uint32_t(entries.size());
        try {
            entries.push_back(node);
            index.Insert(number, hashOf(key));
        } catch (...) {
            if (entries.size() > number)
                entries.pop_back();
            arena.release(node.size());
            throw;
        }
        return number;
    }

    // Insert or replace, in stored forms.
    void set(Stored key, Stored value)
    {
        if (auto number = find(key))
            replace(*number, value);
        else
            insert(key, value);
    }

    void replace(std::uint32_t number, Stored value)
    {
        replaceValue(number, value);
        tidy();
    }

    // Replaces the value without compacting, so images stay where they are.
    void replaceValue(std::uint32_t number, Stored value)
    {
        const Node old = entries[number];
        const Stored before = old.value();
        if (before == value)
            return;
        if (value.bytes.size() == before.bytes.size() && value.wide == before.wide) {
            // Same length and form: the prefix stays, only the bytes change
            // (the values differ, so they are not empty).
            std::memcpy(const_cast<char*>(before.bytes.data()), value.bytes.data(), value.bytes.size());
            return;
        }
        // The key's bytes, and so its hash, stay the same: the index needs no update.
        entries[number] = arena.make(old.key(), value);
        arena.release(old.size());
    }

    void remove(std::uint32_t number)
    {
        index.Erase(number, hashOf(entries[number].key()));
        const auto last = std::uint32_t(entries.size() - 1);
        arena.release(entries[number].size());
        if (number != last) {
            index.Renumber(last, number, hashOf(entries[last].key()));
            entries[number] = entries[last];
        }
        entries.pop_back();
        tidy();
    }

    void tidy()
    {
        if (arena.wantsCompaction())
            arena.compact(entries);
    }

    void copyFrom(const Impl& other)
    {
        clear();
        entries.reserve(other.entries.size());
        index.Reserve(other.entries.size());
        for (const Node& node : other.entries)
            insert(node.key(), node.value());
        recording = other.recording;
        changes = other.changes;
    }

    void loadInto(CArchive& ar, DWORD count);
    void loadFresh(CArchive& ar, DWORD count);
};

// Loads count pairs into a map that holds entries or keeps a change record:
// each through set, as an assignment would.
void CMapStringToString::Impl::loadInto(CArchive& ar, DWORD count)
{
    std::string key;
    std::string value;
    std::string keyStorage;
    std::string valueStorage;
    for (DWORD i = 0; i < count; ++i) {
        const bool keyWide = ar.ReadStringForm(key);
        const bool valueWide = ar.ReadStringForm(value);
        const Stored storedKey = canonical(key, keyWide, keyStorage);
        const Stored storedValue = canonical(value, valueWide, valueStorage);
        if (recording) {
            if (auto number = find(storedKey))
                touch(entries[*number]);
            else
                touch(decode(storedKey), nullptr);
        }
        set(storedKey, storedValue);
    }
}

// Loads count pairs into an empty map: the bytes are read in a few large
// blocks that become the images themselves, and each key goes into the
// index a few entries after its slots were asked into the cache.
void CMapStringToString::Impl::loadFresh(CArchive& ar, DWORD count)
{
    bool duplicates = false;

    // A later duplicate gives its value to the first entry of its key and is dropped.
    auto file = [&](std::uint32_t entry, std::uint32_t hash) {
        // Keys are read only where 32 bits of their hashes match.
        const std::uint32_t first
            = index.Find(hash, [&](std::uint32_t e) { return entries[e].key() == entries[entry].key(); });
        if (first == EntryIndex::npos) {
            index.Insert(entry, hash);
            return;
        }
        replaceValue(first, entries[entry].value());
        arena.release(entries[entry].size());
        entries[entry].image = nullptr;
        duplicates = true;
    };
    // Entries are filed once all are read (or as many as expected).
    const std::size_t expected = entries.capacity();
    const bool sorted = expected >= kWorthSorting;
    const std::unique_ptr<std::uint64_t[]> values(sorted ? new std::uint64_t[expected] : nullptr);
    const std::unique_ptr<std::uint64_t[]> scratch(sorted ? new std::uint64_t[expected] : nullptr);
    // For a large map the index is reserved, and the pages of the index and
    // of the filing buffers are made, on a thread of their own meanwhile:
    // their page faults cost as much as the parse. Nothing here touches them
    // until it is joined. Only as many pairs' pages are made as the bytes
    // could hold at 32 bytes a pair (32 bytes of memory each), so a count
    // that a damaged file claims costs little more memory than its size.
    std::exception_ptr helperFailed;
    std::thread helper;
    if (sorted) {
        const std::size_t surely = std::size_t(std::min<ULONGLONG>(expected, ar.BytesRemaining() / 32));
        helper = std::thread([this, expected, surely, &helperFailed, values = values.get(), scratch = scratch.get()] {
            try {
                index.Reserve(expected);
            } catch (...) {
                helperFailed = std::current_exception();
                return;
            }
            // Not the entries, which the read writes meanwhile: advice there
            // (MADV_POPULATE_WRITE) held up the window system's start more
            // than their faults cost the read.
            makePages(index.Data(), std::min(index.Bytes(), surely * 2 * sizeof(std::uint64_t)));
            makePages(values, surely * sizeof(std::uint64_t));
            makePages(scratch, surely * sizeof(std::uint64_t));
        });
    } else {
        index.Reserve(expected);
    }
    auto joinHelper = [&] {
        if (helper.joinable())
            helper.join();
        if (helperFailed)
            std::rethrow_exception(std::exchange(helperFailed, nullptr));
    };
    // Dropped duplicates leave gaps in the entries: close them, keeping the order.
    auto closeGaps = [&] {
        if (!duplicates)
            return;
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Node& n) { return !n.image; }),
                      entries.end());
        index.Clear();
        index.Reserve(entries.size());
        for (std::uint32_t e = 0; e < entries.size(); ++e)
            index.Insert(e, hashOf(entries[e].key()));
        duplicates = false;
    };

    // Files the entries read so far, none of which is filed yet.
    auto fileAll = [&] {
        joinHelper();
        // In the order of the slots they start at, so that the index is
        // written from one end to the other rather than at random; entries
        // of one hash keep their order, so the first of a key stays first.
        if (sorted && entries.size() >= kWorthSorting && entries.size() <= expected) {
            const auto same = [&](std::uint32_t a, std::uint32_t b) { return entries[a].key() == entries[b].key(); };
            for (const std::uint64_t f : fileInShards(entries, values.get(), scratch.get(), index, same))
                file(std::uint32_t(f), std::uint32_t(f >> 32));
        } else {
            for (std::uint32_t e = 0; e < entries.size(); ++e)
                file(e, hashOf(entries[e].key()));
        }
        closeGaps();
    };
    bool filingAtOnce = false;
    std::string keyStorage;
    std::string valueStorage;
    try {
        PairBlocks blocks(ar, arena, count, sorted);
        for (DWORD left = count; left > 0; --left) {
            std::size_t extent;
            char* image = blocks.Next(left, extent);
            const Form keyForm = formAt(image);
            const Form valueForm = formAt(image + keyForm.size());
            const std::string_view keyText(image + keyForm.prefix, keyForm.length);
            const std::string_view valueText(image + keyForm.size() + valueForm.prefix, valueForm.length);
            Node node{image};
            if (!keyForm.canonical() || !valueForm.canonical() || keyText.size() > kLongestText
                || valueText.size() > kLongestText || (keyForm.wide && !isStoredForm(keyText))
                || (valueForm.wide && !isStoredForm(valueText))) {
                // Not in the form this map stores: an image of its own.
                std::string keyBytes(keyText);
                std::string valueBytes(valueText);
                node = arena.make(canonical(keyBytes, keyForm.wide, keyStorage),
                                  canonical(valueBytes, valueForm.wide, valueStorage));
            } else {
                arena.adopt(extent);
            }
            if (entries.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
                throw std::length_error("map too large");
            entries.push_back(node);
            const auto entry = std::uint32_t(entries.size() - 1);
            if (filingAtOnce) {
                file(entry, hashOf(node.key()));
                if (!entries.back().image) { // a duplicate: its value went to the first
                    entries.pop_back();
                    duplicates = false;
                }
                continue;
            }
            // More pairs than the bytes promised (by 8 bytes a pair): tiny or
            // repeated ones, as in a damaged file. Those read so far are filed,
            // the rest one by one, so repeated pairs take no memory.
            if (entries.size() == expected && left > 1) {
                fileAll();
                filingAtOnce = true;
            }
        }
        if (!filingAtOnce)
            fileAll();
    } catch (...) {
        // What was read before the failure stays a whole map, as a read pair
        // by pair leaves it. Filing cannot meet the end of the file; should it
        // fail otherwise, the map is left as empty as it was found.
        try {
            joinHelper();
            index.Clear();
            index.Reserve(entries.size());
            for (std::uint32_t e = 0; e < entries.size(); ++e)
                if (entries[e].image)
                    file(e, hashOf(entries[e].key()));
            closeGaps();
        } catch (...) {
            clear();
        }
        throw;
    }
    tidy();
}

CMapStringToString::CMapStringToString(int)
    : d(std::make_unique<Impl>())
{
}

CMapStringToString::~CMapStringToString() = default;

CMapStringToString::CMapStringToString(const CMapStringToString& other)
    : d(std::make_unique<Impl>())
{
    d->copyFrom(*other.d);
}

CMapStringToString& CMapStringToString::operator=(const CMapStringToString& other)
{
    if (this != &other)
        d->copyFrom(*other.d);
    return *this;
}

CMapStringToString::CMapStringToString(CMapStringToString&& other) noexcept
    : d(std::exchange(other.d, std::make_unique<Impl>()))
{
}

CMapStringToString& CMapStringToString::operator=(CMapStringToString&& other) noexcept
{
    std::swap(d, other.d);
    return *this;
}

CMapStringToString::ValueRef CMapStringToString::operator[](std::string_view key)
{
    std::string storage;
    const Stored stored = encode(key, storage);
    if (auto number = d->find(stored))
        return ValueRef(this, *number);
    d->touch(key, nullptr);
    return ValueRef(this, d->insert(stored, {}));
}

void CMapStringToString::SetAt(std::string_view key, std::string_view value)
{
    std::string keyStorage;
    std::string valueStorage;
    const Stored storedKey = encode(key, keyStorage);
    const Stored storedValue = encode(value, valueStorage);
    if (auto number = d->find(storedKey)) {
        d->touch(key, &d->entries[*number]);
        d->replace(*number, storedValue);
        return;
    }
    d->touch(key, nullptr);
    d->insert(storedKey, storedValue);
}

void CMapStringToString::AssignAt(std::size_t index, std::string_view value)
{
    if (d->recording)
        d->touch(d->entries[index]);
    std::string storage;
    d->replace(std::uint32_t(index), encode(value, storage));
}

BOOL CMapStringToString::Lookup(std::string_view key, CString& value) const
{
    std::string storage;
    auto number = d->find(encode(key, storage));
    if (!number)
        return FALSE;
    value = decode(d->entries[*number].value());
    return TRUE;
}

std::optional<CString> CMapStringToString::Find(std::string_view key) const
{
    std::string storage;
    auto number = d->find(encode(key, storage));
    if (!number)
        return std::nullopt;
    return decode(d->entries[*number].value());
}

BOOL CMapStringToString::RemoveKey(std::string_view key)
{
    std::string storage;
    auto number = d->find(encode(key, storage));
    if (!number)
        return FALSE;
    d->touch(key, &d->entries[*number]);
    d->remove(*number);
    return TRUE;
}

void CMapStringToString::RemoveAll()
{
    if (d->recording)
        for (const Node& node : d->entries)
            d->touch(node);
    d->clear();
}

int CMapStringToString::GetCount() const
{
    return int(d->entries.size());
}

void CMapStringToString::InitHashTable(UINT count)
{
    d->entries.reserve(count);
    d->index.Reserve(count);
}

POSITION CMapStringToString::GetStartPosition() const
{
    return d->entries.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

void CMapStringToString::GetNextAssoc(POSITION& pos, CString& key, CString& value) const
{
    const std::size_t index = reinterpret_cast<std::uintptr_t>(pos) - 1;
    const Node& node = d->entries.at(index);
    key = decode(node.key());
    value = decode(node.value());
    pos = index + 1 < d->entries.size() ? reinterpret_cast<POSITION>(std::uintptr_t(index + 2)) : nullptr;
}

void CMapStringToString::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(d->entries.size());
        // Images made one after another form runs of the file's bytes,
        // written as they are: large runs pass every buffer by.
        const char* run = nullptr;
        std::size_t length = 0;
        for (const Node& node : d->entries) {
            const std::size_t size = node.size();
            if (run && run + length == node.image) {
                length += size;
                continue;
            }
            if (run)
                ar.Write(run, length);
            run = node.image;
            length = size;
        }
        if (run)
            ar.Write(run, length);
        return;
    }

    const DWORD count = ar.ReadCount();
    // Every pair takes at least two bytes (two empty strings).
    if (ULONGLONG(count) * 2 > ar.BytesRemaining())
        ar.ThrowEndOfFile();
    // Real pairs take far more; reserving by the bytes keeps a hostile count
    // from costing more than the file's size.
    const std::size_t expected = std::size_t(std::min<ULONGLONG>(count, ar.BytesRemaining() / 8));
    if (d->entries.empty() && !d->recording) {
        d->entries.reserve(expected); // the index too, as the read goes on
        d->loadFresh(ar, count);
        return;
    }
    InitHashTable(UINT(d->entries.size() + expected));
    // The images take the file's bytes: one chunk for a small file, large
    // chunks for a large one.
    d->arena.reserve(std::size_t(std::min<ULONGLONG>(ar.BytesRemaining(), ULONGLONG(1) << 20)));
    d->loadInto(ar, count);
}

CMapStringToString::const_iterator CMapStringToString::begin() const
{
    return const_iterator(this, 0);
}

CMapStringToString::const_iterator CMapStringToString::end() const
{
    return const_iterator(this, d->entries.size());
}

std::pair<CString, CString> CMapStringToString::EntryAt(std::size_t index) const
{
    const Node& node = d->entries[index];
    return {decode(node.key()), decode(node.value())};
}

TextList CMapStringToString::GetKeys() const
{
    // A large map's keys are decoded in parts on several threads, then joined.
    const std::size_t n = d->entries.size();
    const unsigned parts = n < 65536 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<TextList> pieces(parts);
    parallel::forParts(n, parts, [&](std::size_t begin, std::size_t end, unsigned part) {
        TextList& keys = pieces[part];
        // Terms are short: room for most without growing.
        keys.reserve(end - begin, (end - begin) * 16);
        for (std::size_t i = begin; i < end; ++i) {
            appendUtf8(d->entries[i].key(), keys.bytes());
            keys.closeText();
        }
    });
    if (parts == 1)
        return std::move(pieces.front());
    std::size_t bytes = 0;
    for (const TextList& piece : pieces)
        bytes += piece.allBytes().size();
    TextList keys;
    keys.reserve(n, bytes);
    for (const TextList& piece : pieces)
        keys.append(piece);
    return keys;
}

void CMapStringToString::ForEachKey(const std::function<void(const CString& key)>& visit) const
{
    ForEachKey(0, d->entries.size(), visit);
}

void CMapStringToString::ForEachKey(std::size_t first, std::size_t last,
                                    const std::function<void(const CString& key)>& visit) const
{
    CString key;
    last = std::min(last, d->entries.size());
    // Assigned rather than cleared and appended (appendUtf8): a third slower
    // over a million keys, and this loop builds the spy's folded index.
    for (std::size_t i = first; i < last; ++i) {
        const Stored stored = d->entries[i].key();
        if (stored.wide) {
            key = TextEncoding::Utf16LeToUtf8(stored.bytes);
        } else if (isAscii(stored.bytes)) {
            key.assign(stored.bytes); // the same bytes in UTF-8
        } else {
            key.clear();
            TextEncoding::AppendCp1251AsUtf8(stored.bytes, key);
        }
        visit(key);
    }
}

CString CMapStringToString::ValueAt(std::size_t index) const
{
    return decode(d->entries[index].value());
}

void CMapStringToString::StartChangeRecord(std::vector<KeyChange> initial)
{
    d->changes.clear();
    for (KeyChange& change : initial)
        d->changes.emplace(std::move(change.key), std::move(change.before));
    d->recording = true;
}

void CMapStringToString::StopChangeRecord()
{
    d->changes.clear();
    d->recording = false;
}

std::vector<CMapStringToString::KeyChange> CMapStringToString::GetChanges() const
{
    std::vector<CMapStringToString::KeyChange> changes;
    changes.reserve(d->changes.size());
    for (const auto& [key, before] : d->changes)
        changes.push_back({key, before});
    return changes;
}
