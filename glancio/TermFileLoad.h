#pragma once

// The dictionary file read on a thread of its own from the program's first
// moments, so that the spy connects to the display and makes its popup
// meanwhile: a large dictionary does not hold up the start. The case-folded
// index of its terms is built on that thread too.
//
//   TermFileLoad load(path);                // starts reading
//   ...                                     // other start-up work
//   load.TakeInto(file, terms, lookup);     // waits; throws what CDictionaryFile::Load throws
#include <future>

#include "DictionaryFile.h"
#include "TermLookup.h"
#include "core/MapStringToString.h"
#include "core/String.h"

class TermFileLoad {
public:
    explicit TermFileLoad(const CString& path);
    // Waits for the thread when nothing took its work.
    ~TermFileLoad();
    TermFileLoad(const TermFileLoad&) = delete;
    TermFileLoad& operator=(const TermFileLoad&) = delete;

    const CString& Path() const { return m_path; }

    // Waits for the read and hands over what it read: the file as Load left
    // it, its terms, and their case-folded index to lookup (which must be
    // over terms). Once only.
    void TakeInto(CDictionaryFile& file, CMapStringToString& terms, TermLookup& lookup);

private:
    struct Loaded {
        CDictionaryFile file;
        CMapStringToString terms{10};
        TermLookup::FoldedIndex index;
    };

    CString m_path;
    std::future<Loaded> m_loading;
};
