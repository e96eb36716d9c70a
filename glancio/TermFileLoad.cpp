/*
 * Reads the dictionary and builds its index in one asynchronous task, whose result or exception
 * waits in m_loading for TakeInto.
 */
#include "TermFileLoad.h"

#include <utility>

TermFileLoad::TermFileLoad(const CString& path) : m_path(path)
{
    // The path is captured by copy, so the thread uses no member of this object.
    m_loading = std::async(std::launch::async, [path] {
        Loaded loaded;
        // The spy's reader meets a file of zero bytes like a damaged file.
        loaded.file.Load(path, loaded.terms, CDictionaryFile::ZeroLength::damaged);
        loaded.index = TermLookup::BuildIndex(loaded.terms);
        return loaded;
    });
}

TermFileLoad::~TermFileLoad()
{
    if (m_loading.valid())
        m_loading.wait();
}

void TermFileLoad::TakeInto(CDictionaryFile& file, CMapStringToString& terms, TermLookup& lookup)
{
    // An exception from the read comes out here, before any of the three arguments has changed.
    // The future is spent afterwards, and the destructor has nothing to wait for.
    Loaded loaded = m_loading.get();
    file = std::move(loaded.file);
    terms = std::move(loaded.terms);
    lookup.Adopt(std::move(loaded.index));
}
