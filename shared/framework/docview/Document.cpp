/*
 * Keeps a document's path, title, modified flag and list of views in step with its file and with
 * the windows that show it. Save and Save As both end in DoSave, which settles on a name, writes
 * through OnSaveDocument and may then adopt the name with SetPathName, which also retitles the
 * frames. The document and its views hold plain pointers to each other, so AddView, RemoveView and
 * the destructor keep both sides matching. Closing runs through OnCloseDocument, started by a
 * caller or by the removal of the last view, and m_bClosing stops the second way from re-entering
 * the first.
 */
#include "docview/Document.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

#include "core/Archive.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/MessageBox.h"
#include "docview/DocTemplate.h"
#include "docview/FrameWnd.h"
#include "docview/View.h"
#include "docview/WinApp.h"
#include "window/CommandIds.h"
#include "window/Resources.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    OnCommandId(ID_FILE_SAVE, &CDocument::OnFileSave),
    OnCommandId(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    // Views still attached outlive the document here, so their back pointers are cleared to keep
    // them from dangling.
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
}

void CDocument::SetTitle(const CString& title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const CString& path, BOOL bAddToMRU)
{
    const QFileInfo info(QString::fromStdString(path));
    // With /home/u as the current folder, "data/../a.txt" is stored as "/home/u/a.txt" and the
    // title becomes "a.txt".
    m_strPathName = QDir::cleanPath(info.absoluteFilePath()).toStdString();
    SetTitle(info.fileName().toStdString());
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    std::erase(m_views, pView);
    pView->m_pDocument = nullptr;
    // Removing the last view closes an auto-delete document, which ends in delete this, so a
    // caller must not use the document after such a removal. During OnCloseDocument the flag
    // blocks this branch.
    if (m_views.empty() && m_bAutoDelete && !m_bClosing)
        OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, void* pHint)
{
    // Loops over a copy, so an OnUpdate that adds or removes views does not invalidate the
    // iteration; a view added meanwhile is not notified. A null pSender updates every view.
    for (CView* v : std::vector<CView*>(m_views))
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
}

void CDocument::UpdateFrameCounts()
{
    // Walks m_views itself, not a copy, so OnUpdateFrameTitle must not add or remove views.
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame())
            f->OnUpdateFrameTitle(TRUE);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const CString& path)
{
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        DeleteContents();
        SetModifiedFlag(TRUE); // dirty while loading
        if (file.GetLength() != 0) {
            CArchive ar(&file, CArchive::load);
            Serialize(ar);
            ar.Close();
        }
        file.Close();
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const CString& path)
{
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::modeSafeSave);
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        // The archive is closed before the file it writes to, and both closes stand inside the
        // try, so an error thrown by either counts as a failed save.
        ar.Close();
        file.Close();
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Reached only after a complete save; a failed one leaves the flag alone, so SaveModified will
    // ask again.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    const BOOL autoDelete = m_bAutoDelete;
    m_bClosing = true;
    while (!m_views.empty()) {
        CView* v = m_views.front();
        if (CFrameWnd* f = v->GetParentFrame())
            f->DestroyWindow();
        else
            v->DestroyWindow();
        // Makes sure each round shortens the list even if destroying the window did not remove the
        // view. Only the pointer's value is compared, because the view may already be deleted.
        std::erase(m_views, v);
    }
    m_bClosing = false;
    DeleteContents();
    if (autoDelete)
        delete this;
}

void CDocument::Serialize(CArchive&) {}

CString CDocument::DescribeFileError(const std::exception* e)
{
    // A null e makes both casts null and falls through to the generic text with an empty reason.
    // Archive causes other than these four also end there, with what() as the reason.
    if (auto* a = dynamic_cast<const CArchiveException*>(e)) {
        if (a->m_cause == CArchiveException::endOfFile || a->m_cause == CArchiveException::badSchema
            || a->m_cause == CArchiveException::badIndex || a->m_cause == CArchiveException::badClass)
            return AfxFrameworkString(AFX_IDP_FILE_DAMAGED);
    }
    if (auto* f = dynamic_cast<const CFileException*>(e)) {
        switch (f->m_cause) {
        case CFileException::fileNotFound: return AfxFrameworkString(AFX_IDS_FILE_NOT_FOUND);
        case CFileException::accessDenied: return AfxFrameworkString(AFX_IDS_FILE_ACCESS_DENIED);
        case CFileException::sharingViolation:
        case CFileException::lockViolation: return AfxFrameworkString(AFX_IDS_FILE_SHARING);
        case CFileException::diskFull: return AfxFrameworkString(AFX_IDS_FILE_DISK_FULL);
        case CFileException::badPath: return AfxFrameworkString(AFX_IDS_FILE_BAD_PATH);
        case CFileException::endOfFile: return AfxFrameworkString(AFX_IDP_FILE_DAMAGED);
        case CFileException::isDirectory: return AfxFrameworkString(AFX_IDS_FILE_IS_FOLDER);
        case CFileException::notRegularFile: return AfxFrameworkString(AFX_IDS_FILE_NOT_REGULAR);
        default:
            // The system's own error text is used only for causes without a case above; with no
            // system error code, what() serves instead.
            if (f->m_lOsError != 0)
                return AfxFormatString1(AfxFrameworkString(AFX_IDS_FILE_GENERIC), std::strerror(f->m_lOsError));
            break;
        }
    }
    return AfxFormatString1(AfxFrameworkString(AFX_IDS_FILE_GENERIC), e ? e->what() : "");
}

void CDocument::ReportSaveLoadException(const CString& path, const std::exception* e, BOOL, UINT nIDPDefault)
{
    AfxMessageBox(AfxFormatString2(AfxFrameworkString(nIDPDefault), path, DescribeFileError(e)), MB_OK | MB_ICONEXCLAMATION,
                  nIDPDefault);
}

BOOL CDocument::SaveModified()
{
    // TRUE means the caller may go on, FALSE that it must stop. Answering No returns TRUE with the
    // modified flag still set.
    if (!IsModified())
        return TRUE;
    CString name = m_strTitle;
    if (name.empty())
        name = AfxFrameworkString(AFX_IDS_UNTITLED);
    const CString prompt = AfxFormatString1(AfxFrameworkString(AFX_IDP_ASK_TO_SAVE), name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

BOOL CDocument::DoFileSave()
{
    const QFileInfo info(QString::fromStdString(m_strPathName));
    // A file that exists but cannot be written leads to the name prompt. A path whose file has
    // vanished does not: the save creates the file again.
    if (m_strPathName.empty() || (info.exists() && !info.isWritable()))
        return DoSave(nullptr);
    return DoSave(&m_strPathName);
}

BOOL CDocument::DoSave(const CString* pPathName, BOOL bReplace)
{
    CString newName = pPathName ? *pPathName : CString();
    if (newName.empty()) {
        newName = m_strPathName;
        if (bReplace && newName.empty()) {
            newName = m_strTitle;
            // A title with characters that make a poor file name is cut there.
            const size_t bad = newName.find_first_of(" #%;/\\");
            // The set includes the space, so the title "Sales 2/3" is cut to "Sales", and a
            // template extension of ".dat" makes the proposal "Sales.dat".
            if (bad != CString::npos)
                newName.erase(bad);
            CString ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.empty())
                newName += ext;
        }
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(newName, AFX_IDS_SAVEFILE, 0, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(newName))
        return FALSE;
    // With bReplace FALSE the document keeps its old path and title, as when writing a copy.
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }
