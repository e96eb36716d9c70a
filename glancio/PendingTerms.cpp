/*
 * Collects words that wait to be written and composes the messages about them. Add fills the list,
 * FailureNotice speaks once per run of failures, and AllWritten empties the list and lets the next
 * failure speak again. LostNotice lists whatever is left.
 */
#include "PendingTerms.h"

#include <algorithm>

#include "WordField.h"

namespace {

CString quoted(const CString& word)
{
    return "\"" + ShortenForDisplay(word) + "\"";
}

} // namespace

void PendingTerms::Add(const CString& term)
{
    // The comparison is exact, so "Word" and "word" are two entries, while the same term added
    // twice is kept once, at its first place.
    if (std::find(m_terms.begin(), m_terms.end(), term) == m_terms.end())
        m_terms.push_back(term);
}

void PendingTerms::AllWritten()
{
    m_terms.clear();
    m_told = false;
}

std::optional<CString> PendingTerms::FailureNotice(Cause cause, const CString& path, const CString& word,
                                                   const CString& detail)
{
    // Three failures in a row give one message and two empty results, even if their causes differ;
    // after AllWritten the next failure gives a message again.
    if (m_told)
        return std::nullopt;
    m_told = true;
    switch (cause) {
    case Cause::noFile:
        return quoted(word) + " was not written: no dictionary file is set (automatic opening is switched off "
                              "in the dictionary's settings).\n\nGlancio keeps the word while it runs; it is lost "
                              "when Glancio ends.";
    case Cause::fileGone:
        return quoted(word) + " was not written: the dictionary file \"" + path + "\" does not exist.\n\n"
                              "Glancio keeps the word and writes it with the next word or when it shuts down, if "
                              "the file is there again; otherwise it is lost when Glancio ends.";
    case Cause::notWritable:
        return quoted(word) + " was not written to the dictionary file \"" + path + "\"" +
               (detail.empty() ? CString(".") : ":\n" + detail) +
               "\n\nGlancio keeps the word and writes it with the next word or when it shuts down.";
    }
    // Reached only for a value outside the enumerators; m_told is set by then all the same.
    return std::nullopt;
}

std::optional<CString> PendingTerms::LostNotice() const
{
    if (m_terms.empty())
        return std::nullopt;
    CString text = m_terms.size() == 1 ? "This word was never written to the dictionary file and is lost:\n"
                                       : "These words were never written to the dictionary file and are lost:\n";
    for (const CString& term : m_terms)
        text += "\n" + quoted(term);
    return text;
}
