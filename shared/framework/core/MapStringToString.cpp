#include "MapStringToString.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "Archive.h"

namespace {

// One entry: the two lengths, then the key's and the value's bytes.
struct Node {
    std::uint32_t keyLength;
    std::uint32_t valueLength;

    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    std::string_view key() const { return {bytes(), keyLength}; }
    std::string_view value() const { return {bytes() + keyLength, valueLength}; }

    static Node* make(std::string_view key, std::string_view value)
    {
        constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
        if (key.size() > kMax || value.size() > kMax)
            throw std::length_error("map entry too long");
        void* memory = ::operator new(sizeof(Node) + key.size() + value.size());
        Node* node = static_cast<Node*>(memory);
        node->keyLength = std::uint32_t(key.size());
        node->valueLength = std::uint32_t(value.size());
        if (!key.empty())
            std::memcpy(node->bytes(), key.data(), key.size());
        if (!value.empty())
            std::memcpy(node->bytes() + key.size(), value.data(), value.size());
        return node;
    }

    static void destroy(Node* node) { ::operator delete(node); }
};

using Entries = std::vector<Node*>;

// The index holds entry numbers; hashing and comparing go through the
// entries, and string views find entries without building a string.
struct IndexHash {
    using is_transparent = void;
    const Entries* entries;
    std::size_t operator()(std::string_view key) const { return absl::Hash<std::string_view>{}(key); }
    std::size_t operator()(std::uint32_t index) const { return (*this)((*entries)[index]->key()); }
};

struct IndexEq {
    using is_transparent = void;
    const Entries* entries;
    std::string_view key(std::uint32_t index) const { return (*entries)[index]->key(); }
    std::string_view key(std::string_view key) const { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const { return key(a) == key(b); }
};

} // namespace

struct CMapStringToString::Impl {
    Entries entries;
    absl::flat_hash_set<std::uint32_t, IndexHash, IndexEq> index{0, IndexHash{&entries}, IndexEq{&entries}};
    bool recording = false;
    absl::flat_hash_map<CString, std::optional<CString>> changes;

    Impl() = default;
    Impl(const Impl&) = delete;
    ~Impl() { clear(); }

    void clear()
    {
        index.clear();
        for (Node* node : entries)
            Node::destroy(node);
        entries.clear();
    }

    std::optional<std::uint32_t> find(std::string_view key) const
    {
        auto it = index.find(key);
        if (it == index.end())
            return std::nullopt;
        return *it;
    }

    void touch(std::string_view key, std::optional<std::string_view> before)
    {
        if (!recording)
            return;
        if (changes.find(absl::string_view(key.data(), key.size())) != changes.end())
            return;
        changes.emplace(CString(key), before ? std::optional<CString>(CString(*before)) : std::nullopt);
    }

    std::uint32_t insert(std::string_view key, std::string_view value)
    {
        if (entries.size() >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("map too large");
        entries.reserve(entries.size() + 1);
        Node* node = Node::make(key, value);
        const auto number = std::uint32_t(entries.size());
        entries.push_back(node);
        try {
            index.insert(number);
        } catch (...) {
            entries.pop_back();
            Node::destroy(node);
            throw;
        }
        return number;
    }

    void replace(std::uint32_t number, std::string_view value)
    {
        Node* old = entries[number];
        if (old->value() == value)
            return;
        if (value.size() == old->valueLength) {
            std::memcpy(old->bytes() + old->keyLength, value.data(), value.size());
            return;
        }
        // The key's bytes, and so its hash, stay the same: the index needs no update.
        entries[number] = Node::make(old->key(), value);
        Node::destroy(old);
    }

    void remove(std::uint32_t number)
    {
        index.erase(index.find(entries[number]->key()));
        const auto last = std::uint32_t(entries.size() - 1);
        if (number != last) {
            index.erase(index.find(entries[last]->key()));
            Node::destroy(entries[number]);
            entries[number] = entries[last];
            entries.pop_back();
            index.insert(number);
        } else {
            Node::destroy(entries[number]);
            entries.pop_back();
        }
    }

    void copyFrom(const Impl& other)
    {
        clear();
        entries.reserve(other.entries.size());
        index.reserve(other.entries.size());
        for (const Node* node : other.entries)
            insert(node->key(), node->value());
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
    if (auto number = d->find(key))
        return ValueRef(this, *number);
    d->touch(key, std::nullopt);
    return ValueRef(this, d->insert(key, {}));
}

void CMapStringToString::SetAt(std::string_view key, std::string_view value)
{
    if (auto number = d->find(key)) {
        d->touch(key, d->entries[*number]->value());
        d->replace(*number, value);
        return;
    }
    d->touch(key, std::nullopt);
    d->insert(key, value);
}

void CMapStringToString::AssignAt(std::size_t index, std::string_view value)
{
    const Node* node = d->entries[index];
    d->touch(node->key(), node->value());
    d->replace(std::uint32_t(index), value);
}

BOOL CMapStringToString::Lookup(std::string_view key, CString& value) const
{
    auto number = d->find(key);
    if (!number)
        return FALSE;
    value.assign(d->entries[*number]->value());
    return TRUE;
}

std::optional<std::string_view> CMapStringToString::Find(std::string_view key) const
{
    auto number = d->find(key);
    if (!number)
        return std::nullopt;
    return d->entries[*number]->value();
}

BOOL CMapStringToString::RemoveKey(std::string_view key)
{
    auto number = d->find(key);
    if (!number)
        return FALSE;
    d->touch(key, d->entries[*number]->value());
    d->remove(*number);
    return TRUE;
}

void CMapStringToString::RemoveAll()
{
    if (d->recording)
        for (const Node* node : d->entries)
            d->touch(node->key(), node->value());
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
    const Node* node = d->entries.at(index);
    key.assign(node->key());
    value.assign(node->value());
    pos = index + 1 < d->entries.size() ? reinterpret_cast<POSITION>(std::uintptr_t(index + 2)) : nullptr;
}

void CMapStringToString::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(d->entries.size());
        for (const Node* node : d->entries) {
            ar.WriteString(node->key());
            ar.WriteString(node->value());
        }
        return;
    }

    const DWORD count = ar.ReadCount();
    // Every pair takes at least two bytes (two empty strings).
    if (ULONGLONG(count) * 2 > ar.BytesRemaining())
        ar.ThrowEndOfFile();
    // Real pairs take far more; reserving by the bytes keeps a hostile count
    // from costing more than the file's size.
    const std::size_t expected = std::size_t(std::min<ULONGLONG>(count, ar.BytesRemaining() / 8));
    InitHashTable(UINT(d->entries.size() + expected));
    CString key;
    CString value;
    for (DWORD i = 0; i < count; ++i) {
        ar.ReadString(key);
        ar.ReadString(value);
        SetAt(key, value);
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

std::pair<std::string_view, std::string_view> CMapStringToString::EntryAt(std::size_t index) const
{
    const Node* node = d->entries[index];
    return {node->key(), node->value()};
}

std::size_t CMapStringToString::EntryCount() const
{
    return d->entries.size();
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

bool CMapStringToString::IsRecordingChanges() const
{
    return d->recording;
}

std::vector<CMapStringToString::KeyChange> CMapStringToString::GetChanges() const
{
    std::vector<KeyChange> changes;
    changes.reserve(d->changes.size());
    for (const auto& [key, before] : d->changes)
        changes.push_back({key, before});
    return changes;
}
