/*
 * Ties the term map to its file on disk: m_file loads, saves and merges, and m_watch calls
 * FollowFile when it has something to report. A successful open or save hands the watch the path,
 * while a new document or a failed open hands it an empty one. Views learn of changes through the
 * update hints, and the status bar is reached by casting the views' parent frames to
 * DictionaryStatus.
 */
#include "DictionaryDoc.h"

#include "DictionaryStatus.h"
#include "docview/FrameWnd.h"
#include "docview/View.h"
#include "window/CommandIds.h"

#include <QApplication>

IMPLEMENT_DYNCREATE(CDictionaryDoc, CDocument)

BEGIN_MESSAGE_MAP(CDictionaryDoc, CDocument)
END_MESSAGE_MAP()

namespace {
const char kUnreadableVersion[] = "Файл словаря изменён извне, но не читается; показан прежний словарь";

// Handed to the watch beside the FollowFile callback; false while a modal dialog of the
// application is open.
bool NoModalWindow()
{
    return QApplication::activeModalWidget() == nullptr;
}
} // namespace

CDictionaryDoc::CDictionaryDoc() : m_terms(10), m_watch([this] { FollowFile(); }, NoModalWindow) {}

void CDictionaryDoc::Serialize(CArchive& ar) { m_terms.Serialize(ar); }

void CDictionaryDoc::DeleteContents()
{
    // Sent while the terms still exist: the list reads translations out of the map and has to
    // forget them before RemoveAll.
    UpdateAllViews(nullptr, kHintTermsEmptied);
    m_terms.RemoveAll();
    CDocument::DeleteContents();
}

BOOL CDictionaryDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_terms.RemoveAll();
    m_file.Reset(m_terms);
    m_watch.Watch({});
    return TRUE;
}

BOOL CDictionaryDoc::OnOpenDocument(const CString& path)
{
    DeleteContents();
    SetModifiedFlag(TRUE); // emptied: a failed load leaves no old document
    try {
        m_file.Load(path, m_terms);
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        // Drops whatever the load put in before it threw, so a failed open ends as an empty
        // document.
        m_terms.RemoveAll();
        m_file.Reset(m_terms);
        m_watch.Watch({});
        return FALSE;
    }
    // Terms from a sync engine's conflict copies are unsaved changes of ours.
    SetModifiedFlag(m_file.ConflictCopiesPending());
    m_watch.Watch(path);
    return TRUE;
}

BOOL CDictionaryDoc::OnSaveDocument(const CString& path)
{
    bool merged = false;
    try {
        merged = m_file.Save(path, m_terms);
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        // The modified flag and the watched path stay as they were, so the changes still count as
        // unsaved.
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    // After a save under another name this path differs from the one watched so far.
    m_watch.Watch(path);
    if (merged) {
        // Words the spy wrote meanwhile are now in the document: show them.
        UpdateAllViews(nullptr, kHintTermsMerged);
        ShowTermCount();
    }
    return TRUE;
}

void CDictionaryDoc::FollowFile()
{
    switch (m_file.Follow(m_terms)) {
    case CDictionaryFile::Followed::taken:
        // The modified flag stays: own changes are still unsaved, or none;
        // a conflict copy's terms are new unsaved changes.
        if (m_file.ConflictCopiesPending())
            SetModifiedFlag(TRUE);
        UpdateAllViews(nullptr, kHintTermsFollowed);
        ShowTermCount();
        break;
    case CDictionaryFile::Followed::refused:
        SayInStatusBar(kUnreadableVersion);
        break;
    case CDictionaryFile::Followed::busy:
        // Nothing was taken in this time, so the watch is asked for another try.
        m_watch.Retry();
        break;
    case CDictionaryFile::Followed::unchanged:
        break;
    }
}

void CDictionaryDoc::ShowTermCount()
{
    for (CView* v : GetViews())
        if (auto* status = dynamic_cast<DictionaryStatus*>(v->GetParentFrame()))
            status->UpdateTermCount();
}

void CDictionaryDoc::SayInStatusBar(const CString& text)
{
    for (CView* v : GetViews())
        if (auto* status = dynamic_cast<DictionaryStatus*>(v->GetParentFrame()))
            status->SayInStatusBar(text);
}
