// Apart from the suggester, so that only the programs that read their
// settings link the settings store.
#include "RegistrySettings.h"
#include "TranslationSuggester.h"

namespace {
const char kSettingName[] = "SuggestionDictionaries";
} // namespace

std::unique_ptr<TranslationSuggester> TranslationSuggester::FromSettings()
{
    // No value is the usual case (the default dictionaries), not a fault to warn of.
    std::optional<CString> setting;
    if (CString value; theSettings.ReadStringQuietly(kSettingName, value))
        setting = value;
    return std::make_unique<TranslationSuggester>(setting);
}
