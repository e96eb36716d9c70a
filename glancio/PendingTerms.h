#pragma once

// The words added while the spy runs that are not in the dictionary file
// yet, and what the user is told about them: a write that fails is reported
// once (until a write succeeds again), saying what becomes of the word, and
// words still unwritten when the spy ends are named then.
#include <optional>
#include <vector>

#include "core/String.h"

class PendingTerms {
public:
    // Why a word was not written.
    enum class Cause {
        noFile,      // no dictionary file is set: kept until the end, then lost
        fileGone,    // the file does not exist (any more): the spy never creates it
        notWritable, // locked, no access, a full disk: tried again with the next write
    };

    void Add(const CString& term);
    // A write of the whole dictionary succeeded.
    void AllWritten();
    bool IsEmpty() const { return m_terms.empty(); }
    const std::vector<CString>& Terms() const { return m_terms; }

    // The message for a failed write of word, or nothing when the user was
    // told already since the last good write. detail says what failed.
    std::optional<CString> FailureNotice(Cause cause, const CString& path, const CString& word,
                                         const CString& detail = {});
    // Names the words that are lost as the spy ends; nothing when none are.
    std::optional<CString> LostNotice() const;

private:
    std::vector<CString> m_terms;
    bool m_told = false;
};
