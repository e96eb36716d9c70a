#pragma once

// CDocument: the data of a document/view program, with its path, title and
// modified flag.
//
// OnNewDocument empties the document (DeleteContents) and forgets its path.
// OnOpenDocument opens the file, empties the document and loads it through
// Serialize (a zero-length file loads as an empty document); OnSaveDocument
// writes the whole file through Serialize by a safe save (a temporary file
// renamed over the old one), so a failed save leaves the old file whole. A
// failure of either is reported in one message naming the file and the
// reason (ReportSaveLoadException) and returns FALSE.
// Save (ID_FILE_SAVE) saves under the document's path, or asks for one
// like Save As (ID_FILE_SAVE_AS), which proposes the title plus the
// template's extension. SaveModified asks "save changes?" before a
// modified document is replaced or closed: Yes saves (a failed save keeps
// the document), No goes on, Cancel stops.
#include <exception>
#include <vector>

#include "core/String.h"
#include "window/CmdTarget.h"

class CArchive;
class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);
    const CString& GetPathName() const { return m_strPathName; }
    // Makes path absolute, titles the document with its file name and adds
    // it to the recent-file list.
    virtual void SetPathName(const CString& path, BOOL bAddToMRU = TRUE);
    void ClearPathName() { m_strPathName.clear(); }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    const std::vector<CView*>& GetViews() const { return m_views; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, void* pHint = nullptr);
    void UpdateFrameCounts();

    virtual void DeleteContents() {}
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const CString& path);
    virtual BOOL OnSaveDocument(const CString& path);
    // Destroys the frames showing the document, then the document (auto delete).
    virtual void OnCloseDocument();
    virtual void Serialize(CArchive& ar);

    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // Saves under *pPathName, or asks for a name when pPathName is null or
    // empty; with bReplace the document takes the new name.
    virtual BOOL DoSave(const CString* pPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();
    // The one message for a failed open or save: the file and the reason.
    virtual void ReportSaveLoadException(const CString& path, const std::exception* e, BOOL bSaving, UINT nIDPDefault);
    // The reason text for an exception of the file layer.
    static CString DescribeFileError(const std::exception* e);

    BOOL m_bAutoDelete = TRUE;

protected:
    void OnFileSave();
    void OnFileSaveAs();

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
    BOOL m_bModified = FALSE;

private:
    friend class CDocTemplate;
    bool m_bClosing = false;

    DECLARE_MESSAGE_MAP()
};
