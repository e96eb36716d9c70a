#pragma once

// A short translation suggested for a word that the personal dictionary
// lacks, taken from installed English-Russian dictd dictionaries: the first
// sense of the word's article, without the headword line, the pronunciation
// and the sense number, at most kLongest characters.
//
// The dictionaries come from the setting "SuggestionDictionaries": entries
// separated by ';', each a dictionary's name in the dictd folder
// ("freedict-eng-rus") or an absolute path without the extensions. No value
// at all means every "*eng-rus*" dictionary in the folder; an empty value
// means none.
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "DictdDictionary.h"
#include "core/String.h"

class TranslationSuggester {
public:
    static inline const QString kDictdFolder = QStringLiteral("/usr/share/dictd");
    static constexpr int kLongest = 100; // the translation field's limit

    explicit TranslationSuggester(const std::optional<CString>& setting, const QString& folder = kDictdFolder);
    // The dictionaries the options key names, read without the store's warning.
    static std::unique_ptr<TranslationSuggester> FromSettings();
    ~TranslationSuggester();

    bool IsEmpty() const { return m_dictionaries.empty(); }

    // The suggestion for the first candidate that a dictionary holds, the
    // dictionaries tried in their order for each candidate.
    std::optional<CString> Suggest(const std::vector<CString>& candidates);

    // The first sense of an article; empty when it has none.
    static CString FirstSense(std::string_view article);

private:
    std::vector<std::unique_ptr<DictdDictionary>> m_dictionaries;
};
