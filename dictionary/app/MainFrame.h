#pragma once

// The editor's main window: menu, toolbar, status bar with the term count,
// accelerators, help and the entry to the settings sheet.
#include "DictionaryStatus.h"
#include "docview/ControlBar.h"
#include "docview/FrameWnd.h"
#include "window/GdiObjects.h"

class CMainFrame : public CFrameWnd, public DictionaryStatus {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();

    // DictionaryStatus
    // Writes the active document's term count into the last pane.
    void UpdateTermCount() override;
    void SayInStatusBar(const CString& text) override;

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CBitmap m_bmpMenuCheck;

    // CFrameWnd
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int nCmdShow = -1) override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSettings();
    void OnHelpContents();
    void OnFileImport();
    void OnFileExport();
    void OnViewLookupHistory();
    void OnUpdateFileSave(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};
