/*
 * Turns REGEDIT4 text into keys and values and back again. Parsing also keeps the source as a row
 * of chunks, one for each key line, value, blank or comment line. On writing, the chunks of
 * unchanged values are repeated as they stood and only the differences are written anew, so
 * comments, order and spelling survive an edit; a document without chunks is written from its keys
 * alone. Keys and values are found through indexes that map folded names to positions, so whatever
 * adds or removes an entry must keep index and list in step.
 */
#include "core/RegistryDocument.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::array<std::string_view, 5> kRoots = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is dropped at the end only, so lines ending in CR LF read like those ending in
// LF.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The prefix must be given in lower case, because only s is lowered before the comparison.
bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && asciiLower(s.substr(0, prefix.size())) == prefix;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to maxDigits hex digits, the whole of s.
std::optional<DWORD> parseHex(std::string_view s, std::size_t maxDigits)
{
    // The limit on digits also keeps the result within a DWORD, which 8 digits fill; callers must
    // not ask for more. "1f" gives 1, then 1 * 16 + 15 = 31.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    DWORD v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    return v;
}

// Gives at least one segment, even for an empty path, so front() on the result is valid. A
// backslash at the end or a doubled one gives an empty segment, which isValidKeyPath refuses.
std::vector<std::string_view> splitSegments(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('\\', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

std::string foldPath(std::string_view path)
{
    std::string out;
    bool first = true;
    for (std::string_view seg : splitSegments(path)) {
        if (!first)
            out += '\\';
        first = false;
        // Folded one segment at a time, so a segment that is not valid UTF-8 does not change how
        // the others are folded.
        out += registry_names::fold(seg);
    }
    return out;
}

bool isValidUtf8(std::string_view s)
{
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    const QByteArray bytes = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
    // Decoding replaces invalid bytes with a substitute character, so the text comes back
    // unchanged from the round trip only if it was valid.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// A quoted string at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> parseQuoted(std::string_view s, std::size_t& pos, std::string& reason)
{
    std::string out;
    // Starts by stepping over the opening quote. The text "a\\b" between quotes gives a\b, and a
    // backslash before any other character is an error rather than kept.
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
                out += s[++pos];
                continue;
            }
            reason = "a backslash in a quoted text must be followed by \\ or \"";
            return std::nullopt;
        }
        out += c;
    }
    reason = "a quoted text is not closed on its line";
    return std::nullopt;
}

void appendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Plain one-line UTF-8 text ending in its one zero byte.
bool fitsStringForm(const std::vector<BYTE>& data)
{
    // Data that fails here is written as hex bytes, so nothing is lost: the bytes of "a" with one
    // zero fit, while "a" without a zero, or with two, would come back different from the quoted
    // form.
    if (data.empty() || data.back() != 0)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    return isValidUtf8(text);
}

// The line passed in is the start of the entry, name included, so its length counts towards the
// width.
void appendHex(std::string& out, std::string line, const std::vector<BYTE>& data)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string piece{digits[data[i] >> 4], digits[data[i] & 0xF]};
        if (i + 1 < data.size())
            piece += ',';
        // The first byte stays on the entry's own line however long the name is. A full
        // continuation line holds 25 bytes: 2 spaces and 25 times 3 characters make 77, and the
        // backslash follows.
        if (i > 0 && line.size() + piece.size() > 77) {
            out += line;
            out += "\\\n";
            line = "  ";
        }
        line += piece;
    }
    out += line;
}

std::string typeInHex(DWORD type)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    // The loop runs at least once, so type 0 gives "0" and not an empty text; type 16 gives "10".
    do {
        s.insert(s.begin(), digits[type & 0xF]);
        type >>= 4;
    } while (type != 0);
    return s;
}

} // namespace

// --- names ---------------------------------------------------------------

namespace registry_names {

// Makes the form in which names are compared and indexed. Text that is not valid UTF-8 gets only
// its ASCII letters lowered, since decoding it could make different bytes equal.
std::string fold(std::string_view name)
{
    if (!isValidUtf8(name))
        return asciiLower(name);
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return asciiLower(name);
    const QByteArray bytes = QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size()));
    return QString::fromUtf8(bytes).toCaseFolded().toStdString();
}

bool equal(std::string_view a, std::string_view b) { return fold(a) == fold(b); }

bool isValidKeyPath(std::string_view path)
{
    const std::vector<std::string_view> segments = splitSegments(path);
    const std::string root = asciiLower(segments.front());
    if (std::none_of(kRoots.begin(), kRoots.end(), [&](std::string_view r) { return asciiLower(r) == root; }))
        return false;
    for (std::string_view seg : segments) {
        if (seg.empty())
            return false;
        // The path is written on one line between brackets, so a line break in it could not be
        // read back.
        for (char c : seg)
            if (c == '\n' || c == '\r' || c == '\0')
                return false;
    }
    return true;
}

std::optional<CString> joinKeyPath(std::string_view root, std::string_view subkey)
{
    CString path(root);
    // An empty subkey means the root itself; a backslash added for it would leave an empty last
    // segment and make the path invalid.
    if (!subkey.empty()) {
        path += '\\';
        path += subkey;
    }
    if (!isValidKeyPath(path))
        return std::nullopt;
    return path;
}

} // namespace registry_names

// --- RegistryKey -------------------------------------------------------------

RegistryKey::RegistryKey(CString path) : m_path(std::move(path)) {}

const RegistryValue* RegistryKey::findValue(std::string_view name) const
{
    const auto it = m_index.find(registry_names::fold(name));
    return it == m_index.end() ? nullptr : &m_values[it->second];
}

void RegistryKey::setValue(RegistryValue value)
{
    // The size before the addition is the position the new value will take. An existing value
    // keeps its place and the first spelling of its name; only its type and data are replaced.
    const auto [it, inserted] = m_index.try_emplace(registry_names::fold(value.name), m_values.size());
    if (inserted) {
        m_values.push_back(std::move(value));
        return;
    }
    RegistryValue& existing = m_values[it->second];
    existing.type = value.type;
    existing.data = std::move(value.data);
}

bool RegistryKey::removeValue(std::string_view name)
{
    const auto it = m_index.find(registry_names::fold(name));
    if (it == m_index.end())
        return false;
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(it->second));
    // The values behind the removed one have moved up by one, so their positions are wrong: after
    // removing number 1 of 0 to 2, the old number 2 is number 1.
    m_index.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_index.emplace(registry_names::fold(m_values[i].name), i);
    return true;
}

// --- RegistryDocument -----------------------------------------------------

RegistryKey* RegistryDocument::findKey(std::string_view path)
{
    const auto it = m_index.find(foldPath(path));
    return it == m_index.end() ? nullptr : &m_keys[it->second];
}

const RegistryKey* RegistryDocument::findKey(std::string_view path) const
{
    // The cast is sound because the other overload changes nothing in the document.
    return const_cast<RegistryDocument*>(this)->findKey(path);
}

bool RegistryDocument::keyExists(std::string_view path) const
{
    const std::string folded = foldPath(path);
    if (m_index.count(folded))
        return true;
    // A key also exists as the parent of a stored one. The backslash keeps a key named Foo from
    // being found through a neighbour named Foobar.
    const std::string below = folded + '\\';
    return std::any_of(m_index.begin(), m_index.end(),
                       [&](const auto& entry) { return entry.first.starts_with(below); });
}

RegistryKey& RegistryDocument::createKey(std::string_view path)
{
    // Adds only the key itself; its parents get no section and are found by keyExists through
    // their child.
    const auto [it, inserted] = m_index.try_emplace(foldPath(path), m_keys.size());
    if (inserted)
        m_keys.emplace_back(CString(path));
    return m_keys[it->second];
}

RegistryDocument::ParseResult RegistryDocument::parse(std::string_view text)
{
    RegistryDocument doc;
    if (text.starts_with("\xEF\xBB\xBF")) {
        // Removed before the lines are measured, since the header is compared from the first
        // character. It is kept apart so that textOverSource can put it back.
        text.remove_prefix(3);
        doc.m_byteOrderMark = "\xEF\xBB\xBF";
    }

    std::vector<std::string_view> lines;
    std::vector<std::size_t> starts; // of each line in text
    // Text that ends in a line feed gives one more, empty line: "a\nb\n" becomes "a", "b" and "".
    // The condition allows start to equal the size for this.
    for (std::size_t start = 0; start <= text.size();) {
        starts.push_back(start);
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Lines first..last as written, with their line ends.
    auto chunk = [&](std::size_t first, std::size_t last, SourceChunk::Role role) -> SourceChunk& {
        // A chunk runs up to the start of the next line, so it includes its line end; the last one
        // runs to the end of the text.
        const std::size_t end = last + 1 < starts.size() ? starts[last + 1] : text.size();
        SourceChunk c;
        c.text = std::string(text.substr(starts[first], end - starts[first]));
        c.role = role;
        doc.m_source.push_back(std::move(c));
        return doc.m_source.back();
    };

    ParseResult result;
    auto fail = [&](std::size_t index, std::string reason) {
        // A failed parse hands out no partial document. The index counts from 0, the reported line
        // from 1.
        result.document.reset();
        result.error = {static_cast<int>(index + 1), std::move(reason)};
        return result;
    };

    std::size_t i = 0;
    while (i < lines.size() && trim(lines[i]).empty())
        ++i;
    // Blank text is an empty document, not an error. It carries no chunks, so saving it writes a
    // new header.
    if (i == lines.size()) {
        result.document = RegistryDocument();
        return result;
    }
    if (trim(lines[i]) != kHeader)
        return fail(i, "the first line must be REGEDIT4");
    chunk(0, i, SourceChunk::Role::Other);
    // The header's line end is used for every line that is later added or rewritten over this
    // source.
    if (lines[i].ends_with('\r'))
        doc.m_lineEnd = "\r\n";

    // A [key] line that repeats an earlier path leads back to the same index, so both sections
    // fill one key.
    std::optional<std::size_t> current; // index of the key values go to
    for (++i; i < lines.size(); ++i) {
        const std::string_view line = trim(lines[i]);
        if (line.empty() || line.front() == ';') {
            chunk(i, i, SourceChunk::Role::Other);
            continue;
        }

        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']')
                return fail(i, "a key line must end with ]");
            const std::string_view path = line.substr(1, line.size() - 2);
            // Tested before the path check, which would refuse the minus sign with a less fitting
            // reason.
            if (path.starts_with('-'))
                return fail(i, "a key deletion is not a setting");
            if (!registry_names::isValidKeyPath(path))
                return fail(i, "the key path must start with HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, "
                               "HKEY_LOCAL_MACHINE, HKEY_USERS or HKEY_CURRENT_CONFIG and have no empty name");
            doc.createKey(path);
            current = doc.m_index.at(foldPath(path));
            chunk(i, i, SourceChunk::Role::Key).keyPath = CString(path);
            continue;
        }

        if (!current)
            return fail(i, "a value must follow a [key] line");

        // The index i moves on over continuation lines, so the first line is remembered for the
        // chunk and for errors in the bytes.
        const std::size_t valueLine = i;
        std::string reason;
        RegistryValue value;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else if (line.front() == '"') {
            std::optional<std::string> name = parseQuoted(line, pos, reason);
            if (!name)
                return fail(i, reason);
            value.name = std::move(*name);
        } else {
            return fail(i, "expected a [key] line, a \"name\"= or @= value, or a ; comment");
        }
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos == line.size() || line[pos] != '=')
            return fail(i, "expected = after the value name");
        ++pos;
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        const std::string_view rest = line.substr(pos);

        if (rest.starts_with('"')) {
            std::size_t p = 0;
            std::optional<std::string> data = parseQuoted(rest, p, reason);
            if (!data)
                return fail(i, reason);
            if (!trim(rest.substr(p)).empty())
                return fail(i, "unexpected text after the closing quote");
            value.type = REG_SZ;
            value.data.assign(data->begin(), data->end());
            value.data.push_back(0);
        } else if (startsWithNoCase(rest, "dword:")) {
            const std::optional<DWORD> v = parseHex(rest.substr(6), 8);
            if (!v)
                return fail(i, "dword: must be followed by 1 to 8 hex digits");
            value.type = REG_DWORD;
            // The bytes are stored lowest first: dword:00000102 becomes 02 01 00 00.
            value.data = {static_cast<BYTE>(*v), static_cast<BYTE>(*v >> 8), static_cast<BYTE>(*v >> 16),
                          static_cast<BYTE>(*v >> 24)};
        } else if (startsWithNoCase(rest, "hex")) {
            std::string_view list = rest.substr(3);
            if (list.starts_with(':')) {
                value.type = REG_BINARY;
                list.remove_prefix(1);
            } else if (list.starts_with('(')) {
                // In "(2):01" the bracket closes at position 2, so one digit is read as the type
                // and 4 characters are removed, leaving "01".
                const std::size_t close = list.find("):");
                const std::optional<DWORD> type =
                    close == std::string_view::npos ? std::nullopt : parseHex(list.substr(1, close - 1), 8);
                if (!type)
                    return fail(i, "hex( must be followed by 1 to 8 hex digits and ):");
                value.type = *type;
                list.remove_prefix(close + 2);
            } else {
                return fail(i, "expected hex: or hex(type):");
            }
            // Gather the continued lines.
            std::string bytes(trim(list));
            // Each backslash is dropped and the next line joined without its indent: "01,\"
            // followed by "  02" gives "01,02".
            while (!bytes.empty() && bytes.back() == '\\') {
                bytes.pop_back();
                if (++i == lines.size())
                    return fail(i - 1, "the hex bytes are continued past the end of the file");
                bytes += trim(lines[i]);
            }
            // An empty list is a value with no data. Once there is a byte, each comma must be
            // followed by another, so "01," fails on its empty second item.
            if (!trim(bytes).empty()) {
                std::string_view items = bytes;
                for (;;) {
                    const std::size_t comma = items.find(',');
                    const std::optional<DWORD> b = parseHex(trim(items.substr(0, comma)), 2);
                    if (!b)
                        return fail(valueLine, "hex bytes must be 1 or 2 hex digits separated by commas");
                    value.data.push_back(static_cast<BYTE>(*b));
                    if (comma == std::string_view::npos)
                        break;
                    items.remove_prefix(comma + 1);
                }
            }
        } else if (rest == "-") {
            return fail(i, "a value deletion is not a setting");
        } else {
            return fail(i, "the value must be \"text\", dword:, hex: or hex(type):");
        }
        SourceChunk& source = chunk(valueLine, i, SourceChunk::Role::Value);
        source.keyPath = doc.m_keys[*current].path();
        // Copied before the value is moved away below. The chunk keeps it as it was read, which is
        // what textOverSource later compares with.
        source.value = value;
        doc.m_keys[*current].setValue(std::move(value));
    }

    result.document = std::move(doc);
    return result;
}

std::string RegistryDocument::toText() const
{
    return m_source.empty() ? freshText() : textOverSource();
}

namespace {

// One value's line (and its continuation lines), ending in a line feed.
void appendValue(std::string& out, const RegistryValue& v)
{
    std::string line;
    if (v.name.empty())
        line = "@";
    else
        appendQuoted(line, v.name);
    line += '=';
    // The quoted and dword forms are used only if parse would give back the same type and bytes. A
    // REG_DWORD that is not 4 bytes long, for example, is written as hex with its type.
    if (v.type == REG_SZ && fitsStringForm(v.data)) {
        appendQuoted(line, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        out += line;
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        const DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        static constexpr char digits[] = "0123456789abcdef";
        line += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            line += digits[(d >> shift) & 0xF];
        out += line;
    } else {
        line += v.type == REG_BINARY ? std::string("hex:") : "hex(" + typeInHex(v.type) + "):";
        appendHex(out, std::move(line), v.data);
    }
    out += '\n';
}

void appendKey(std::string& out, const RegistryKey& key)
{
    out += '[';
    out += key.path();
    out += "]\n";
    for (const RegistryValue& v : key.values())
        appendValue(out, v);
    out += '\n';
}

// Expects text with bare line feeds, as appendValue and appendKey make it; source chunks already
// have their own line ends and must not pass through here.
std::string withLineEnds(std::string text, const std::string& lineEnd)
{
    if (lineEnd == "\n")
        return text;
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

bool sameData(const RegistryValue& a, const RegistryValue& b) { return a.type == b.type && a.data == b.data; }

} // namespace

std::string RegistryDocument::freshText() const
{
    std::string out(kHeader);
    out += "\n\n";
    for (const RegistryKey& key : m_keys)
        appendKey(out, key);
    return out;
}

std::string RegistryDocument::textOverSource() const
{
    // Per key: the source's values by folded name (the last occurrence gives
    // the value, the first its place among the key's values) and the chunk
    // after which added values go.
    struct KeyInSource {
        std::unordered_map<std::string, std::size_t> firstChunkOf;
        std::unordered_map<std::string, std::size_t> lastChunkOf;
        std::size_t lastChunk = 0;
    };
    std::unordered_map<std::string, KeyInSource> inSource;
    for (std::size_t i = 0; i < m_source.size(); ++i) {
        const SourceChunk& c = m_source[i];
        if (c.role == SourceChunk::Role::Other)
            continue;
        // Sections that repeat a key share one entry, because the folded path is the same. The
        // last chunk may therefore lie in a later section than the first.
        KeyInSource& k = inSource[foldPath(c.keyPath)];
        k.lastChunk = i;
        if (c.role == SourceChunk::Role::Value) {
            const std::string name = registry_names::fold(c.value.name);
            k.firstChunkOf.try_emplace(name, i);
            k.lastChunkOf[name] = i;
        }
    }
    // A chunk belongs to one key, so two keys cannot claim the same place.
    std::unordered_map<std::size_t, const RegistryKey*> addAfter; // chunk -> key with added values
    for (const auto& [path, k] : inSource)
        addAfter[k.lastChunk] = findKey(m_source[k.lastChunk].keyPath);

    std::string out = m_byteOrderMark;
    for (std::size_t i = 0; i < m_source.size(); ++i) {
        const SourceChunk& c = m_source[i];
        if (c.role != SourceChunk::Role::Value) {
            out += c.text;
        } else if (const RegistryKey* key = findKey(c.keyPath)) {
            const KeyInSource& k = inSource[foldPath(c.keyPath)];
            const std::string name = registry_names::fold(c.value.name);
            // When a name is repeated, parse let the last one win, so that one tells whether the
            // value changed. With a=1 and then a=2, an untouched value keeps both lines; setting
            // it to 3 rewrites the first line and drops the second; removing it drops both.
            const RegistryValue& original = m_source[k.lastChunkOf.at(name)].value;
            const RegistryValue* now = key->findValue(c.value.name);
            if (now && sameData(*now, original)) {
                out += c.text;
            } else if (now && i == k.firstChunkOf.at(name)) {
                std::string line;
                appendValue(line, *now);
                out += withLineEnds(line, m_lineEnd);
            }
        }
        const auto added = addAfter.find(i);
        if (added == addAfter.end() || !added->second)
            continue;
        const KeyInSource& k = inSource[foldPath(added->second->path())];
        std::string lines;
        // Names found in the source were handled at their own chunks; the rest are new and follow
        // the key's last chunk.
        for (const RegistryValue& v : added->second->values())
            if (!k.lastChunkOf.count(registry_names::fold(v.name)))
                appendValue(lines, v);
        // The source may end without a line end, and the new line would then run on from its last
        // one.
        if (!lines.empty() && !out.ends_with('\n'))
            out += m_lineEnd;
        out += withLineEnds(lines, m_lineEnd);
    }

    // Keys without a section in the source go to the end, in the order in which they were added.
    for (const RegistryKey& key : m_keys) {
        if (inSource.count(foldPath(key.path())))
            continue;
        if (!out.ends_with('\n'))
            out += m_lineEnd;
        // Puts a blank line before the block unless there is one already; the block's own closing
        // blank line serves the next key.
        if (!out.ends_with(m_lineEnd + m_lineEnd))
            out += m_lineEnd;
        std::string block;
        appendKey(block, key);
        out += withLineEnds(block, m_lineEnd);
    }
    return out;
}
