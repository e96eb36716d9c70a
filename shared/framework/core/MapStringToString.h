#pragma once

// The string-to-string map of the framework: unique keys compared exactly
// (two keys are one only when their text is identical), no order that means anything (iteration runs in insertion order,
// a removal moving the last entry into the gap), and Serialize in the
// archive's collection form: the count, then each key and value as strings.
//
// The API speaks UTF-8. Entries are stored in the dictionary file's own
// string forms (Windows-1251 where the text fits, else UTF-16), packed one
// after another in large blocks, with a hash index of entry numbers: a save
// copies bytes, a load stores them as read, and Russian text takes one byte
// a letter. Text that is not valid UTF-8 is stored with U+FFFD in place of
// the bad bytes. Because no CString is stored, operator[] returns a small
// reference object rather than a CString&: assign to it, or read it as a
// CString.
//
// Optionally the map keeps a change record: for each key changed since the
// record started, its value before the first change (std::nullopt when the
// key was absent). Callers that merge their own changes into a newer copy of
// the data read it back; the map itself does nothing with it.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/String.h"
#include "core/TextList.h"
#include "core/Types.h"

class CArchive;

class CMapStringToString {
public:
    class ValueRef;
    class const_iterator;
    struct KeyChange {
        CString key;
        std::optional<CString> before;
        friend bool operator==(const KeyChange&, const KeyChange&) = default;
    };

    // The block size is accepted for compatibility; entries are allocated
    // one by one.
    explicit CMapStringToString(int blockSize = 10);
    ~CMapStringToString();
    CMapStringToString(const CMapStringToString& other);
    CMapStringToString& operator=(const CMapStringToString& other);
    CMapStringToString(CMapStringToString&& other) noexcept;
    CMapStringToString& operator=(CMapStringToString&& other) noexcept;

    // The value under key, inserting an empty value first when absent.
    ValueRef operator[](std::string_view key);
    // Insert or replace.
    void SetAt(std::string_view key, std::string_view value);
    // TRUE and the value when present; FALSE, value untouched, when absent.
    BOOL Lookup(std::string_view key, CString& value) const;
    // The value when present.
    std::optional<CString> Find(std::string_view key) const;
    // TRUE when the key was present (and is now removed).
    BOOL RemoveKey(std::string_view key);
    void RemoveAll();
    int GetCount() const;
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return GetCount() == 0; }
    // Makes room for count entries in all.
    void InitHashTable(UINT count);

    // Iteration: nullptr when empty; GetNextAssoc yields an entry and moves
    // on, setting pos to nullptr after the last. The map must not change
    // during an iteration.
    POSITION GetStartPosition() const;
    // The keys alone, in iteration order (no value is decoded).
    TextList GetKeys() const;
    // Calls visit with each key in iteration order, from one buffer that is
    // reused: nothing is allocated per key. The map must not change meanwhile.
    void ForEachKey(const std::function<void(const CString& key)>& visit) const;
    // The same for the entries from first up to last in iteration order (the
    // end at most), so that parts of a large map are visited on several
    // threads at once while none changes it.
    void ForEachKey(std::size_t first, std::size_t last, const std::function<void(const CString& key)>& visit) const;
    void GetNextAssoc(POSITION& pos, CString& key, CString& value) const;

    // Stores the map, or loads entries into it (adding to what it holds,
    // later duplicates replacing earlier ones). A load that meets the end of
    // the file throws CArchiveException::endOfFile; every count and length is
    // checked against the bytes that remain before anything is allocated.
    void Serialize(CArchive& ar);

    // Range-for over (key, value) pairs of CStrings.
    const_iterator begin() const;
    const_iterator end() const;

    // The change record (see above). Starting it replaces the record by
    // initial; stopping it forgets it.
    void StartChangeRecord(std::vector<KeyChange> initial = {});
    void StopChangeRecord();
    std::vector<KeyChange> GetChanges() const;

private:
    struct Impl;
    friend class ValueRef;
    friend class const_iterator;

    std::pair<CString, CString> EntryAt(std::size_t index) const;
    CString ValueAt(std::size_t index) const;
    void AssignAt(std::size_t index, std::string_view value);

    std::unique_ptr<Impl> d;
};

class CMapStringToString::ValueRef {
public:
    ValueRef& operator=(std::string_view value)
    {
        m_map->AssignAt(m_index, value);
        return *this;
    }
    ValueRef& operator=(const CString& value) { return *this = std::string_view(value); }
    ValueRef& operator=(const char* value) { return *this = std::string_view(value); }
    ValueRef& operator=(const ValueRef& other) { return *this = other.str(); }

    CString str() const { return m_map->ValueAt(m_index); }
    operator CString() const { return str(); }
    bool empty() const { return str().empty(); }
    friend bool operator==(const ValueRef& a, std::string_view b) { return a.str() == b; }

private:
    friend class CMapStringToString;
    ValueRef(CMapStringToString* map, std::size_t index) : m_map(map), m_index(index) {}
    CMapStringToString* m_map;
    std::size_t m_index;
};

class CMapStringToString::const_iterator {
public:
    using value_type = std::pair<CString, CString>;
    using difference_type = std::ptrdiff_t;

    const_iterator() = default;
    value_type operator*() const { return m_map->EntryAt(m_index); }
    const_iterator& operator++()
    {
        ++m_index;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator old = *this;
        ++m_index;
        return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_index == b.m_index; }

private:
    friend class CMapStringToString;
    const_iterator(const CMapStringToString* map, std::size_t index) : m_map(map), m_index(index) {}
    const CMapStringToString* m_map = nullptr;
    std::size_t m_index = 0;
};
