// Feeds arbitrary bytes to the settings file parser. Whatever it accepts must
// be written back in a form that reads as the same document and writes the
// same text again; whatever it refuses must name a line of the input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/RegistryDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegistryDocument::ParseResult parsed = RegistryDocument::parse(text);
    if (!parsed.document) {
        const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (parsed.error.line < 1 || static_cast<std::size_t>(parsed.error.line) > lines || parsed.error.reason.empty())
            std::abort();
        return 0;
    }

    RegistryDocument& doc = *parsed.document;
    const std::string written = doc.toText();
    const RegistryDocument::ParseResult again = RegistryDocument::parse(written);
    if (!again.document || !(*again.document == doc) || again.document->toText() != written)
        std::abort();
    // Unchanged, a file with its header is written back byte for byte.
    const std::string_view body = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    const bool blank = std::all_of(body.begin(), body.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    if (!blank && written != text)
        std::abort();

    // Changed, it reads back as the changed document.
    if (!doc.keys().empty()) {
        const RegistryKey& first = doc.keys().front();
        RegistryKey& key = *doc.findKey(first.path());
        const std::string_view name = first.values().empty() ? std::string_view("added") : std::string_view(first.values().front().name);
        key.setValue({CString(name), REG_BINARY, {static_cast<BYTE>(size)}});
        if (first.values().size() > 1)
            key.removeValue(first.values().back().name);
        doc.createKey("HKEY_CURRENT_USER\\Fuzz").setValue({"", REG_SZ, {'x', 0}});
        const RegistryDocument::ParseResult changed = RegistryDocument::parse(doc.toText());
        if (!changed.document || !(*changed.document == doc))
            std::abort();
    }

    std::size_t checked = 0;
    for (const RegistryKey& key : doc.keys()) {
        if (doc.findKey(key.path()) != &key)
            std::abort();
        if (checked++ < 8 && !doc.keyExists(key.path()))
            std::abort();
        for (const RegistryValue& value : key.values())
            if (key.findValue(value.name) != &value)
                std::abort();
    }
    return 0;
}
