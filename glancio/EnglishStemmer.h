#pragma once

// English stems of a word through Hunspell with Debian's en_US dictionary
// ("apples" -> "apple"). The dictionary takes about 100 ms to load, so it is
// loaded on a thread of its own: until it is there, and when it cannot be
// loaded at all, a word has no stems.
#include <future>
#include <memory>
#include <vector>

#include "core/String.h"

class Hunspell;

class EnglishStemmer {
public:
    static constexpr const char* kDefaultAffix = "/usr/share/hunspell/en_US.aff";
    static constexpr const char* kDefaultWords = "/usr/share/hunspell/en_US.dic";

    // Starts loading at once.
    explicit EnglishStemmer(const CString& affixPath = kDefaultAffix, const CString& wordsPath = kDefaultWords);
    ~EnglishStemmer();
    EnglishStemmer(const EnglishStemmer&) = delete;
    EnglishStemmer& operator=(const EnglishStemmer&) = delete;

    // True once loading has ended, whether or not it succeeded.
    bool IsLoaded() const;
    // The stems Hunspell gives for word, in its order; a word that Hunspell
    // keeps as an entry of its own ("running", "went") stems to itself.
    std::vector<CString> Stems(const CString& word) const;

private:
    Hunspell* Loaded() const;

    mutable std::future<std::unique_ptr<Hunspell>> m_loading;
    mutable std::unique_ptr<Hunspell> m_hunspell;
};
