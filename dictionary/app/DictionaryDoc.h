#pragma once

// The editor's document: the open dictionary as one term map. Opening and
// saving go through the shared dictionary file, which on Save first takes
// in the words the spy added to the file meanwhile (the document then holds
// them too and its views are refilled).
#include "DictionaryFile.h"
#include "core/MapStringToString.h"
#include "docview/Document.h"

// Update hint: the terms were merged with the file on disk.
constexpr LPARAM kHintTermsMerged = 1;

class CDictionaryDoc : public CDocument {
    DECLARE_DYNCREATE(CDictionaryDoc)
public:
    CDictionaryDoc();

    CMapStringToString m_terms;

    // CDocument
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const CString& path) override;
    BOOL OnSaveDocument(const CString& path) override;

private:
    CDictionaryFile m_file;

    DECLARE_MESSAGE_MAP()
};
