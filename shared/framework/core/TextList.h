#pragma once

// Many short UTF-8 texts back to back in one buffer, with where each ends:
// a million terms without a string object each. A list box adopts the
// buffer as it is.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/String.h"

class TextList {
public:
    TextList() = default;
    TextList(std::initializer_list<std::string_view> texts)
    {
        for (std::string_view text : texts)
            push_back(text);
    }
    TextList(const std::vector<CString>& texts)
    {
        for (const CString& text : texts)
            push_back(text);
    }

    void reserve(std::size_t texts, std::size_t bytes)
    {
        m_ends.reserve(texts);
        m_bytes.reserve(bytes);
    }
    void push_back(std::string_view text)
    {
        m_bytes.append(text);
        closeText();
    }
    // Every text of other, after these.
    void append(const TextList& other)
    {
        const auto base = static_cast<std::uint32_t>(m_bytes.size());
        m_bytes += other.m_bytes;
        for (std::uint32_t end : other.m_ends)
            m_ends.push_back(base + end);
    }
    // Text appended to bytes() since the last one ends here.
    std::string& bytes() { return m_bytes; }
    void closeText() { m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size())); }

    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    std::size_t start(std::size_t i) const { return i == 0 ? 0 : m_ends[i - 1]; }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t b = start(i);
        return std::string_view(m_bytes).substr(b, m_ends[i] - b);
    }
    const std::string& allBytes() const { return m_bytes; }
    std::string takeBytes() { return std::move(m_bytes); }

    friend bool operator==(const TextList& a, const TextList& b) { return a.m_ends == b.m_ends && a.m_bytes == b.m_bytes; }

private:
    std::string m_bytes;
    std::vector<std::uint32_t> m_ends;
};
