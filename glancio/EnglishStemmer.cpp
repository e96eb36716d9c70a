/*
 * Loads a Hunspell dictionary in the background and answers stem queries once it is there. The
 * constructor starts the load, and the first query after its end moves the result from m_loading
 * to m_hunspell. Earlier queries return an empty list instead of waiting.
 */
#include "EnglishStemmer.h"

#include <hunspell/hunspell.hxx>

#include <chrono>
#include <unistd.h>

EnglishStemmer::EnglishStemmer(const CString& affixPath, const CString& wordsPath)
{
    m_loading = std::async(std::launch::async, [affixPath, wordsPath]() -> std::unique_ptr<Hunspell> {
        // Hunspell reports a missing file on standard error; it is not a fault here.
        if (::access(affixPath.c_str(), R_OK) != 0 || ::access(wordsPath.c_str(), R_OK) != 0)
            return nullptr;
        return std::make_unique<Hunspell>(affixPath.c_str(), wordsPath.c_str());
    });
}

// A future from std::async waits in its destructor, so this blocks until a running load has ended.
EnglishStemmer::~EnglishStemmer() = default;

bool EnglishStemmer::IsLoaded() const
{
    return !m_loading.valid() || m_loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Hunspell* EnglishStemmer::Loaded() const
{
    // get() leaves the future invalid, so the result is taken once and IsLoaded stays true.
    if (m_loading.valid() && IsLoaded())
        m_hunspell = m_loading.get();
    return m_hunspell.get();
}

std::vector<CString> EnglishStemmer::Stems(const CString& word) const
{
    Hunspell* hunspell = Loaded();
    if (!hunspell || word.empty())
        return {};
    return hunspell->stem(word);
}
