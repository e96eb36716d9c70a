#pragma once

// The settings file's content: keys (sections) holding named, typed values,
// in the registry export text form:
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\Dictionary.Document\Options]
//   "DefaultDocument"="/home/ann/words.dic"
//   "EnglishFontHeight"=dword:fffffff3
//   "Empty"=hex(1):
//   @="default value"
//
// A document parsed from text remembers that text: writing it back keeps every
// line that no change touched byte for byte (comments, blank lines, line ends,
// a byte order mark, order, the case of names); only changed values are
// written anew in their place, added values after their key's last line and
// added keys at the end, in the file's line ends.
//
// Key paths start with a root name. Key and value names compare without
// regard to case and keep the case they were first written with. Strings
// escape only \ and " (as \\ and \"); any other type, and any string that is
// not plain one-line UTF-8 ending in one zero byte, is written as
// hex(type):bytes, wrapped with a trailing backslash.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/RegistryTypes.h"
#include "core/String.h"
#include "core/Types.h"

struct RegistryValue {
    CString name; // empty for the key's default value (@)
    DWORD type = 0;
    std::vector<BYTE> data;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class RegistryKey {
public:
    explicit RegistryKey(CString path);

    const CString& path() const { return m_path; }
    const std::vector<RegistryValue>& values() const { return m_values; }

    const RegistryValue* findValue(std::string_view name) const;
    // Replaces the data and type of a value of that name (keeping its
    // name's case) or appends a new one.
    void setValue(RegistryValue value);
    bool removeValue(std::string_view name);

    friend bool operator==(const RegistryKey& a, const RegistryKey& b)
    {
        return a.m_path == b.m_path && a.m_values == b.m_values;
    }

private:
    CString m_path;
    std::vector<RegistryValue> m_values;
    std::unordered_map<std::string, std::size_t> m_index; // folded name -> position
};

struct RegistryParseError {
    int line = 0; // 1-based
    std::string reason;
};

class RegistryDocument {
public:
    struct ParseResult;

    // Text with only white space counts as an empty document.
    static ParseResult parse(std::string_view text);
    std::string toText() const;

    const std::vector<RegistryKey>& keys() const { return m_keys; }
    RegistryKey* findKey(std::string_view path);
    const RegistryKey* findKey(std::string_view path) const;
    // A key exists when its own section or a section below it exists.
    bool keyExists(std::string_view path) const;
    // The key of that path, appended when absent. The path must be valid.
    RegistryKey& createKey(std::string_view path);

    friend bool operator==(const RegistryDocument& a, const RegistryDocument& b) { return a.m_keys == b.m_keys; }

private:
    // One or more lines of the parsed text, with their line ends.
    struct SourceChunk {
        enum class Role { Other, Key, Value };
        std::string text;
        Role role = Role::Other;
        CString keyPath;     // Key, Value: the section it belongs to
        RegistryValue value; // Value: as these lines give it
    };

    std::string freshText() const;
    std::string textOverSource() const;

    std::vector<RegistryKey> m_keys;
    std::unordered_map<std::string, std::size_t> m_index; // folded path -> position
    std::vector<SourceChunk> m_source;                      // empty: not parsed, or no header
    std::string m_byteOrderMark;
    std::string m_lineEnd = "\n";
};

struct RegistryDocument::ParseResult {
    std::optional<RegistryDocument> document; // empty when the text is damaged
    RegistryParseError error;
};

namespace registry_names {

// The comparison form of a key or value name: case folded when it is valid
// UTF-8, ASCII letters folded otherwise.
std::string fold(std::string_view name);
bool equal(std::string_view a, std::string_view b);

// "ROOT\seg\seg" with a known root and no empty segment.
bool isValidKeyPath(std::string_view path);
// Joins a root name and a subkey; an empty subkey gives the root itself.
std::optional<CString> joinKeyPath(std::string_view root, std::string_view subkey);

} // namespace registry_names
