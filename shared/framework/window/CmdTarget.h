#pragma once

// CCmdTarget: the root of every object that receives messages and commands.
//
// Message maps are data: each class has one static table of entries, built
// with the helpers below and placed between BEGIN_MESSAGE_MAP and
// END_MESSAGE_MAP, for example
//
//   BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//       OnWmCreate(&CMainFrame::OnCreate),
//       OnCommandId(ID_SETTINGS, &CMainFrame::OnSettings),
//       OnUpdateCommandUI(ID_FILE_SAVE, &CMainFrame::OnUpdateFileSave),
//   END_MESSAGE_MAP()
//
// A lookup walks the class's table, then its base class's, and so on.
// Commands (menu, toolbar, accelerator) and control notifications arrive as
// WM_COMMAND with a code: CN_COMMAND, CN_UPDATE_COMMAND_UI or a control
// notification (EN_UPDATE, BN_CLICKED, ...). OnCmdMsg is the routing hook:
// a frame passes a command to its view, the view to its document, and so on.
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "core/String.h"
#include "window/Messages.h"
#include "window/RuntimeClass.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

// The message being dispatched, with the result the handler gives back.
struct CMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    void* pExtra = nullptr; // CCmdUI* for updates; message-specific data otherwise
    LRESULT result = 0;
};

// One entry of a message map. nCode is the notification or command code for
// WM_COMMAND entries; [nID, nLastID] the control or command ids covered.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage = 0;
    int nCode = 0;
    UINT nID = 0;
    UINT nLastID = 0;
    std::function<void(CCmdTarget*, CMessage&)> pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* pBaseMap = nullptr;
    std::vector<AFX_MSGMAP_ENTRY> entries;
};

// Filled by OnCmdMsg instead of calling the handler: "is there a handler?".
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();               \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                              \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                         \
    {                                                                       \
        using ThisClass [[maybe_unused]] = theClass;                        \
        static const AFX_MSGMAP map{baseClass::GetThisMessageMap(), {

#define END_MESSAGE_MAP() \
        }};               \
        return &map;      \
    }

class CCmdTarget {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Finds a WM_COMMAND entry for (nID, nCode) in this object's map and
    // calls it (pExtra is the CCmdUI* of an update). With pHandlerInfo only
    // reports whether a handler exists. Overrides add routing targets.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    BOOL IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

    // Finds the entry for a window message (not WM_COMMAND) and calls it.
    BOOL DispatchMessageEntry(CMessage& msg);

    // The entry handling (nMessage, nCode, nID), or nullptr.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, int nCode, UINT nID) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The command-state object handed to CN_UPDATE_COMMAND_UI handlers. The
// concrete kinds act on a menu item or toolbar button (a QAction) or a
// status bar pane.
class CCmdUI {
public:
    UINT m_nID = 0;
    // The menu item or toolbar button being updated, when it is one.
    class QAction* m_pAction = nullptr;
    UINT m_nIndex = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const CString& text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the update through pTarget; with no handler and bDisableIfNoHndler
    // the item is disabled unless a command handler for it exists.
    void DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ---- Entry builders -------------------------------------------------------
// Each deduces the handler's class from the member pointer.

namespace afx_detail {
template <class T>
T* target(CCmdTarget* p)
{
    static_assert(std::is_base_of_v<CCmdTarget, T>, "handlers belong to a CCmdTarget");
    return static_cast<T*>(p);
}
inline CPoint pointFrom(LPARAM lParam)
{
    return {static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
}
} // namespace afx_detail

// Command by id: ON_COMMAND. (Not named OnCommand: inside a window class
// that name is CWnd::OnCommand.)
template <class T>
AFX_MSGMAP_ENTRY OnCommandId(UINT nID, void (T::*fn)())
{
    return {WM_COMMAND, CN_COMMAND, nID, nID, [fn](CCmdTarget* p, CMessage&) { (afx_detail::target<T>(p)->*fn)(); }};
}

// Command by a range of ids; the handler gets the id: ON_COMMAND_RANGE.
template <class T>
AFX_MSGMAP_ENTRY OnCommandRange(UINT nFirst, UINT nLast, void (T::*fn)(UINT))
{
    return {WM_COMMAND, CN_COMMAND, nFirst, nLast,
            [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(static_cast<UINT>(m.wParam)); }};
}

// Command returning whether it was handled: ON_COMMAND_EX.
template <class T>
AFX_MSGMAP_ENTRY OnCommandEx(UINT nID, BOOL (T::*fn)(UINT))
{
    return {WM_COMMAND, CN_COMMAND, nID, nID,
            [fn](CCmdTarget* p, CMessage& m) { m.result = (afx_detail::target<T>(p)->*fn)(static_cast<UINT>(m.wParam)); }};
}

template <class T>
AFX_MSGMAP_ENTRY OnCommandExRange(UINT nFirst, UINT nLast, BOOL (T::*fn)(UINT))
{
    return {WM_COMMAND, CN_COMMAND, nFirst, nLast,
            [fn](CCmdTarget* p, CMessage& m) { m.result = (afx_detail::target<T>(p)->*fn)(static_cast<UINT>(m.wParam)); }};
}

// Command-state update: ON_UPDATE_COMMAND_UI.
template <class T>
AFX_MSGMAP_ENTRY OnUpdateCommandUI(UINT nID, void (T::*fn)(CCmdUI*))
{
    return {WM_COMMAND, CN_UPDATE_COMMAND_UI, nID, nID,
            [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(static_cast<CCmdUI*>(m.pExtra)); }};
}

template <class T>
AFX_MSGMAP_ENTRY OnUpdateCommandUIRange(UINT nFirst, UINT nLast, void (T::*fn)(CCmdUI*))
{
    return {WM_COMMAND, CN_UPDATE_COMMAND_UI, nFirst, nLast,
            [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(static_cast<CCmdUI*>(m.pExtra)); }};
}

// Control notification by code and control id: ON_CONTROL, and the named forms.
template <class T>
AFX_MSGMAP_ENTRY OnControl(UINT nCode, UINT nID, void (T::*fn)())
{
    return {WM_COMMAND, static_cast<int>(nCode), nID, nID, [fn](CCmdTarget* p, CMessage&) { (afx_detail::target<T>(p)->*fn)(); }};
}
template <class T> AFX_MSGMAP_ENTRY OnEnUpdate(UINT nID, void (T::*fn)()) { return OnControl(EN_UPDATE, nID, fn); }
template <class T> AFX_MSGMAP_ENTRY OnEnChange(UINT nID, void (T::*fn)()) { return OnControl(EN_CHANGE, nID, fn); }
template <class T> AFX_MSGMAP_ENTRY OnEnSetFocus(UINT nID, void (T::*fn)()) { return OnControl(EN_SETFOCUS, nID, fn); }
template <class T> AFX_MSGMAP_ENTRY OnEnKillFocus(UINT nID, void (T::*fn)()) { return OnControl(EN_KILLFOCUS, nID, fn); }
template <class T> AFX_MSGMAP_ENTRY OnBnClicked(UINT nID, void (T::*fn)()) { return OnControl(BN_CLICKED, nID, fn); }
template <class T> AFX_MSGMAP_ENTRY OnLbnSelChange(UINT nID, void (T::*fn)()) { return OnControl(LBN_SELCHANGE, nID, fn); }
template <class T> AFX_MSGMAP_ENTRY OnLbnDblClk(UINT nID, void (T::*fn)()) { return OnControl(LBN_DBLCLK, nID, fn); }

// A notification the control handles itself (ON_CONTROL_REFLECT): looked up
// in the control's own map before its parent's.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
template <class T>
AFX_MSGMAP_ENTRY OnControlReflect(UINT nCode, void (T::*fn)())
{
    return {WM_REFLECT_BASE + WM_COMMAND, static_cast<int>(nCode), 0, 0,
            [fn](CCmdTarget* p, CMessage&) { (afx_detail::target<T>(p)->*fn)(); }};
}

// Any window message with raw parameters: ON_MESSAGE.
template <class T>
AFX_MSGMAP_ENTRY OnMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM))
{
    return {message, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) { m.result = (afx_detail::target<T>(p)->*fn)(m.wParam, m.lParam); }};
}

// Window messages with cracked parameters (ON_WM_...).
template <class T>
AFX_MSGMAP_ENTRY OnWmCreate(int (T::*fn)(LPCREATESTRUCT))
{
    return {WM_CREATE, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                m.result = (afx_detail::target<T>(p)->*fn)(reinterpret_cast<LPCREATESTRUCT>(m.lParam));
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmDestroy(void (T::*fn)())
{
    return {WM_DESTROY, 0, 0, 0, [fn](CCmdTarget* p, CMessage&) { (afx_detail::target<T>(p)->*fn)(); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmPaint(void (T::*fn)())
{
    return {WM_PAINT, 0, 0, 0, [fn](CCmdTarget* p, CMessage&) { (afx_detail::target<T>(p)->*fn)(); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmClose(void (T::*fn)())
{
    return {WM_CLOSE, 0, 0, 0, [fn](CCmdTarget* p, CMessage&) { (afx_detail::target<T>(p)->*fn)(); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmSize(void (T::*fn)(UINT, int, int))
{
    return {WM_SIZE, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                (afx_detail::target<T>(p)->*fn)(static_cast<UINT>(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmActivate(void (T::*fn)(UINT, CWnd*, BOOL))
{
    return {WM_ACTIVATE, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                (afx_detail::target<T>(p)->*fn)(LOWORD(m.wParam), reinterpret_cast<CWnd*>(m.lParam), HIWORD(m.wParam) != 0);
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmShowWindow(void (T::*fn)(BOOL, UINT))
{
    return {WM_SHOWWINDOW, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                (afx_detail::target<T>(p)->*fn)(static_cast<BOOL>(m.wParam), static_cast<UINT>(m.lParam));
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmWindowPosChanged(void (T::*fn)(WINDOWPOS*))
{
    return {WM_WINDOWPOSCHANGED, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                (afx_detail::target<T>(p)->*fn)(reinterpret_cast<WINDOWPOS*>(m.lParam));
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmSetFocus(void (T::*fn)(CWnd*))
{
    return {WM_SETFOCUS, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(reinterpret_cast<CWnd*>(m.wParam)); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmKillFocus(void (T::*fn)(CWnd*))
{
    return {WM_KILLFOCUS, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(reinterpret_cast<CWnd*>(m.wParam)); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmEnable(void (T::*fn)(BOOL))
{
    return {WM_ENABLE, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(static_cast<BOOL>(m.wParam)); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmQueryDragIcon(LRESULT (T::*fn)())
{
    return {WM_QUERYDRAGICON, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) { m.result = (afx_detail::target<T>(p)->*fn)(); }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmNcHitTest(LRESULT (T::*fn)(CPoint))
{
    return {WM_NCHITTEST, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                m.result = (afx_detail::target<T>(p)->*fn)(afx_detail::pointFrom(m.lParam));
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmSetCursor(BOOL (T::*fn)(CWnd*, UINT, UINT))
{
    return {WM_SETCURSOR, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {
                m.result = (afx_detail::target<T>(p)->*fn)(reinterpret_cast<CWnd*>(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
            }};
}
template <class T>
AFX_MSGMAP_ENTRY OnWmTimer(void (T::*fn)(UINT_PTR))
{
    return {WM_TIMER, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) { (afx_detail::target<T>(p)->*fn)(m.wParam); }};
}

// Mouse messages: (key flags, client point).
#define AFX_MOUSE_ENTRY(name, msg)                                                                        \
    template <class T>                                                                                    \
    AFX_MSGMAP_ENTRY name(void (T::*fn)(UINT, CPoint))                                                    \
    {                                                                                                     \
        return {msg, 0, 0, 0, [fn](CCmdTarget* p, CMessage& m) {                                          \
                    (afx_detail::target<T>(p)->*fn)(static_cast<UINT>(m.wParam), afx_detail::pointFrom(m.lParam)); \
                }};                                                                                       \
    }
AFX_MOUSE_ENTRY(OnWmMouseMove, WM_MOUSEMOVE)
AFX_MOUSE_ENTRY(OnWmLButtonDown, WM_LBUTTONDOWN)
AFX_MOUSE_ENTRY(OnWmLButtonUp, WM_LBUTTONUP)
AFX_MOUSE_ENTRY(OnWmLButtonDblClk, WM_LBUTTONDBLCLK)
AFX_MOUSE_ENTRY(OnWmRButtonDown, WM_RBUTTONDOWN)
AFX_MOUSE_ENTRY(OnWmRButtonUp, WM_RBUTTONUP)
#undef AFX_MOUSE_ENTRY
