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

    const RegistryDocument& doc = *parsed.document;
    const std::string written = doc.toText();
    const RegistryDocument::ParseResult again = RegistryDocument::parse(written);
    if (!again.document || !(*again.document == doc) || again.document->toText() != written)
        std::abort();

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
