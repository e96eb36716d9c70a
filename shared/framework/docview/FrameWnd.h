#pragma once

// CFrameWnd: a main window over QMainWindow with a menu bar, control bars,
// accelerators and one view in its client area.
//
// LoadFrame(id) takes from the resources with that id the menu, the
// accelerator table, the icon and the title (the first line-feed field of
// string id); PreCreateWindow may change the requested style (no
// WS_MAXIMIZEBOX: no maximize button, still resizable). WM_CREATE follows;
// the framework's OnCreate makes the view of the create context.
//
// Commands from the menu, the toolbar and accelerators go through
// ExecuteCommand: the command's state update runs first and a disabled
// command is not carried out. The route is view (then its document), frame,
// application. Menus update their items when they open; the control bars
// update at idle time while they are visible. Accelerators are window
// shortcuts, matched in any keyboard layout; one whose command nobody
// handles leaves the key to the focused control (Ctrl+C in a field).
// Status prompts: hovering a menu item or toolbar button shows the first
// line of its string in the status bar's message pane. Closing asks the
// document to save (CanCloseFrame), then destroys the frame; the program
// ends with its main window. Files dropped on the window arrive in
// OnDropFiles after DragAcceptFiles.
#include <vector>

#include <QPointer>

#include "window/Menu.h"
#include "window/Resources.h"
#include "window/Wnd.h"

class CControlBar;
class CDocTemplate;
class CDocument;
class CView;
class QMainWindow;

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    class CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Shows the frame (nCmdShow -1: as it is, or normal when hidden) and activates it.
    virtual void ActivateFrame(int nCmdShow = -1);
    // After a document was created or opened: initial update of the views, then ActivateFrame.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual void OnDropFiles(const std::vector<CString>& paths);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    CMenu* GetMenu() { return &m_menu; }
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const CString& title) { m_strTitle = title; }

    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, const CRect* lpRect = nullptr);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID) const;
    // The message pane of the status bar: text, or the idle message when empty.
    void SetMessageText(const CString& text);

    // A command from the menu, a toolbar button or an accelerator.
    void ExecuteCommand(UINT nID);
    // Runs the state update of every item of menu (before it opens).
    void UpdateMenuItems(QMenu* menu);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnIdleUpdateCmdUI() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;

    QMainWindow* mainWindow() const;

    // Commands with no handler on the route are disabled in menus and bars.
    BOOL m_bAutoMenuEnable = TRUE;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CView* CreateView(CCreateContext* pContext, UINT nID = 0xE900);
    void OnClose();
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    void PostNcDestroy() override;

    UINT m_nIDHelp = 0;
    CString m_strTitle;
    CMenu m_menu;
    std::vector<ACCELENTRY> m_accelerators;
    CView* m_pViewActive = nullptr;
    DWORD m_dwDockStyle = 0;

private:
    void ConnectMenu(QMenu* menu);
    void InstallAccelerators();
    // An accelerator is live while some object on the route handles its command.
    void UpdateAccelerators();
    std::vector<QPointer<QAction>> m_acceleratorActions;
    class QObject* m_pEventHelper = nullptr;
    std::vector<CView*> m_views;
    friend class CView;

    DECLARE_MESSAGE_MAP()
};
