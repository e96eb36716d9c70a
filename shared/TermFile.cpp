/*
 * Reads and writes a term map through a CArchive laid over an open CFile. LoadTermFile and
 * SaveTermFile open the file themselves; ReadTerms and WriteTerms serve callers that already hold
 * one open.
 */
#include "TermFile.h"

#include "core/Archive.h"

namespace {

constexpr int kBufferSize = 4096;

} // namespace

void ReadTerms(CFile& file, CMapStringToString& terms, TermFileZeroLength zeroLength)
{
    if (zeroLength == TermFileZeroLength::emptyDictionary && file.GetLength() == 0)
        return;
    CArchive ar(&file, CArchive::load, kBufferSize);
    terms.Serialize(ar);
    ar.Close();
}

void WriteTerms(CFile& file, CMapStringToString& terms)
{
    CArchive ar(&file, CArchive::store, kBufferSize);
    terms.Serialize(ar);
    // The archive must be closed first: that flushes its last buffered bytes into the file, which
    // would otherwise be closed without them.
    ar.Close();
    file.Close();
}

UINT TermFileSaveFlags(TermFileMissing missing)
{
    return CFile::modeWrite | CFile::modeSafeSave | (missing == TermFileMissing::create ? UINT(CFile::modeCreate) : 0u);
}

void LoadTermFile(const CString& path, CMapStringToString& terms, TermFileZeroLength zeroLength)
{
    // Cleared before the open, so a file that cannot be opened leaves the map empty, not with its
    // old terms.
    terms.RemoveAll();
    CFile file(path, CFile::modeRead | CFile::shareExclusive);
    ReadTerms(file, terms, zeroLength);
}

void SaveTermFile(const CString& path, CMapStringToString& terms, TermFileMissing missing)
{
    CFile file(path, TermFileSaveFlags(missing));
    WriteTerms(file, terms);
}
