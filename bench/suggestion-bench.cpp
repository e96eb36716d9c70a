// What a suggested translation adds to the spy's popup for a word that the
// personal dictionary lacks: opening the installed eng-rus dictd
// dictionaries (once, at the first such word), then for each word its
// Hunspell stems and the dictd lookups, as CGlancioDlg::SuggestTranslation
// does. The personal dictionary's size plays no part in it. Prints the first
// suggestion's time, then the median and worst over the words (target: <= 5 ms).
//
//   build/bench/suggestion-bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "EnglishStemmer.h"
#include "RegistrySettings.h"
#include "TranslationSuggester.h"

// The user's settings: "SuggestionDictionaries", when there is one.
CRegistrySettings theSettings;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<CString> suggest(TranslationSuggester& suggester, const EnglishStemmer& stemmer, const CString& word)
{
    std::vector<CString> candidates{word};
    for (CString& stem : stemmer.Stems(word))
        candidates.push_back(std::move(stem));
    return suggester.Suggest(candidates);
}

} // namespace

int main()
{
    EnglishStemmer stemmer;
    while (!stemmer.IsLoaded()) {
    }
    const std::vector<CString> words = {"Apple",  "Apples", "Water",   "Houses", "Running", "Sick",  "Zebra",
                                        "Abroad", "Cats",   "Unknownword", "Qwerty", "Books", "Ice cream", "Went"};

    const auto open = Clock::now();
    auto suggester = TranslationSuggester::FromSettings();
    const auto first = suggest(*suggester, stemmer, "Apple");
    const double firstMs = msSince(open);
    if (suggester->IsEmpty()) {
        std::printf("no eng-rus dictd dictionary installed: suggestions add nothing\n");
        return 0;
    }

    std::vector<double> ms;
    int found = 0;
    for (int round = 0; round < 50; ++round)
        for (const CString& word : words) {
            const auto start = Clock::now();
            found += suggest(*suggester, stemmer, word).has_value();
            ms.push_back(msSince(start));
        }
    std::sort(ms.begin(), ms.end());
    std::printf("first suggestion (opening the dictionaries): %.3f ms (%s)\n", firstMs, first ? first->c_str() : "none");
    std::printf("suggestion per word: median %.3f ms, worst %.3f ms over %zu lookups (%d found); target <= 5 ms\n",
                ms[ms.size() / 2], ms.back(), ms.size(), found);
    return 0;
}
