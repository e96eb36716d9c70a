#pragma once

// A dictionary file read or written whole, remembering nothing: an exclusive
// open and a 4096-byte archive buffer around the term map's own format;
// saves are safe saves. CDictionaryFile keeps versions and merges on top of
// it, and SyncConflictCopies reads the sync engines' copies with it.
#include "core/File.h"
#include "core/MapStringToString.h"
#include "core/String.h"

// How a read treats a file of zero bytes: the editor's framework opens it
// as an empty dictionary; the spy's reader meets it like a damaged file.
enum class TermFileZeroLength { emptyDictionary, damaged };
// What a save does when the file does not exist: the editor creates it,
// the spy writes only into a file that exists.
enum class TermFileMissing { create, fail };

// An open file into an empty map.
void ReadTerms(CFile& file, CMapStringToString& terms, TermFileZeroLength zeroLength);
// The whole map into a file opened with TermFileSaveFlags, which it closes.
void WriteTerms(CFile& file, CMapStringToString& terms);
UINT TermFileSaveFlags(TermFileMissing missing);

void LoadTermFile(const CString& path, CMapStringToString& terms,
                  TermFileZeroLength zeroLength = TermFileZeroLength::emptyDictionary);
void SaveTermFile(const CString& path, CMapStringToString& terms,
                  TermFileMissing missing = TermFileMissing::create);
