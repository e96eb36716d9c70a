/*
 * Fills, empties and saves one term map through a dictionary file object that is handed the map at
 * each call. New and failed opens empty the map and then reset the file object with it, so the two
 * start from the same state. Load and save errors arrive as exceptions, are reported to the user
 * and end as FALSE.
 */
#include "DictionaryDoc.h"

#include "MainFrame.h"
#include "docview/FrameWnd.h"
#include "docview/View.h"
#include "window/CommandIds.h"

IMPLEMENT_DYNCREATE(CDictionaryDoc, CDocument)

BEGIN_MESSAGE_MAP(CDictionaryDoc, CDocument)
END_MESSAGE_MAP()

CDictionaryDoc::CDictionaryDoc() : m_terms(10) {}

void CDictionaryDoc::Serialize(CArchive& ar) { m_terms.Serialize(ar); }

void CDictionaryDoc::DeleteContents()
{
    m_terms.RemoveAll();
    CDocument::DeleteContents();
}

BOOL CDictionaryDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_terms.RemoveAll();
    m_file.Reset(m_terms);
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
        // A load that threw midway may have left some terms behind; they go before the reset.
        m_terms.RemoveAll();
        m_file.Reset(m_terms);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDictionaryDoc::OnSaveDocument(const CString& path)
{
    bool merged = false;
    try {
        // If this throws, the modified flag is left as it was, so unsaved changes still count as
        // unsaved.
        merged = m_file.Save(path, m_terms);
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    if (merged) {
        // Words the spy wrote meanwhile are now in the document: show them.
        UpdateAllViews(nullptr, kHintTermsMerged);
        for (CView* v : GetViews())
            if (auto* frame = dynamic_cast<CMainFrame*>(v->GetParentFrame()))
                frame->UpdateTermCount();
    }
    return TRUE;
}
