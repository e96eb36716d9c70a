#pragma once

// CWnd: a window of the programs, over one QWidget.
//
// A CWnd either owns its widget (it created it: Create, a dialog template)
// or is attached to one that its parent owns (SubclassDlgItem, DDX_Control,
// SubclassWindow). Either way CWnd::FromWidget finds the object again.
// Every control carries its numeric id (the widget's "afxId" property and
// its object name); GetDlgItem finds children by it.
//
// The layer turns the widget's Qt events into window messages and looks
// them up in the class's message map (CmdTarget.h): close -> WM_CLOSE,
// mouse -> WM_MOUSEMOVE / WM_LBUTTONDOWN / WM_RBUTTONUP ..., paint ->
// WM_PAINT, resize -> WM_SIZE, activation -> WM_ACTIVATE, focus ->
// WM_SETFOCUS / WM_KILLFOCUS. A handler that calls its base class's
// default (CWnd::OnClose and friends, or Default()) lets Qt process the
// event as usual; otherwise the event is consumed. Messages without an entry
// are left to Qt. Controls report to their parent window as WM_COMMAND with
// a notification code (EN_UPDATE, EN_CHANGE, EN_SETFOCUS, BN_CLICKED,
// LBN_SELCHANGE, ...), which reach the parent's OnCmdMsg.
//
// Showing, hiding, moving and sizing through ShowWindow / SetWindowPos
// deliver WM_WINDOWPOSCHANGED (with SWP_SHOWWINDOW or
// SWP_HIDEWINDOW) before the change takes effect on screen, so a handler
// that hides the window during a show leaves it hidden without a flash.
#include <memory>

#include "core/Geometry.h"
#include "core/String.h"
#include "window/CmdTarget.h"
#include "window/Styles.h"

class QWidget;
class CDataExchange;
namespace platform {
class IconicHide;
}
class CWndBridge;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // ---- the widget -------------------------------------------------------
    QWidget* GetSafeWidget() const { return m_pWidget; }
    QWidget* widget() const { return m_pWidget; }
    // The CWnd attached to w (nullptr when none).
    static CWnd* FromWidget(const QWidget* w);
    // The CWnd attached to w, or a temporary one of the fitting control class
    // (CEdit, CButton, CStatic, CListBox, else CWnd) that lives as long as w.
    static CWnd* FromWidgetOrTemporary(QWidget* w);

    enum class Ownership { Owned, Borrowed };
    // Attaches to w; an Owned widget is deleted with this object.
    BOOL Attach(QWidget* w, Ownership ownership = Ownership::Borrowed);
    QWidget* Detach();
    BOOL SubclassWindow(QWidget* w);
    QWidget* UnsubclassWindow() { return Detach(); }
    // Called once attached, before any message arrives.
    virtual void PreSubclassWindow();
    // The layer's own hooks around attaching (owner-draw handlers).
    virtual void OnAttachWidget() {}
    virtual void OnDetachWidget() {}

    // Creates a plain child or top-level widget for this window; WM_CREATE
    // is sent, and a -1 from OnCreate destroys the widget and fails.
    BOOL CreateEx(DWORD dwExStyle, const CString& windowName, DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL DestroyWindow();
    BOOL IsWindow() const { return m_pWidget != nullptr; }

    // ---- identity and family ----------------------------------------------
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int nID);
    // The child (at any depth) with id nID, as FromWidgetOrTemporary gives it.
    CWnd* GetDlgItem(int nID) const;
    QWidget* GetDlgItemWidget(int nID) const;
    // The nearest ancestor widget that has a CWnd.
    CWnd* GetParent() const;
    DWORD GetStyle() const;

    // ---- text, state, focus -----------------------------------------------
    void SetWindowText(const CString& text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    void SetDlgItemText(int nID, const CString& text);
    CString GetDlgItemText(int nID) const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    // False too while hidden by iconifying (below).
    BOOL IsWindowVisible() const;
    // Minimised; never for a window whose hides iconify it, whose iconic
    // state is its being hidden.
    BOOL IsIconic() const;
    // From now on a hide of this top-level window iconifies it where the
    // window manager can, so that it stays managed and the next show is a
    // mere map; hidden so, the user cannot reach it. Elsewhere hides
    // withdraw it as before.
    void HideByIconifying();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL SetForegroundWindow();
    void Invalidate(BOOL bErase = TRUE);

    // ---- geometry ----------------------------------------------------------
    void GetClientRect(CRect* pRect) const;
    void ScreenToClient(CPoint* p) const;
    // pWndInsertAfter: nullptr, &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    // ---- messages ----------------------------------------------------------
    // Delivers a message now (WindowProc), as the platform's SendMessage.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues it for the event loop.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Lets the current message's event go on to Qt's own processing.
    void Default();

    // ---- data exchange ------------------------------------------------------
    // Runs DoDataExchange; TRUE when every exchange (and validation) passed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // Dropped files arrive as WM_DROPFILES (see OnDropFiles).
    void DragAcceptFiles(BOOL bAccept = TRUE);

    // ---- overridables -------------------------------------------------------
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // WM_COMMAND: LOWORD(wParam) id, HIWORD(wParam) code, lParam the control's CWnd* or 0.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A notification of this control, before its parent sees it; TRUE = handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Keys and mouse messages before they are processed; TRUE = consumed.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Command-state updates at idle time (frames update their bars).
    virtual void OnIdleUpdateCmdUI() {}
    // The widget is going away (WM_DESTROY has been sent).
    virtual void PostNcDestroy() {}

protected:
    // Default handlers; each lets the event go on to Qt.
    int OnCreate(LPCREATESTRUCT) { return 0; }
    void OnPaint() { Default(); }
    void OnClose() { Default(); }
    void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    LRESULT OnNcHitTest(CPoint) { Default(); return HTCLIENT; }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { Default(); return FALSE; }

    // Sends WM_CREATE (CreateEx and the frame's creation use it).
    int SendCreate(CREATESTRUCT& cs);
    // Sets the widget's id, class and style properties.
    void StampWidget(UINT nID, const char* className, DWORD style, DWORD exStyle);

private:
    friend class CWndBridge;
    void OnWidgetDestroyed();
    // Shows, hides, moves with WM_WINDOWPOSCHANGED first.
    void ApplyWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Hides by iconifying where this window asked for it and it can be done.
    bool HideIconified();
    bool IsHiddenIconified() const;

    QWidget* m_pWidget = nullptr;
    Ownership m_ownership = Ownership::Borrowed;
    std::unique_ptr<CWndBridge> m_bridge;
    CMessage* m_pCurrentMsg = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_bDefault = false;
    int m_nShowDepth = 0;
    bool m_bWantVisible = false;
    bool m_bHideByIconifying = false;
    std::unique_ptr<platform::IconicHide> m_iconicHide; // made at the first such hide

    DECLARE_MESSAGE_MAP()
};

// Sends a control's notification (EN_CHANGE, BN_CLICKED, ...) to its parent
// window: first the control's own CWnd (OnChildNotify, reflected entries),
// then the nearest ancestor with a CWnd as WM_COMMAND.
void AfxNotifyParent(QWidget* control, UINT nCode);

// Called by DestroyWindow for every window, before the window's object may
// go: the application object uses it to end the program with its main window.
using WindowDestroyedHook = void (*)(CWnd*);
void AfxSetWindowDestroyedHook(WindowDestroyedHook hook);
