#include "core/MapStringToString.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/Archive.h"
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

CString decode(Stored s)
{
    if (s.wide)
        return TextEncoding::Utf16LeToUtf8(s.bytes);
    CString out;
    TextEncoding::AppendCp1251AsUtf8(s.bytes, out);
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

constexpr std::uint32_t kWide = 0x80000000u;
// Larger files are read pair by pair, so that their lengths stay below kWide.
constexpr ULONGLONG kWholeLoadLimit = ULONGLONG(1) << 30;

// One entry: the two lengths (the top bit marks UTF-16) and the pair's
// image, exactly as the file holds it: the key's length prefix and bytes,
// the value's length prefix and bytes. Images live in the arena.
struct Node {
    char* image;
    std::uint32_t keyField;
    std::uint32_t valueField;

    char* bytes() const { return image; }
    std::uint32_t keyLength() const { return keyField & ~kWide; }
    std::uint32_t valueLength() const { return valueField & ~kWide; }
    bool keyWide() const { return (keyField & kWide) != 0; }
    bool valueWide() const { return (valueField & kWide) != 0; }
    std::size_t keyFormSize() const { return CArchive::StringFormSize(keyLength(), keyWide()); }
    std::size_t valueFormSize() const { return CArchive::StringFormSize(valueLength(), valueWide()); }
    Stored key() const { return {{bytes() + keyFormSize() - keyLength(), keyLength()}, keyWide()}; }
    Stored value() const
    {
        return {{bytes() + keyFormSize() + valueFormSize() - valueLength(), valueLength()}, valueWide()};
    }
    std::size_t size() const { return keyFormSize() + valueFormSize(); }
};

// Images live one after another in large chunks, in the order they were
// made, so after a load the whole dictionary is a few runs of the file's
// own bytes that a save writes as they are. Removed and replaced entries
// leave holes that a compaction closes once they outweigh the live ones.
class Arena {
public:
    Node make(Stored key, Stored value)
    {
        if (key.bytes.size() >= kWide || value.bytes.size() >= kWide)
            throw std::length_error("map entry too long");
        const std::size_t size = CArchive::StringFormSize(key.bytes.size(), key.wide)
                               + CArchive::StringFormSize(value.bytes.size(), value.wide);
        Node node;
        node.image = allocate(size);
        node.keyField = std::uint32_t(key.bytes.size()) | (key.wide ? kWide : 0);
        node.valueField = std::uint32_t(value.bytes.size()) | (value.wide ? kWide : 0);
        char* end = CArchive::EncodeStringForm(node.image, key.bytes, key.wide);
        CArchive::EncodeStringForm(end, value.bytes, value.wide);
        m_live += size;
        return node;
    }

    void release(const Node& node)
    {
        m_live -= node.size();
        m_holes += node.size();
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
        m_free = 0;
        m_used = 0;
        m_live = 0;
        m_holes = 0;
        m_nextChunk = kFirstChunk;
    }

    void reserve(std::size_t bytes) { m_nextChunk = std::max(m_nextChunk, std::min(bytes, kMaxChunk)); }

    // Takes a chunk whose bytes are already written (a file's bytes read in
    // one go): images in it are claimed one by one, the rest counts as holes.
    char* adopt(std::unique_ptr<char[]> chunk, std::size_t size)
    {
        char* bytes = chunk.get();
        // The current chunk stays last, so its free room is still used.
        m_chunks.insert(m_chunks.empty() ? m_chunks.end() : m_chunks.end() - 1, std::move(chunk));
        m_holes += size;
        return bytes;
    }

    // An image in an adopted chunk, laid out as make() would lay it out.
    Node claim(char* image, std::uint32_t keyField, std::uint32_t valueField)
    {
        const Node node{image, keyField, valueField};
        m_live += node.size();
        m_holes -= node.size();
        return node;
    }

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
    std::size_t m_free = 0;   // size of the last chunk
    std::size_t m_used = 0;   // bytes used in the last chunk
    std::size_t m_live = 0;   // bytes of live images
    std::size_t m_holes = 0;  // bytes of removed and replaced images
    std::size_t m_nextChunk = kFirstChunk;
};

using Entries = std::vector<Node>;

// The index holds entry numbers; hashing and comparing go through the
// entries, and stored forms find entries without building a node.
std::size_t hashOf(Stored key)
{
    const std::size_t h = absl::Hash<std::string_view>{}(key.bytes);
    return key.wide ? ~h : h;
}

// What the index's hashing reads: the entries, and while a load builds the
// index, the hashes of their keys made beforehand (the keys themselves lie
// far apart in memory then).
struct IndexSource {
    const Entries* entries;
    const std::vector<std::size_t>* known = nullptr;
};

struct IndexHash {
    using is_transparent = void;
    const IndexSource* source;
    std::size_t operator()(Stored key) const { return hashOf(key); }
    std::size_t operator()(std::uint32_t index) const
    {
        return source->known ? (*source->known)[index] : hashOf((*source->entries)[index].key());
    }
};

struct IndexEq {
    using is_transparent = void;
    const Entries* entries;
    Stored key(std::uint32_t index) const { return (*entries)[index].key(); }
    Stored key(Stored key) const { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const { return key(a) == key(b); }
};

// The index in shards by the keys' hashes, so that a large load builds the
// shards side by side, one thread each.
class Index {
    using Set = absl::flat_hash_set<std::uint32_t, IndexHash, IndexEq>;

public:
    static constexpr unsigned kShardBits = 4;
    static constexpr unsigned kShards = 1u << kShardBits;

    explicit Index(const Entries* entries) : m_source{entries}
    {
        m_shards.reserve(kShards);
        for (unsigned i = 0; i < kShards; ++i)
            m_shards.push_back(Shard{Set(0, IndexHash{&m_source}, IndexEq{entries})});
    }
    // The sets point at m_source.
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    static unsigned shardOf(std::size_t hash) { return unsigned(hash >> (sizeof(std::size_t) * 8 - kShardBits)); }

    std::optional<std::uint32_t> find(Stored key) const
    {
        const std::size_t hash = hashOf(key);
        const Set& set = m_shards[shardOf(hash)].set;
        auto it = set.find(key, hash);
        if (it == set.end())
            return std::nullopt;
        return *it;
    }
    // false when an entry of the same key is indexed already.
    bool insert(std::uint32_t number, Stored key) { return shard(key).insert(number).second; }
    void erase(Stored key)
    {
        Set& set = shard(key);
        set.erase(set.find(key));
    }
    void clear()
    {
        for (Shard& shard : m_shards)
            shard.set.clear();
    }
    void reserve(std::size_t count)
    {
        for (Shard& shard : m_shards)
            shard.set.reserve(count / kShards + count / (kShards * 8));
    }

    // Indexes entries [0, n) of a fresh load on several threads; false when
    // two of them have the same key (the index is then left empty).
    bool build(const Entries& entries)
    {
        const std::size_t n = entries.size();
        const unsigned threads = n < 16384 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        std::vector<std::size_t> hashes(n);
        std::vector<std::uint8_t> shardOfEntry(n);
        std::vector<std::array<std::size_t, kShards>> counts(threads);
        runOn(threads, [&](unsigned t) {
            std::array<std::size_t, kShards> count{};
            for (std::size_t i = n * t / threads, e = n * (t + 1) / threads; i < e; ++i) {
                hashes[i] = hashOf(entries[i].key());
                ++count[shardOfEntry[i] = std::uint8_t(shardOf(hashes[i]))];
            }
            counts[t] = count;
        });
        m_source.known = &hashes;
        std::vector<char> unique(kShards, 1);
        runOn(threads, [&](unsigned t) {
            for (unsigned s = t; s < kShards; s += threads) {
                std::size_t count = 0;
                for (const auto& c : counts)
                    count += c[s];
                Set& set = m_shards[s].set;
                set.reserve(count);
                bool ok = true;
                for (std::size_t i = 0; i < n && ok; ++i)
                    if (shardOfEntry[i] == s)
                        ok = set.insert(std::uint32_t(i)).second;
                unique[s] = ok;
            }
        });
        m_source.known = nullptr;
        if (std::find(unique.begin(), unique.end(), 0) != unique.end()) {
            clear();
            return false;
        }
        return true;
    }

private:
    // A cache line each: the threads of a build write to their own sets only.
    struct alignas(64) Shard {
        Set set;
    };

    Set& shard(Stored key) { return m_shards[shardOf(hashOf(key))].set; }

    template <typename Work>
    static void runOn(unsigned threads, Work work)
    {
        std::vector<std::thread> others;
        others.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t)
            others.emplace_back(work, t);
        work(0u);
        for (std::thread& t : others)
            t.join();
    }

    IndexSource m_source;
    std::vector<Shard> m_shards;
};

// A string form in memory, read by the archive's rules: the bytes of its
// length prefix and of its text, whether it is 16-bit, and whether the
// prefix is the shortest one (the form Arena::make lays out). Throws through
// ar where the bytes end first.
struct Form {
    std::size_t prefix;
    std::size_t length;
    bool wide;
    std::size_t size() const { return prefix + length; }
    bool shortest() const { return prefix == CArchive::StringFormSize(length, wide) - length; }
};

Form readForm(const CArchive& ar, const char* p, const char* end)
{
    const char* const start = p;
    auto take = [&](std::size_t n) {
        if (std::size_t(end - p) < n)
            ar.ThrowEndOfFile();
        std::size_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::size_t(std::uint8_t(p[i])) << (8 * i);
        p += n;
        return v;
    };
    std::size_t length = take(1);
    bool wide = false;
    if (length == 0xFF) {
        length = take(2);
        if (length == 0xFFFE) {
            wide = true;
            length = take(1);
            if (length == 0xFF && (length = take(2)) == 0xFFFF)
                length = take(4);
        } else if (length == 0xFFFF) {
            length = take(4);
        }
    }
    const std::size_t prefix = std::size_t(p - start);
    const std::size_t bytes = wide ? length * 2 : length;
    if (std::size_t(end - p) < bytes)
        ar.ThrowEndOfFile();
    return {prefix, bytes, wide};
}

// Whether 16-bit text is in its stored form already (it does not fit
// Windows-1251 and holds no unpaired surrogate).
bool storedAsIs(std::string_view utf16, std::string& storage)
{
    const Stored stored = encode(TextEncoding::Utf16LeToUtf8(utf16), storage);
    return stored.wide && stored.bytes == utf16;
}

} // namespace

struct CMapStringToString::Impl {
    Arena arena;
    Entries entries;
    Index index{&entries};
    bool recording = false;
    absl::flat_hash_map<CString, std::optional<CString>> changes;

    Impl() = default;
    Impl(const Impl&) = delete;

    void clear()
    {
        index.clear();
        entries.clear();
        arena.clear();
    }

    std::optional<std::uint32_t> find(Stored key) const { return index.find(key); }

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
        if (entries.size() >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("map too large");
        const Node node = arena.make(key, value);
        const auto number = std::uint32_t(entries.size());
        try {
            entries.push_back(node);
            index.insert(number, node.key());
        } catch (...) {
            if (entries.size() > number)
                entries.pop_back();
            arena.release(node);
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

    void replaceValue(std::uint32_t number, Stored value)
    {
        const Node old = entries[number];
        if (old.value() == value)
            return;
        if (value.bytes.size() == old.valueLength() && value.wide == old.valueWide()) {
            // Same length and form: the prefix stays, only the bytes change
            // (the values differ, so they are not empty).
            std::memcpy(const_cast<char*>(old.value().bytes.data()), value.bytes.data(), value.bytes.size());
            return;
        }
        // The key's bytes, and so its hash, stay the same: the index needs no update.
        entries[number] = arena.make(old.key(), value);
        arena.release(old);
    }

    void remove(std::uint32_t number)
    {
        index.erase(entries[number].key());
        const auto last = std::uint32_t(entries.size() - 1);
        arena.release(entries[number]);
        if (number != last) {
            index.erase(entries[last].key());
            entries[number] = entries[last];
            entries.pop_back();
            index.insert(number, entries[number].key());
        } else {
            entries.pop_back();
        }
        tidy();
    }

    void tidy()
    {
        if (arena.wantsCompaction())
            arena.compact(entries);
    }

    // Loads count pairs into the empty map from the rest of ar, read in one
    // go: the bytes become the arena's, each pair's image stays where the
    // file has it, and the index is made on several threads.
    void loadWhole(CArchive& ar, DWORD count)
    {
        const auto size = std::size_t(ar.BytesRemaining());
        std::unique_ptr<char[]> chunk(new char[size]);
        ar.ReadExact(chunk.get(), size);
        char* p = arena.adopt(std::move(chunk), size);
        const char* const end = p + size;
        // Real pairs take far more than 8 bytes; a hostile count costs no more than the file's size.
        entries.reserve(std::min<std::size_t>(count, size / 8));
        try {
            std::string keyStorage;
            std::string valueStorage;
            for (DWORD i = 0; i < count; ++i) {
                const Form key = readForm(ar, p, end);
                const Form value = readForm(ar, p + key.size(), end);
                const std::string_view keyBytes(p + key.prefix, key.length);
                const std::string_view valueBytes(p + key.size() + value.prefix, value.length);
                if (key.shortest() && value.shortest() && (!key.wide || storedAsIs(keyBytes, keyStorage))
                    && (!value.wide || storedAsIs(valueBytes, valueStorage))) {
                    entries.push_back(arena.claim(p, std::uint32_t(key.length) | (key.wide ? kWide : 0),
                                                  std::uint32_t(value.length) | (value.wide ? kWide : 0)));
                } else {
                    std::string keyCopy(keyBytes);
                    std::string valueCopy(valueBytes);
                    entries.push_back(arena.make(canonical(keyCopy, key.wide, keyStorage),
                                                 canonical(valueCopy, value.wide, valueStorage)));
                }
                p += key.size() + value.size();
            }
        } catch (...) {
            // What was read before the bad pair stays, as a load pair by pair leaves it.
            indexLoaded();
            tidy();
            throw;
        }
        indexLoaded();
        // Bytes after the pairs are not kept.
        tidy();
    }

    // Indexes the entries of a fresh load; where a key comes again, the
    // later pair's value replaces the earlier one's in its place.
    void indexLoaded()
    {
        if (index.build(entries))
            return;
        Entries loaded = std::move(entries);
        entries.clear();
        entries.reserve(loaded.size());
        for (const Node& node : loaded) {
            if (auto number = find(node.key())) {
                replaceValue(*number, node.value());
                arena.release(node);
                continue;
            }
            const auto number = std::uint32_t(entries.size());
            entries.push_back(node);
            index.insert(number, node.key());
        }
    }

    void copyFrom(const Impl& other)
    {
        clear();
        entries.reserve(other.entries.size());
        index.reserve(other.entries.size());
        for (const Node& node : other.entries)
            insert(node.key(), node.value());
        recording = other.recording;
        changes = other.changes;
    }
};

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
    d->index.reserve(count);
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
    // Into an empty map without a change record, a file of known length is
    // read whole (the archive's bytes after the map are read with it).
    if (d->entries.empty() && !d->recording && count > 0 && ar.BytesRemaining() <= kWholeLoadLimit) {
        d->loadWhole(ar, count);
        return;
    }
    // Real pairs take far more; reserving by the bytes keeps a hostile count
    // from costing more than the file's size.
    const std::size_t expected = std::size_t(std::min<ULONGLONG>(count, ar.BytesRemaining() / 8));
    InitHashTable(UINT(d->entries.size() + expected));
    // The images take the file's bytes: one chunk for a small file, large
    // chunks for a large one.
    d->arena.reserve(std::size_t(std::min<ULONGLONG>(ar.BytesRemaining(), ULONGLONG(1) << 20)));
    std::string key;
    std::string value;
    std::string keyStorage;
    std::string valueStorage;
    for (DWORD i = 0; i < count; ++i) {
        const bool keyWide = ar.ReadStringForm(key);
        const bool valueWide = ar.ReadStringForm(value);
        const Stored storedKey = canonical(key, keyWide, keyStorage);
        const Stored storedValue = canonical(value, valueWide, valueStorage);
        if (d->recording) {
            if (auto number = d->find(storedKey))
                d->touch(d->entries[*number]);
            else
                d->touch(decode(storedKey), nullptr);
        }
        d->set(storedKey, storedValue);
    }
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
    // Room for the UTF-8 of all keys, and for the worst case the decoder
    // asks for while it converts the longest.
    std::size_t bytes = 0;
    std::size_t longest = 0;
    for (const Node& node : d->entries) {
        const Stored stored = node.key();
        std::size_t utf8 = stored.wide ? stored.bytes.size() / 2 * 3 : stored.bytes.size();
        if (!stored.wide)
            for (unsigned char c : stored.bytes)
                utf8 += c >= 0x80 ? 2 : 0;
        bytes += utf8;
        longest = std::max(longest, stored.bytes.size());
    }
    TextList keys;
    keys.reserve(d->entries.size(), bytes + longest * 3);
    for (const Node& node : d->entries) {
        const Stored stored = node.key();
        if (stored.wide)
            keys.bytes() += TextEncoding::Utf16LeToUtf8(stored.bytes);
        else
            TextEncoding::AppendCp1251AsUtf8(stored.bytes, keys.bytes());
        keys.closeText();
    }
    return keys;
}

void CMapStringToString::ForEachKey(const std::function<void(const CString& key)>& visit) const
{
    CString key;
    for (const Node& node : d->entries) {
        const Stored stored = node.key();
        if (stored.wide) {
            key = TextEncoding::Utf16LeToUtf8(stored.bytes);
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
