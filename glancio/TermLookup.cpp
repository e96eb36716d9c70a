#include "TermLookup.h"

#include <QLocale>
#include <QString>

#include <algorithm>

#include "EnglishStemmer.h"
#include "LookupKey.h"
#include "core/ParallelWork.h"

namespace {

QString toQString(const CString& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool isAscii(const CString& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

CString folded(const CString& text)
{
    if (isAscii(text)) {
        CString out = text;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return toQString(text).toCaseFolded().toStdString();
}

// The key rule's capital, without its trimming.
CString capitalised(CString text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

bool inKeyForm(const CString& term)
{
    return term.empty() || !(term[0] >= 'a' && term[0] <= 'z');
}

bool isSurrounding(QChar c)
{
    return c.isSpace() || c.isPunct();
}

bool hasWhiteSpace(const CString& text)
{
    const QString t = toQString(text);
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isSpace(); });
}

QLocale collationLocale()
{
    // The C locale has no alphabet of its own; English stands in for it.
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

const char* LookupRuleName(LookupRule rule)
{
    switch (rule) {
    case LookupRule::exact: return "exact";
    case LookupRule::cleaned: return "cleaned";
    case LookupRule::caseFolded: return "caseFolded";
    case LookupRule::stem: return "stem";
    }
    return "";
}

TermLookup::TermLookup(const CMapStringToString& terms, const EnglishStemmer* stemmer)
    : m_terms(terms), m_stemmer(stemmer), m_collator(collationLocale())
{
    // Terms that fold alike differ in case only: the collator's case order
    // (lower before upper) decides between them.
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    Rebuild();
}

CString TermLookup::Cleaned(const CString& copied)
{
    const QString text = toQString(copied.substr(0, copied.find('\0')));
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSurrounding(text[begin]))
        ++begin;
    while (end > begin && isSurrounding(text[end - 1]))
        --end;
    const CString cleaned = MakeLookupKey(text.mid(begin, end - begin).toStdString());
    return cleaned.empty() ? MakeLookupKey(copied) : cleaned;
}

std::optional<TermMatch> TermLookup::Find(const CString& copied) const
{
    const CString key = MakeLookupKey(copied);
    if (key.empty())
        return std::nullopt;
    if (m_terms.Find(key))
        return TermMatch{key, LookupRule::exact};
    const CString cleaned = Cleaned(copied);
    if (cleaned != key && m_terms.Find(cleaned))
        return TermMatch{cleaned, LookupRule::cleaned};
    for (const CString& text : {key, cleaned})
        if (auto term = FindFolded(text))
            return TermMatch{*term, LookupRule::caseFolded};

    // A phrase has no stems.
    if (!m_stemmer || hasWhiteSpace(cleaned))
        return std::nullopt;
    const CString word = folded(cleaned);
    for (const CString& stem : m_stemmer->Stems(cleaned)) {
        // A word that is an entry of its own stays as it is.
        if (folded(stem) == word)
            return std::nullopt;
        const CString stemKey = Cleaned(stem);
        if (m_terms.Find(stemKey))
            return TermMatch{stemKey, LookupRule::stem};
        if (auto term = FindFolded(stemKey))
            return TermMatch{*term, LookupRule::stem};
    }
    return std::nullopt;
}

std::optional<CString> TermLookup::FindFolded(const CString& text) const
{
    const CString fold = folded(text);
    std::optional<CString> best;
    auto consider = [&](const CString& term) {
        if (!best || Better(term, *best))
            best = term;
    };
    if (m_terms.Find(fold))
        consider(fold);
    const CString capital = capitalised(fold);
    if (capital != fold && m_terms.Find(capital))
        consider(capital);
    if (const auto it = m_irregular.find(fold); it != m_irregular.end())
        for (const CString& term : it->second)
            consider(term);
    return best;
}

bool TermLookup::Better(const CString& a, const CString& b) const
{
    if (inKeyForm(a) != inKeyForm(b))
        return inKeyForm(a);
    if (const int order = m_collator.compare(toQString(a), toQString(b)); order != 0)
        return order < 0;
    return a < b;
}

void TermLookup::Index(FoldedIndex& index, const CString& term)
{
    // The common case, without building strings: an ASCII term is named by
    // its fold or its key form unless a capital follows its first character.
    bool plain = true; // ASCII without a capital after the first character
    for (std::size_t i = 0; i < term.size() && plain; ++i) {
        const auto c = static_cast<unsigned char>(term[i]);
        plain = c < 0x80 && (i == 0 || c < 'A' || c > 'Z');
    }
    if (plain)
        return;
    const CString fold = folded(term);
    if (term == fold || term == capitalised(fold))
        return; // FindFolded names it directly
    auto& terms = index[fold];
    if (std::find(terms.begin(), terms.end(), term) == terms.end())
        terms.push_back(term);
}

void TermLookup::Added(const CString& term)
{
    Index(m_irregular, term);
}

TermLookup::FoldedIndex TermLookup::BuildIndex(const CMapStringToString& terms)
{
    // A large map in parts on threads of their own: each part's index holds
    // its own terms, so joining them loses nothing.
    constexpr std::size_t kPart = 125000;
    constexpr std::size_t kMostParts = 8;
    const auto count = static_cast<std::size_t>(terms.GetCount());
    const auto parts = static_cast<unsigned>(std::clamp<std::size_t>((count + kPart - 1) / kPart, 1, kMostParts));
    std::vector<FoldedIndex> indexes(parts);
    parallel::forParts(count, parts, [&](std::size_t first, std::size_t last, unsigned part) {
        terms.ForEachKey(first, last, [&index = indexes[part]](const CString& term) { Index(index, term); });
    });
    FoldedIndex index = std::move(indexes.front());
    for (unsigned part = 1; part < parts; ++part)
        for (auto& [fold, irregular] : indexes[part]) {
            auto& to = index[fold];
            to.insert(to.end(), irregular.begin(), irregular.end());
        }
    return index;
}

void TermLookup::Rebuild()
{
    m_irregular = BuildIndex(m_terms);
}
