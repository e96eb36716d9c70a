/*
 * Creates documents and frames from runtime classes and drives the opening of a document from
 * start to finish. OpenDocumentFile() finds or creates the document, then its frame, fills the
 * document, and lastly updates the frame's views. AddDocument() and RemoveDocument() maintain the
 * link between template and document in both directions. Once a frame shows the document,
 * destroying that frame also disposes of the document, which decides who cleans up after a
 * failure.
 */
#include "docview/DocTemplate.h"

#include "core/MessageBox.h"
#include "docview/Document.h"
#include "docview/FrameWnd.h"
#include "docview/View.h"
#include "docview/WinApp.h"
#include "window/CommandIds.h"
#include "window/Resources.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    AfxLoadString(nIDResource, m_strDocStrings);
}

CDocTemplate::~CDocTemplate() = default;

// Returns FALSE when the field is empty. If the constructor found no string, loading is tried
// again here; the const_cast only fills this cache.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    if (m_strDocStrings.empty())
        AfxLoadString(m_nIDResource, const_cast<CString&>(m_strDocStrings));
    rString = AfxExtractSubString(m_strDocStrings, static_cast<int>(index));
    return !rString.empty();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CCmdTarget* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    // The cast yields null both for a failed creation and for an object of the wrong class, so the
    // delete below covers either case.
    auto* doc = dynamic_cast<CDocument*>(object);
    if (!doc) {
        delete object;
        return nullptr;
    }
    // The call is virtual, which is how CSingleDocTemplate comes to know its document.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    // Carries the document and view class to LoadFrame(). It lives on the stack, so nobody may
    // keep its address after that call.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CCmdTarget* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr; // the frame has deleted itself
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, docName) || title.empty())
        title = AfxFrameworkString(AFX_IDS_UNTITLED);
    pDocument->SetTitle(title);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

// Clears the document's pointer to this template, which would otherwise dangle. The document
// itself is not deleted.
CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc)
        CDocTemplate::RemoveDocument(m_pOnlyDoc);
}

// There is one slot: adding another document overwrites the pointer to the former one.
void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) { CDocTemplate::SetDefaultTitle(pDocument); }

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = nullptr;
    CFrameWnd* frame = nullptr;
    // These two flags record what this call has made, so that a failure destroys only that and
    // spares a document or frame that was there before.
    bool createdDoc = false;
    bool createdFrame = false;
    CWinApp* app = AfxGetApp();

    if (m_pOnlyDoc) {
        doc = m_pOnlyDoc;
        if (!doc->SaveModified())
            return nullptr; // the user cancelled
        // The frame is reached through the first view; a document without views gets a new frame
        // below.
        if (!doc->GetViews().empty())
            frame = doc->GetViews().front()->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc) {
            AfxMessageBox(AfxFrameworkString(AFX_IDP_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONERROR);
            return nullptr;
        }
        createdDoc = true;
    }

    if (!frame) {
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE; // a failed frame must not take the document along yet
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            AfxMessageBox(AfxFrameworkString(AFX_IDP_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONERROR);
            if (createdDoc)
                delete doc;
            return nullptr;
        }
        createdFrame = true;
    }

    if (!lpszPathName) {
        // The default title comes before OnNewDocument(), so the document can still replace it
        // there.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (createdFrame)
                frame->DestroyWindow(); // takes the document with it
            return nullptr;
        }
        doc->ClearPathName();
    } else {
        // The flag is cleared so that, after a failed load, it shows whether loading touched the
        // document. This relies on OnOpenDocument() setting it once the old content is lost. If it
        // is still clear, the former value returns, and unsaved changes still count as such.
        const BOOL wasModified = doc->IsModified();
        doc->SetModifiedFlag(FALSE);
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (createdFrame) {
                frame->DestroyWindow(); // takes the document with it
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified); // the document is untouched
            } else {
                // The document was emptied by the failed load: start a new one.
                SetDefaultTitle(doc);
                doc->ClearPathName();
                if (!doc->OnNewDocument()) {
                    frame->DestroyWindow();
                    return nullptr;
                }
                InitialUpdateFrame(frame, doc, bMakeVisible);
            }
            return nullptr;
        }
        // The path is set only after a successful load, so a failed one does not put the new name
        // on the old content.
        doc->SetPathName(lpszPathName);
    }

    // Only a frame made here can become the main window, and it never displaces an existing one.
    if (createdFrame && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    // Runs for a reused frame too, since its views must now show the new content.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
