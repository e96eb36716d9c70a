#pragma once

// Finds the dictionary's term for a copied text, trying in order and stopping
// at the first hit:
//   exact       the lookup key (MakeLookupKey) as it is;
//   cleaned     the text without the punctuation, quotes and brackets around
//               it (Unicode punctuation categories), then the key rule;
//   caseFolded  the key or the cleaned text without regard to case;
//   stem        each English stem of the cleaned word (EnglishStemmer),
//               exactly, then without regard to case.
// Where several terms fold alike, a term in key form (no leading a to z)
// wins, else the first in collation order.
//
//   TermLookup lookup(terms, &stemmer);
//   if (auto match = lookup.Find(copied)) show(match->term, terms[match->term]);
//   else offer(TermLookup::Cleaned(copied));
//   terms[word] = translation; lookup.Added(word);
//
// The case-folded index holds only the terms that the folded text itself or
// its key form cannot name ("iPhone", "USA", "Яблоко"), so it stays small.
// It follows the map through Added; after any other change of the map (a
// re-read, a merge, a removal) call Rebuild.
#include <QCollator>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/MapStringToString.h"
#include "core/String.h"

class EnglishStemmer;

enum class LookupRule { exact, cleaned, caseFolded, stem };
const char* LookupRuleName(LookupRule rule);

struct TermMatch {
    CString term; // the dictionary's own key
    LookupRule rule;
    friend bool operator==(const TermMatch&, const TermMatch&) = default;
};

class TermLookup {
public:
    // Both must outlive the lookup; without a stemmer there is no stem rule.
    explicit TermLookup(const CMapStringToString& terms, const EnglishStemmer* stemmer = nullptr);

    std::optional<TermMatch> Find(const CString& copied) const;
    void SetStemmer(const EnglishStemmer* stemmer) { m_stemmer = stemmer; }

    // The copied text without surrounding white space and punctuation, with
    // the key rule applied; the plain lookup key when nothing else is left.
    // This is the form an unknown word is offered for adding in.
    static CString Cleaned(const CString& copied);

    // Folded text -> the terms in the map that fold to it and that neither
    // the folded text nor its key form names.
    using FoldedIndex = std::unordered_map<CString, std::vector<CString>>;
    // The case-folded index of terms, on any thread.
    static FoldedIndex BuildIndex(const CMapStringToString& terms);

    // term was added to the map (or its translation replaced).
    void Added(const CString& term);
    // Builds the case-folded index afresh from the map.
    void Rebuild();
    // Takes an index that BuildIndex made of the map as it is now.
    void Adopt(FoldedIndex index) { m_irregular = std::move(index); }

private:
    std::optional<CString> FindExact(const CString& key) const;
    std::optional<CString> FindFolded(const CString& text) const;
    bool Better(const CString& a, const CString& b) const;
    static void Index(FoldedIndex& index, const CString& term);

    const CMapStringToString& m_terms;
    const EnglishStemmer* m_stemmer;
    QCollator m_collator;
    FoldedIndex m_irregular;
};
