#pragma once

// The editor's document: the open dictionary as one term map. Opening and
// saving go through the shared dictionary file, which on Save first takes
// in the words the spy added to the file meanwhile (the document then holds
// them too and its views are refilled). While the file is open it is
// followed: a version that another program or a sync engine puts there is
// taken in at once, with this document's unsaved changes on top.
#include "DictionaryFile.h"
#include "DictionaryWatch.h"
#include "core/MapStringToString.h"
#include "docview/Document.h"

// Update hint: the terms were merged with the file on disk.
constexpr LPARAM kHintTermsMerged = 1;
// Update hint: another program's version of the file was taken in, with
// this document's own changes on top.
constexpr LPARAM kHintTermsFollowed = 2;
// Update hint: the terms are about to be emptied (a new or another document).
constexpr LPARAM kHintTermsEmptied = 3;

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

    // Takes in the file's new version when someone else replaced it.
    void FollowFile();

private:
    void ShowTermCount();
    void SayInStatusBar(const CString& text);

    CDictionaryFile m_file;
    DictionaryWatch m_watch;

    DECLARE_MESSAGE_MAP()
};
