#pragma once

// The "Подсказка: …" line under the form's term fields (control 1021, a flat
// push button). While the English field holds a word and the Russian field
// is empty, it shows the translation that the installed dictd dictionaries
// suggest for the word; otherwise it is hidden. It is only a hint: the
// Russian field stays empty until the user clicks the line, which the form
// answers by putting Suggestion() into the field.
#include <memory>
#include <optional>

#include "TranslationSuggester.h"
#include "core/String.h"
#include "window/Button.h"

// The line's "Подсказка: " (string/suggestion.json).
constexpr UINT IDS_SUGGESTION_PREFIX = 2020;

class CSuggestionLine : public CButton {
public:
    CSuggestionLine();
    ~CSuggestionLine() override;

    // The fields' texts changed.
    void Update(const CString& english, const CString& russian);
    // The translation shown, empty while the line is hidden.
    const CString& Suggestion() const { return m_suggestion; }

    // Replaces the dictionaries, which are otherwise read on first use from
    // the setting "SuggestionDictionaries".
    void SetSuggester(std::unique_ptr<TranslationSuggester> suggester);

    // CWnd
    void PreSubclassWindow() override;

private:
    TranslationSuggester& Suggester();

    std::unique_ptr<TranslationSuggester> m_suggester;
    CString m_word;       // the word the suggestion was looked up for
    CString m_suggestion;
};
