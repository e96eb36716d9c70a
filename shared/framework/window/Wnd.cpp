/*
 * Ties window objects to Qt widgets and runs their messages. Attach enters the pair in a shared
 * map and installs a bridge that filters the widget's events; Detach, or the widget's destroyed
 * signal, takes the pair apart again. SendMessage goes through WindowProc and OnWndMsg to the
 * message map, with WM_COMMAND branching off to OnCommand. Showing, hiding and SetWindowPos meet
 * in ApplyWindowPos, which lets handlers change the outcome before the visibility reaches the
 * screen. Since handlers may destroy their own window, members are checked again after a dispatch.
 */
#include "window/Wnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include "platform/IconicHide.h"
#include "window/Button.h"
#include "window/DataExchange.h"
#include "window/Edit.h"
#include "window/ListBox.h"
#include "window/Static.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"
#include "window/WndBridge_p.h"

// Markers for the insert-after argument: ApplyWindowPos compares their addresses, so pass these
// very objects, not copies.
const CWnd wndTop;
const CWnd wndBottom;
const CWnd wndTopMost;
const CWnd wndNoTopMost;

namespace {

// Returned by reference so that the setter can assign through it. There is one slot: setting a
// hook replaces the previous one.
WindowDestroyedHook& windowDestroyedHook()
{
    static WindowDestroyedHook hook = nullptr;
    return hook;
}

// Holds at most one object per widget. There is no lock, so it belongs to the GUI thread, like the
// widgets themselves.
QHash<const QWidget*, CWnd*>& wndMap()
{
    static QHash<const QWidget*, CWnd*> map;
    return map;
}

} // namespace

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// The alive flag is cleared first: a SendMessage still on the stack holds its own reference to it
// and must not touch members afterwards. Virtual calls made from here reach CWnd's versions,
// because the derived part is already gone.
CWnd::~CWnd()
{
    *m_alive = false;
    if (m_ownership == Ownership::Owned && m_pWidget)
        DestroyWindow();
    else
        Detach();
}

CWnd* CWnd::FromWidget(const QWidget* w)
{
    return w ? wndMap().value(w, nullptr) : nullptr;
}

// The temporary is entered in the map by Attach, so repeated calls for one widget give the same
// object.
CWnd* CWnd::FromWidgetOrTemporary(QWidget* w)
{
    if (!w)
        return nullptr;
    if (CWnd* wnd = FromWidget(w))
        return wnd;
    // The class name stamped on the widget decides the type, not its Qt class; a widget with any
    // other name gets a plain CWnd.
    const QByteArray cls = afx::widgetClass(w);
    CWnd* temp = nullptr;
    if (cls == "EDIT")
        temp = new CEdit;
    else if (cls == "BUTTON")
        temp = new CButton;
    else if (cls == "STATIC")
        temp = new CStatic;
    else if (cls == "LISTBOX")
        temp = new CListBox;
    else
        temp = new CWnd;
    // Attach makes its own destroyed connection before the one below, and Qt runs slots in
    // connection order. The temporary has therefore already dropped its widget pointer when it is
    // deleted, and its destructor finds nothing to detach.
    temp->Attach(w, Ownership::Borrowed);
    // The mark lets a later Attach take the widget over. The replaced temporary loses its widget
    // but stays allocated until the widget dies, so pointers to it held until then remain valid.
    afx::setTemporary(w, true);
    // The temporary object dies with its widget.
    QObject::connect(w, &QObject::destroyed, w, [temp] { delete temp; });
    return temp;
}

// Fails for a null widget, for an object that already has one, and for a widget that already has a
// permanent object.
BOOL CWnd::Attach(QWidget* w, Ownership ownership)
{
    if (!w || m_pWidget)
        return FALSE;
    if (CWnd* old = FromWidget(w)) {
        if (!afx::isTemporary(w))
            return FALSE;
        // A permanent object replaces the temporary one.
        old->Detach();
        afx::setTemporary(w, false);
    }
    afx::installPreTranslateFilter();
    m_pWidget = w;
    m_ownership = ownership;
    // The map entry and the event filter must be in place before the virtual hooks at the end,
    // which may look the widget up or send messages.
    wndMap().insert(w, this);
    m_bridge = std::make_unique<CWndBridge>(this);
    w->installEventFilter(m_bridge.get());
    // Kept in the bridge because Detach must cut it explicitly: the bridge, its context object,
    // lives on for a while after a detach.
    m_bridge->m_destroyed = QObject::connect(w, &QObject::destroyed, m_bridge.get(), [this] { OnWidgetDestroyed(); });
    OnAttachWidget();
    PreSubclassWindow();
    return TRUE;
}

// Returns the widget alive and gives up ownership, so the caller of an owned window's Detach
// becomes responsible for deleting it.
QWidget* CWnd::Detach()
{
    QWidget* w = m_pWidget;
    if (!w)
        return nullptr;
    // Runs while the widget and bridge are still attached, so that an override can undo what
    // OnAttachWidget set up.
    OnDetachWidget();
    QObject::disconnect(m_bridge->m_destroyed);
    w->removeEventFilter(m_bridge.get());
    // The bridge may be inside one of its own dispatches: let it finish.
    m_bridge->m_owner = nullptr;
    // Released from the unique_ptr first, which would otherwise delete the bridge at once when a
    // new one is assigned or this object dies.
    m_bridge.release()->deleteLater();
    if (wndMap().value(w) == this)
        wndMap().remove(w);
    m_pWidget = nullptr;
    m_ownership = Ownership::Borrowed;
    return w;
}

// Reached when the widget is deleted from elsewhere, for example by its parent. The widget is
// already being torn down, so its pointer serves only as a map key. Unlike DestroyWindow, this
// path sends no WM_DESTROY and does not call the hook.
void CWnd::OnWidgetDestroyed()
{
    if (m_pWidget && wndMap().value(m_pWidget) == this)
        wndMap().remove(m_pWidget);
    m_pWidget = nullptr;
    m_ownership = Ownership::Borrowed;
    m_iconicHide.reset();
    // Stays last, as an override may delete this object.
    PostNcDestroy();
}

BOOL CWnd::SubclassWindow(QWidget* w) { return Attach(w, Ownership::Borrowed); }

void CWnd::PreSubclassWindow() {}

void CWnd::StampWidget(UINT nID, const char* className, DWORD style, DWORD exStyle)
{
    afx::stamp(m_pWidget, nID, className, style, exStyle);
}

// The handler's result counts only if it consumed the message. Without an entry, or after a call
// to Default(), the creation goes on with 0.
int CWnd::SendCreate(CREATESTRUCT& cs)
{
    LRESULT r = 0;
    if (m_bridge && m_bridge->send(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), &r))
        return static_cast<int>(r);
    return 0;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const CString& windowName, DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID)
{
    if (m_pWidget)
        return FALSE;
    QWidget* parent = pParentWnd ? pParentWnd->GetSafeWidget() : nullptr;
    auto* w = new QWidget(parent, (dwStyle & WS_CHILD) ? Qt::Widget : Qt::Window);
    // Attached before stamping, because StampWidget works on m_pWidget.
    Attach(w, Ownership::Owned);
    StampWidget(nID, "", dwStyle, dwExStyle);
    w->setWindowTitle(QString::fromStdString(windowName));
    // An empty rectangle leaves the geometry to Qt.
    if (!rect.IsRectEmpty())
        w->setGeometry(rect.toQRect());
    // The structure takes height before width and top before left: a rectangle from (10, 20) to
    // (110, 70) gives 50, 100, 20, 10.
    CREATESTRUCT cs{pParentWnd, rect.Height(), rect.Width(), rect.top, rect.left, static_cast<LONG>(dwStyle), windowName, "", dwExStyle};
    // A refused creation runs the full destruction, including WM_DESTROY and PostNcDestroy. An
    // override that deletes the object there is fine here, since no member is read afterwards.
    if (SendCreate(cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

// WM_DESTROY goes out while the window is still attached, so its handler can reach the controls. A
// borrowed widget is only detached; an owned one is hidden and deleted.
BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget)
        return FALSE;
    if (m_bridge)
        m_bridge->send(WM_DESTROY, 0, 0);
    QWidget* w = m_pWidget;
    // Read before Detach, which resets the ownership.
    const bool owned = m_ownership == Ownership::Owned;
    Detach();
    if (owned) {
        // Hidden at once, since the deletion may wait for the event loop.
        w->hide();
        // A widget may be destroyed from inside one of its own handlers
        // (a menu command, a close): delete it once the event is done.
        if (afx::dispatchInProgress() || QThread::currentThread()->loopLevel() > 0)
            w->deleteLater();
        else
            delete w;
    }
    // The object is already detached here, so the hook can recognise it by its address but not
    // through its widget.
    if (WindowDestroyedHook hook = windowDestroyedHook())
        hook(this);
    PostNcDestroy();
    return TRUE;
}

int CWnd::GetDlgCtrlID() const { return m_pWidget ? static_cast<int>(afx::widgetId(m_pWidget)) : 0; }

void CWnd::SetDlgCtrlID(int nID)
{
    if (m_pWidget)
        afx::setWidgetId(m_pWidget, static_cast<UINT>(nID));
}

QWidget* CWnd::GetDlgItemWidget(int nID) const
{
    if (!m_pWidget)
        return nullptr;
    return afx::findChildById(m_pWidget, static_cast<UINT>(nID));
}

// May create a temporary object, so a non-null result does not mean that the program attached one.
CWnd* CWnd::GetDlgItem(int nID) const { return FromWidgetOrTemporary(GetDlgItemWidget(nID)); }

// Skips ancestors without an object, such as plain containers used for layout.
CWnd* CWnd::GetParent() const
{
    if (!m_pWidget)
        return nullptr;
    for (QWidget* p = m_pWidget->parentWidget(); p; p = p->parentWidget())
        if (CWnd* wnd = FromWidget(p))
            return wnd;
    return nullptr;
}

// Visibility and enabled state are read live and override the stored bits: a widget stamped
// WS_VISIBLE but now hidden is reported without that bit.
DWORD CWnd::GetStyle() const
{
    if (!m_pWidget)
        return 0;
    DWORD s = afx::widgetStyle(m_pWidget);
    s = IsWindowVisible() ? (s | WS_VISIBLE) : (s & ~WS_VISIBLE);
    s = m_pWidget->isEnabled() ? (s & ~WS_DISABLED) : (s | WS_DISABLED);
    return s;
}

void CWnd::SetWindowText(const CString& text)
{
    if (!m_pWidget)
        return;
    // Like the platform, an unchanged text is not set again (no notification).
    if (GetWindowText() == text)
        return;
    afx::setWidgetText(m_pWidget, QString::fromStdString(text));
}

void CWnd::GetWindowText(CString& text) const { text = GetWindowText(); }

CString CWnd::GetWindowText() const
{
    return m_pWidget ? afx::widgetText(m_pWidget).toStdString() : CString();
}

void CWnd::SetDlgItemText(int nID, const CString& text)
{
    if (CWnd* w = GetDlgItem(nID))
        w->SetWindowText(text);
}

CString CWnd::GetDlgItemText(int nID) const
{
    CWnd* w = GetDlgItem(nID);
    return w ? w->GetWindowText() : CString();
}

// Returns the earlier state, not success: nonzero means the window was disabled before the call.
BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    const BOOL wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

// Returns whether the window was visible before, so FALSE is the normal answer to a first show.
BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    const BOOL wasVisible = IsWindowVisible();
    if (nCmdShow == SW_HIDE) {
        ApplyWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        return wasVisible;
    }
    UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (nCmdShow == SW_SHOWNA || nCmdShow == SW_SHOWNOACTIVATE)
        flags |= SWP_NOACTIVATE;
    ApplyWindowPos(nullptr, 0, 0, 0, 0, flags);
    // A handler run by ApplyWindowPos may have destroyed the window, so the pointer is tested
    // again. Minimising, maximising and restoring apply to top-level widgets only.
    if (m_pWidget && m_pWidget->isWindow()) {
        if (nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE)
            m_pWidget->showMinimized();
        else if (nCmdShow == SW_SHOWMAXIMIZED)
            m_pWidget->showMaximized();
        else if (nCmdShow == SW_RESTORE && (m_pWidget->isMinimized() || m_pWidget->isMaximized()))
            m_pWidget->showNormal();
    }
    return wasVisible;
}

// A window hidden by iconifying is still visible to Qt, hence the second test.
BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible() && !IsHiddenIconified(); }

bool CWnd::IsHiddenIconified() const { return m_iconicHide && m_iconicHide->isHidden(); }

BOOL CWnd::IsIconic() const { return m_pWidget && !m_bHideByIconifying && m_pWidget->isMinimized(); }

void CWnd::HideByIconifying() { m_bHideByIconifying = true; }

// False tells ApplyWindowPos to fall back to an ordinary hide. The caller guarantees a widget.
bool CWnd::HideIconified()
{
    QWidget* w = m_pWidget;
    if (!m_bHideByIconifying || !w->isWindow())
        return false;
    // Made here rather than in HideByIconifying because it needs the native window handle. If none
    // can be made, the next hide tries again.
    if (!m_iconicHide) {
        m_iconicHide = platform::IconicHide::create(w->windowHandle());
        if (!m_iconicHide)
            return false;
        // A window manager that does not iconify leaves it on the screen.
        QObject::connect(m_iconicHide.get(), &platform::IconicHide::notIconified, w, [this] {
            if (m_pWidget)
                m_pWidget->hide();
        });
    }
    return m_iconicHide->hide();
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (!m_pWidget)
        return FALSE;
    ApplyWindowPos(pWndInsertAfter, x, y, cx, cy, nFlags);
    return TRUE;
}

// Z order, position and size are applied first, then the messages are sent, and visibility and
// activation follow. A nested call from a handler changes m_bWantVisible, and this outer call acts
// on the final value. With ShowWindow(SW_SHOW) on a hidden window whose handler calls
// ShowWindow(SW_HIDE), the flag goes true, then false, and w->show() is never reached.
void CWnd::ApplyWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = m_pWidget;
    const bool show = flags & SWP_SHOWWINDOW;
    const bool hide = flags & SWP_HIDEWINDOW;
    if (show)
        m_bWantVisible = true;
    // Tested second, so a hide wins when both flags are given.
    if (hide)
        m_bWantVisible = false;

    if (!(flags & SWP_NOZORDER) && after && w->isWindow()) {
        Qt::WindowFlags wf = w->windowFlags();
        if (after == &wndTopMost)
            wf |= Qt::WindowStaysOnTopHint;
        else if (after == &wndNoTopMost)
            wf &= ~Qt::WindowStaysOnTopHint;
        // Setting the flags hides the window even when they are the same, so it is done only on a
        // real change.
        if (wf != w->windowFlags()) {
            const bool visible = IsWindowVisible();
            w->setWindowFlags(wf); // hides the window; shown again below
            // This helper was created from the old native handle, which the flag change may
            // replace; the next hide makes a new one.
            m_iconicHide.reset();
            if (visible && !hide)
                w->show();
        }
        if (after == &wndBottom)
            w->lower();
    }
    if (!(flags & SWP_NOMOVE))
        w->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        if (w->isWindow())
            w->resize(cx, cy);
        else
            w->resize(cx, cy);
    }

    // The handler sees the change first; whatever visibility it leaves
    // (a show turned into a hide) is what reaches the screen.
    WINDOWPOS pos{this, after, w->x(), w->y(), w->width(), w->height(), flags};
    ++m_nShowDepth;
    // Sent only on a real change: showing a visible window compares true with true and sends
    // nothing. WM_WINDOWPOSCHANGED below goes out on each call, after the bridge is tested again
    // because this handler may have detached the window.
    if (m_bridge && (show || hide) && show != bool(IsWindowVisible()))
        m_bridge->send(WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (m_bridge)
        m_bridge->send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    --m_nShowDepth;
    // The handlers may have destroyed or detached the window; w must not be used then.
    if (!m_pWidget)
        return;
    if (show || hide) {
        if (m_bWantVisible && IsHiddenIconified()) {
            m_iconicHide->show();
        } else if (m_bWantVisible && !w->isVisible()) {
            // Set on each show, both on and off, so that one show without activation does not
            // affect the next.
            w->setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
            w->show();
        } else if (!m_bWantVisible && w->isVisible() && !IsHiddenIconified() && !HideIconified()) {
            w->hide();
        }
    }
    // Raised after the show, since a window still hidden is left alone.
    if (!(flags & SWP_NOZORDER) && after == &wndTop && w->isVisible())
        w->raise();
    // Skipped when a handler turned the show into a hide.
    if (show && w->isWindow() && !(flags & SWP_NOACTIVATE) && IsWindowVisible())
        w->activateWindow();
}

// The target is the owner's whole top-level window, or the screen's available area without a
// visible owner. An owner at (100, 100) sized 400 by 300 has its centre at (299, 249), so a 200 by
// 100 window goes to (199, 199).
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    if (!m_pWidget)
        return;
    QRect area;
    QWidget* owner = pAlternateOwner ? pAlternateOwner->GetSafeWidget() : m_pWidget->parentWidget();
    if (owner && owner->isVisible())
        area = QRect(owner->window()->mapToGlobal(QPoint(0, 0)), owner->window()->size());
    else if (const QScreen* s = m_pWidget->screen())
        area = s->availableGeometry();
    const QSize size = m_pWidget->frameGeometry().size();
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // A child moves in its parent's coordinates. The parent exists, since a widget without one is
    // a window.
    if (!m_pWidget->isWindow())
        topLeft = m_pWidget->parentWidget()->mapFromGlobal(topLeft);
    m_pWidget->move(topLeft);
}

CWnd* CWnd::SetFocus()
{
    CWnd* old = GetFocus();
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
    return old;
}

// Knows only this application's widgets: null when the focus is in another program.
CWnd* CWnd::GetFocus() { return FromWidgetOrTemporary(QApplication::focusWidget()); }

BOOL CWnd::SetForegroundWindow()
{
    if (!m_pWidget)
        return FALSE;
    m_pWidget->window()->raise();
    m_pWidget->window()->activateWindow();
    return TRUE;
}

void CWnd::Invalidate(BOOL) { if (m_pWidget) m_pWidget->update(); }

void CWnd::GetClientRect(CRect* pRect) const
{
    // A scrolled control's client area is its viewport, inside frame and bars.
    const QWidget* client = m_pWidget;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget)) {
        // A control sized while hidden lays out its viewport only when shown;
        // lay it out now, as showing would, so that the size is current.
        if (area->testAttribute(Qt::WA_PendingResizeEvent)) {
            QResizeEvent resize(area->size(), QSize());
            QCoreApplication::sendEvent(area, &resize);
            // Cleared so that Qt does not deliver the same resize again on showing.
            area->setAttribute(Qt::WA_PendingResizeEvent, false);
        }
        client = area->viewport();
    }
    *pRect = client ? CRect(0, 0, client->width(), client->height()) : CRect();
}

void CWnd::ScreenToClient(CPoint* p) const
{
    if (m_pWidget)
        *p = CPoint(m_pWidget->mapFromGlobal(p->toQPoint()));
}

// The current message and default flag are saved and restored because handlers send further
// messages; a Default() meant for the inner message must not leak into the outer one.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CMessage msg{message, wParam, lParam, nullptr, 0};
    CMessage* saved = m_pCurrentMsg;
    const bool savedDefault = m_bDefault;
    m_pCurrentMsg = &msg;
    // A reference of its own keeps the flag readable after the object is gone.
    const std::shared_ptr<bool> alive = m_alive;
    const LRESULT r = WindowProc(message, wParam, lParam);
    if (!*alive)
        return r; // the handler deleted this object
    m_pCurrentMsg = saved;
    m_bDefault = savedDefault;
    return r;
}

// Only the numbers are queued: whatever lParam points to must still exist at delivery.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pWidget)
        return FALSE;
    QPointer<QWidget> target(m_pWidget);
    QMetaObject::invokeMethod(
        m_pWidget,
        [target, message, wParam, lParam] {
            // Looked up at delivery, so the message goes to the object attached by then and is
            // dropped if there is none.
            if (CWnd* wnd = CWnd::FromWidget(target))
                wnd->SendMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

void CWnd::Default() { m_bDefault = true; }

// An unhandled message counts as a call to Default(), which makes the bridge pass the event on to
// Qt.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        Default();
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands bypass the plain map lookup, and the handled flag doubles as the message result.
    if (message == WM_COMMAND) {
        const BOOL handled = OnCommand(wParam, lParam);
        if (pResult)
            *pResult = handled;
        return handled;
    }
    CMessage msg{message, wParam, lParam, nullptr, 0};
    if (!DispatchMessageEntry(msg))
        return FALSE;
    if (pResult)
        *pResult = msg.result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The id is in the low word and the code in the high word: 0x00050065 is id 101 with code 5.
    return OnCmdMsg(LOWORD(wParam), static_cast<int>(HIWORD(wParam)), nullptr, nullptr);
}

// Looks for an entry in the control's own map under the shifted message number and calls it
// directly. Finding one counts as handled, which keeps the notification from the parent.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult)
{
    if (message != WM_COMMAND)
        return FALSE;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    if (!e)
        return FALSE;
    CMessage msg{WM_REFLECT_BASE + WM_COMMAND, wParam, 0, nullptr, 0};
    e->pfn(this, msg);
    if (pResult)
        *pResult = msg.result;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (m_pWidget) {
        m_pWidget->setAcceptDrops(bAccept != FALSE);
        afx::setExStyleBit(m_pWidget, WS_EX_ACCEPTFILES, bAccept != FALSE);
    }
}

void AfxSetWindowDestroyedHook(WindowDestroyedHook hook) { windowDestroyedHook() = hook; }

void AfxNotifyParent(QWidget* control, UINT nCode)
{
    if (!control)
        return;
    // The control's own handler may delete it, so the guard is tested before the parents are
    // walked.
    QPointer<QWidget> guard(control);
    const UINT id = afx::widgetId(control);
    // Id and code are cut to 16 bits each: id 70000 would arrive as 4464.
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(nCode));
    CWnd* self = CWnd::FromWidget(control);
    if (self) {
        LRESULT r = 0;
        if (self->OnChildNotify(WM_COMMAND, wParam, 0, &r))
            return;
    }
    if (!guard)
        return;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        if (CWnd* parent = CWnd::FromWidget(p)) {
            // Only the nearest ancestor with an object is told, whether or not it handles the
            // command.
            parent->SendMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(CWnd::FromWidgetOrTemporary(control)));
            return;
        }
    }
}
