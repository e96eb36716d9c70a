/*
 * Gives QWidgets the interface of message-driven windows: a hash maps an attached widget to its
 * CWnd, and a bridge object filters the widget's events and turns them into messages. A message
 * runs through WindowProc and OnWndMsg to the message map or, for commands, to OnCommand. For
 * paint, mouse and close events, an unhandled message or a call of Default lets Qt process the
 * event as usual. Handlers may destroy the window or even the CWnd, so the bridge and SendMessage
 * check what is left after a dispatch. Key presses first pass an application-wide filter.
 */
#include "Wnd.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "Button.h"
#include "DataExchange.h"
#include "Edit.h"
#include "ListBox.h"
#include "Static.h"
#include "Styles.h"
#include "WidgetProperties_p.h"
#include "WinApp.h"

// Markers for the insert-after argument of SetWindowPos. ApplyWindowPos compares addresses, so
// only the identity of these objects counts, not their contents.
const CWnd wndTop;
const CWnd wndBottom;
const CWnd wndTopMost;
const CWnd wndNoTopMost;

namespace {

// Holds at most one CWnd per widget. An entry must go when either side does, which Detach and
// OnWidgetDestroyed see to; a stale one would hand out a dead pointer.
QHash<const QWidget*, CWnd*>& wndMap()
{
    static QHash<const QWidget*, CWnd*> map;
    return map;
}

// Qt reports the buttons as they are after the event, so a left press includes MK_LBUTTON and the
// matching release does not. Other buttons and modifiers add nothing.
UINT keyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= MK_RBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

LPARAM pointParam(QPoint p) { return MAKELPARAM(p.x(), p.y()); }

// Letters, digits and function keys form unbroken runs in both numberings, so the distance from
// the first key carries over: Qt::Key_C gives 0x41 + 2 = 0x43. A key without a mapping gives 0,
// and PreTranslateMessage is still called with that value.
UINT virtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    default: return 0;
    }
}

// Gives every window from the key's receiver up to its top-level window a
// chance to consume the key before the receiver sees it (PreTranslateMessage).
class PreTranslateFilter : public QObject {
public:
    // Installed on the application, this runs before the receiver gets the key; returning true
    // swallows it. While a pop-up is open, keys go straight to Qt.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyRelease) {
            // The stored pointer is only compared, never followed, as the event may be long gone.
            // Clearing it keeps a later press whose event reuses the address from passing for a
            // repeat.
            m_event = nullptr;
            return false;
        }
        if (ev->type() != QEvent::KeyPress || !obj->isWidgetType() || QApplication::activePopupWidget())
            return false;
        auto* w = static_cast<QWidget*>(obj);
        // A key the receiver ignores travels on to its parents and passes
        // this filter again: only its first delivery counts.
        if (ev == m_event && m_origin && w != m_origin && w->isAncestorOf(m_origin))
            return false;
        m_event = ev;
        m_origin = w;
        auto* key = static_cast<QKeyEvent*>(ev);
        MSG msg;
        msg.event = ev;
        msg.message = WM_KEYDOWN;
        msg.wParam = virtualKey(key->key());
        // A receiver without a CWnd gets a temporary one here, so the walk below finds an object
        // for it as well.
        msg.hwnd = CWnd::FromWidgetOrTemporary(w);
        QPointer<QWidget> guard(w);
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (CWnd* wnd = CWnd::FromWidget(p)) {
                if (wnd->PreTranslateMessage(&msg))
                    return true;
                // The handler destroyed the receiver, so the walk ends and the key counts as
                // consumed: there is no widget left to take it.
                if (!guard)
                    return true;
            }
            if (p->isWindow())
                break;
        }
        return false;
    }

private:
    const QEvent* m_event = nullptr;
    QPointer<QWidget> m_origin;
};

void installPreTranslateFilter()
{
    static PreTranslateFilter* filter = nullptr;
    // Attach calls this every time. Nothing happens until the application object exists; then one
    // filter is installed, owned by the application.
    if (!filter && QCoreApplication::instance()) {
        filter = new PreTranslateFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

// True while a bridge runs a handler. DestroyWindow then defers deleting the widget, because the
// event code that led to the handler still uses it.
bool dispatchInProgress = false;

} // namespace

// Turns the widget's events into window messages for its CWnd.
class CWndBridge : public QObject {
public:
    explicit CWndBridge(CWnd* owner) : m_owner(owner) {}

    // Sends message; true when a handler consumed it (did not ask for default).
    bool send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult = nullptr)
    {
        // A message without a map entry ends here, so an override of WindowProc does not see it
        // for a widget event. SendMessage makes no such check.
        if (!m_owner->FindMessageEntry(message, 0, 0))
            return false;
        CMessage msg{message, wParam, lParam, nullptr, 0};
        // Handlers nest, for instance when one resizes its own window, so the outer message and
        // default flag are kept and put back afterwards.
        CMessage* savedMsg = m_owner->m_pCurrentMsg;
        const bool savedDefault = m_owner->m_bDefault;
        m_owner->m_pCurrentMsg = &msg;
        m_owner->m_bDefault = false;
        const bool savedDispatch = dispatchInProgress;
        dispatchInProgress = true;
        QPointer<CWndBridge> self(this);
        const LRESULT r = m_owner->WindowProc(message, wParam, lParam);
        dispatchInProgress = savedDispatch;
        // The handler may have destroyed its window (and this bridge's owner).
        if (!self || !m_owner) {
            if (pResult)
                *pResult = r;
            return true;
        }
        // Whether the message was consumed depends on the flag, not on the result: a WM_PAINT
        // handler that returns 0 without calling Default still keeps the widget's own painting
        // from running.
        const bool consumed = !m_owner->m_bDefault;
        m_owner->m_pCurrentMsg = savedMsg;
        m_owner->m_bDefault = savedDefault;
        if (pResult)
            *pResult = r;
        return consumed;
    }

    // Returning true keeps the event from the widget. Size, focus, activation and enabling are
    // reported but passed on in any case, since Qt must do its own work for them.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (!m_owner || obj != m_owner->m_pWidget)
            return false;
        auto* w = static_cast<QWidget*>(obj);
        switch (ev->type()) {
        case QEvent::Close: {
            // A handled WM_CLOSE leaves the window open unless the handler destroys it. Even then
            // the widget still exists on return, as DestroyWindow does not delete it during a
            // dispatch.
            if (!send(WM_CLOSE, 0, 0))
                return false;
            ev->ignore();
            return true;
        }
        case QEvent::Paint:
            return send(WM_PAINT, 0, 0);
        case QEvent::Resize: {
            const QSize s = static_cast<QResizeEvent*>(ev)->size();
            send(WM_SIZE, w->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(s.width(), s.height()));
            return false;
        }
        case QEvent::WindowActivate:
            send(WM_ACTIVATE, WA_ACTIVE, 0);
            return false;
        case QEvent::WindowDeactivate:
            send(WM_ACTIVATE, WA_INACTIVE, 0);
            return false;
        case QEvent::FocusIn:
            send(WM_SETFOCUS, 0, 0);
            return false;
        case QEvent::FocusOut:
            send(WM_KILLFOCUS, 0, 0);
            return false;
        case QEvent::EnabledChange:
            send(WM_ENABLE, w->isEnabled(), 0);
            return false;
        case QEvent::Leave:
            send(WM_MOUSELEAVE, 0, 0);
            return false;
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(ev);
            // Moves during a caption drag are not reported as WM_MOUSEMOVE. If the left button
            // turns out to be up, its release was not seen here and the drag ends now.
            if (m_dragging) {
                if (me->buttons() & Qt::LeftButton)
                    w->move(me->globalPosition().toPoint() - m_dragOffset);
                else
                    m_dragging = false;
                return true;
            }
            return send(WM_MOUSEMOVE, keyFlags(me->buttons(), me->modifiers()), pointParam(me->position().toPoint()));
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(ev);
            const bool left = me->button() == Qt::LeftButton;
            const bool right = me->button() == Qt::RightButton;
            if (!left && !right)
                return false;
            const LPARAM pt = pointParam(me->position().toPoint());
            const WPARAM flags = keyFlags(me->buttons(), me->modifiers());
            if (ev->type() == QEvent::MouseButtonPress) {
                // The hit test is asked only for a left press on a top-level window whose class
                // handles it. It gets screen coordinates, while the button messages carry widget
                // coordinates. An answer other than HTCAPTION leads to an ordinary button press.
                if (left && w->isWindow() && m_owner->FindMessageEntry(WM_NCHITTEST, 0, 0)) {
                    LRESULT hit = HTCLIENT;
                    const QPoint g = me->globalPosition().toPoint();
                    send(WM_NCHITTEST, 0, MAKELPARAM(g.x(), g.y()), &hit);
                    if (hit == HTCAPTION) {
                        // The window moves itself: a window manager's move
                        // grabs the keyboard, and the window would lose its
                        // activation, as a caption drag never makes it.
                        m_dragOffset = g - w->pos();
                        m_dragging = true;
                        return true;
                    }
                }
                return send(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, flags, pt);
            }
            if (ev->type() == QEvent::MouseButtonRelease) {
                if (left && m_dragging) {
                    m_dragging = false;
                    return true;
                }
                return send(left ? WM_LBUTTONUP : WM_RBUTTONUP, flags, pt);
            }
            // A right double click has no message here and goes on to Qt.
            return left && send(WM_LBUTTONDBLCLK, flags, pt);
        }
        default:
            return false;
        }
    }

    // Null once the CWnd has detached. The bridge may outlive that until its deferred deletion,
    // and events then pass through untouched.
    CWnd* m_owner;
    // Cut by Detach, so that a widget destroyed later no longer reports to a CWnd it has left.
    QMetaObject::Connection m_destroyed;
    // A drag by the caption (WM_NCHITTEST answered HTCAPTION).
    bool m_dragging = false;
    // Distance from the window's position to the point pressed. A window at (100, 100) pressed at
    // (130, 110) stores (30, 10); moving the mouse to (230, 160) then puts the window at (200,
    // 150).
    QPoint m_dragOffset;
};

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// An owned widget goes with the object, a borrowed one is only let go. m_alive is cleared first,
// so that a SendMessage still running on this object learns that it is gone.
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

// Picks the wrapper's type by the widget's class name, with a plain CWnd for other names. The
// caller does not own the result: it lives as long as the widget, even after a permanent object
// has taken its place.
CWnd* CWnd::FromWidgetOrTemporary(QWidget* w)
{
    if (!w)
        return nullptr;
    if (CWnd* wnd = FromWidget(w))
        return wnd;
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
    // Attach makes its own connection to destroyed, and Qt runs slots in the order they were
    // connected. The wrapper has thus let go of the widget before the lambda below deletes it.
    temp->Attach(w, Ownership::Borrowed);
    afx::setTemporary(w, true);
    // The temporary object dies with its widget.
    QObject::connect(w, &QObject::destroyed, w, [temp] { delete temp; });
    return temp;
}

// Fails when this object already has a widget or the widget already has a permanent CWnd.
// OnAttachWidget and PreSubclassWindow run last, with the map entry and the bridge in place, so
// messages already work in them.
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
    installPreTranslateFilter();
    m_pWidget = w;
    m_ownership = ownership;
    wndMap().insert(w, this);
    m_bridge = std::make_unique<CWndBridge>(this);
    w->installEventFilter(m_bridge.get());
    m_bridge->m_destroyed = QObject::connect(w, &QObject::destroyed, m_bridge.get(), [this] { OnWidgetDestroyed(); });
    OnAttachWidget();
    PreSubclassWindow();
    return TRUE;
}

// Returns the widget without deleting it, even an owned one; its lifetime is then up to the caller
// or its Qt parent.
QWidget* CWnd::Detach()
{
    QWidget* w = m_pWidget;
    if (!w)
        return nullptr;
    // Must run while m_pWidget is still set, so that an override can reach the widget it is
    // losing.
    OnDetachWidget();
    QObject::disconnect(m_bridge->m_destroyed);
    w->removeEventFilter(m_bridge.get());
    // The bridge may be inside one of its own dispatches: let it finish.
    m_bridge->m_owner = nullptr;
    m_bridge.release()->deleteLater();
    if (wndMap().value(w) == this)
        wndMap().remove(w);
    m_pWidget = nullptr;
    m_ownership = Ownership::Borrowed;
    return w;
}

// QObject::destroyed comes after the widget's own destructor has run, so the pointer serves only
// as a hash key here and must not be followed. The bridge stays, because this call arrives through
// its connection.
void CWnd::OnWidgetDestroyed()
{
    if (m_pWidget && wndMap().value(m_pWidget) == this)
        wndMap().remove(m_pWidget);
    m_pWidget = nullptr;
    m_ownership = Ownership::Borrowed;
    PostNcDestroy();
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    QWidget* w = pParent ? pParent->GetDlgItemWidget(static_cast<int>(nID)) : nullptr;
    return w && SubclassWindow(w);
}

BOOL CWnd::SubclassWindow(QWidget* w) { return Attach(w, Ownership::Borrowed); }

void CWnd::PreSubclassWindow() {}

void CWnd::StampWidget(UINT nID, const char* className, DWORD style, DWORD exStyle)
{
    afx::stamp(m_pWidget, nID, className, style, exStyle);
}

// Gives 0, meaning go on, when the class has no WM_CREATE entry or its handler asked for the
// default. CreateEx gives up only on -1.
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
    // Attaching comes first because the stamp and the WM_CREATE dispatch both need the widget.
    // PreSubclassWindow therefore runs before id and styles are set.
    Attach(w, Ownership::Owned);
    StampWidget(nID, "", dwStyle, dwExStyle);
    w->setWindowTitle(QString::fromStdString(windowName));
    if (!rect.IsRectEmpty())
        w->setGeometry(rect.toQRect());
    // The structure lives on the stack, so a WM_CREATE handler may use it only during the call.
    // The window is shown after the handler has accepted it.
    CREATESTRUCT cs{pParentWnd, rect.Height(), rect.Width(), rect.top, rect.left, static_cast<LONG>(dwStyle), windowName, "", dwExStyle};
    if (SendCreate(cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget)
        return FALSE;
    // Sent while the widget is still attached, so that the handler can still read its controls.
    if (m_bridge)
        m_bridge->send(WM_DESTROY, 0, 0);
    QWidget* w = m_pWidget;
    const bool owned = m_ownership == Ownership::Owned;
    Detach();
    // A borrowed widget stays as it is. An owned one is hidden at once, so it leaves the screen
    // even when its deletion has to wait.
    if (owned) {
        w->hide();
        // A widget may be destroyed from inside one of its own handlers
        // (a menu command, a close): delete it once the event is done.
        if (dispatchInProgress || QThread::currentThread()->loopLevel() > 0)
            w->deleteLater();
        else
            delete w;
    }
    // The program ends when its main window goes.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    // Comes last, and no member is read after it, so an override may delete the object.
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

// May create a temporary CWnd, which the caller must not delete. The result is null when no child
// has the id.
CWnd* CWnd::GetDlgItem(int nID) const { return FromWidgetOrTemporary(GetDlgItemWidget(nID)); }

// Ancestors without a CWnd are skipped, and no temporary object is made for them.
CWnd* CWnd::GetParent() const
{
    if (!m_pWidget)
        return nullptr;
    for (QWidget* p = m_pWidget->parentWidget(); p; p = p->parentWidget())
        if (CWnd* wnd = FromWidget(p))
            return wnd;
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_pWidget)
        return nullptr;
    return FromWidget(m_pWidget->window());
}

DWORD CWnd::GetStyle() const
{
    if (!m_pWidget)
        return 0;
    // The stored style does not follow later changes of visibility and enabling, so these two bits
    // come from the widget itself.
    DWORD s = afx::widgetStyle(m_pWidget);
    s = m_pWidget->isVisible() ? (s | WS_VISIBLE) : (s & ~WS_VISIBLE);
    s = m_pWidget->isEnabled() ? (s & ~WS_DISABLED) : (s | WS_DISABLED);
    return s;
}

DWORD CWnd::GetExStyle() const { return m_pWidget ? afx::widgetExStyle(m_pWidget) : 0; }

void CWnd::SetStyleBits(DWORD style, DWORD exStyle)
{
    if (m_pWidget) {
        m_pWidget->setProperty(afx::kStyle, static_cast<uint>(style));
        m_pWidget->setProperty(afx::kExStyle, static_cast<uint>(exStyle));
    }
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd)
{
    if (!m_pWidget)
        return FALSE;
    SetStyleBits((afx::widgetStyle(m_pWidget) & ~dwRemove) | dwAdd, GetExStyle());
    return TRUE;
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

int CWnd::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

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

// The result tells the earlier state, not success: TRUE when the window was disabled before. A
// widget under a disabled parent counts as disabled too.
BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    const BOOL wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    const BOOL wasVisible = m_pWidget->isVisible();
    if (nCmdShow == SW_HIDE) {
        ApplyWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        return wasVisible;
    }
    UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (nCmdShow == SW_SHOWNA || nCmdShow == SW_SHOWNOACTIVATE)
        flags |= SWP_NOACTIVATE;
    ApplyWindowPos(nullptr, 0, 0, 0, 0, flags);
    // The handlers run by ApplyWindowPos may have destroyed the window, hence the new test.
    // Minimising, maximising and restoring apply only to top-level windows.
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

BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (!m_pWidget)
        return FALSE;
    ApplyWindowPos(pWndInsertAfter, x, y, cx, cy, nFlags);
    return TRUE;
}

// Common path of ShowWindow, MoveWindow and SetWindowPos. Geometry is applied first, then the
// handlers run, and only then do visibility, raising and activation follow, so a handler can still
// change the outcome.
void CWnd::ApplyWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = m_pWidget;
    const bool show = flags & SWP_SHOWWINDOW;
    const bool hide = flags & SWP_HIDEWINDOW;
    // m_bWantVisible holds the latest wish. If a handler answers a show with ShowWindow(SW_HIDE),
    // the nested call sets it to false, and the outer call then leaves the window hidden.
    if (show)
        m_bWantVisible = true;
    if (hide)
        m_bWantVisible = false;

    if (!(flags & SWP_NOZORDER) && after && w->isWindow()) {
        Qt::WindowFlags wf = w->windowFlags();
        if (after == &wndTopMost)
            wf |= Qt::WindowStaysOnTopHint;
        else if (after == &wndNoTopMost)
            wf &= ~Qt::WindowStaysOnTopHint;
        // Setting window flags hides the window, so it is done only when the stay-on-top flag
        // really changes.
        if (wf != w->windowFlags()) {
            const bool visible = w->isVisible();
            w->setWindowFlags(wf); // hides the window; shown again below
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
    // Sent only when visibility would change: showing a window already visible brings just
    // WM_WINDOWPOSCHANGED.
    if (m_bridge && (show || hide) && show != w->isVisible())
        m_bridge->send(WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (m_bridge)
        m_bridge->send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    --m_nShowDepth;
    // A handler destroyed or detached the window, so w may no longer be used.
    if (!m_pWidget)
        return;
    if (show || hide) {
        if (m_bWantVisible && !w->isVisible()) {
            w->setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
            w->show();
        } else if (!m_bWantVisible && w->isVisible()) {
            w->hide();
        }
    }
    // Unlike the stay-on-top and bottom cases above, this also raises child widgets among their
    // siblings.
    if (!(flags & SWP_NOZORDER) && after == &wndTop && w->isVisible())
        w->raise();
    if (show && w->isWindow() && !(flags & SWP_NOACTIVATE) && w->isVisible())
        w->activateWindow();
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (m_pWidget)
        ApplyWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(const CRect& r, BOOL bRepaint) { MoveWindow(r.left, r.top, r.Width(), r.Height(), bRepaint); }

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    if (!m_pWidget)
        return;
    QRect area;
    QWidget* owner = pAlternateOwner ? pAlternateOwner->GetSafeWidget() : m_pWidget->parentWidget();
    // Centres on the owner's whole top-level window, or on the screen's free area when the owner
    // is missing or hidden.
    if (owner && owner->isVisible())
        area = QRect(owner->window()->mapToGlobal(QPoint(0, 0)), owner->window()->size());
    else if (const QScreen* s = m_pWidget->screen())
        area = s->availableGeometry();
    const QSize size = m_pWidget->frameGeometry().size();
    // On an area of 1920 by 1080 at the origin the centre is (959, 539); a window of 400 by 300
    // then goes to (759, 389).
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // A child's position is relative to its parent, so the screen point is converted. A widget
    // that is not a window always has a parent.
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

void CWnd::InvalidateRect(const CRect* pRect, BOOL)
{
    if (!m_pWidget)
        return;
    if (pRect)
        m_pWidget->update(pRect->toQRect());
    else
        m_pWidget->update();
}

// repaint draws before it returns, whereas the update calls above only queue a paint.
void CWnd::UpdateWindow() { if (m_pWidget) m_pWidget->repaint(); }
void CWnd::RedrawWindow() { UpdateWindow(); }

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
            area->setAttribute(Qt::WA_PendingResizeEvent, false);
        }
        client = area->viewport();
    }
    *pRect = client ? CRect(0, 0, client->width(), client->height()) : CRect();
}

void CWnd::GetWindowRect(CRect* pRect) const
{
    if (!m_pWidget) {
        *pRect = CRect();
        return;
    }
    if (m_pWidget->isWindow()) {
        *pRect = CRect(m_pWidget->frameGeometry());
    } else {
        // The right and bottom edges lie just past the widget: a child of 80 by 20 at screen point
        // (300, 200) gives (300, 200, 380, 220).
        const QPoint g = m_pWidget->mapToGlobal(QPoint(0, 0));
        *pRect = CRect(g.x(), g.y(), g.x() + m_pWidget->width(), g.y() + m_pWidget->height());
    }
}

void CWnd::ClientToScreen(CPoint* p) const
{
    if (m_pWidget)
        *p = CPoint(m_pWidget->mapToGlobal(p->toQPoint()));
}

void CWnd::ScreenToClient(CPoint* p) const
{
    if (m_pWidget)
        *p = CPoint(m_pWidget->mapFromGlobal(p->toQPoint()));
}

void CWnd::ScreenToClient(CRect* r) const
{
    CPoint tl = r->TopLeft();
    CPoint br = r->BottomRight();
    ScreenToClient(&tl);
    ScreenToClient(&br);
    *r = CRect(tl.x, tl.y, br.x, br.y);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CMessage msg{message, wParam, lParam, nullptr, 0};
    CMessage* saved = m_pCurrentMsg;
    const bool savedDefault = m_bDefault;
    m_pCurrentMsg = &msg;
    // This copy shares the flag but not the object's lifetime, so it can be read even after the
    // handler has deleted the object.
    const std::shared_ptr<bool> alive = m_alive;
    const LRESULT r = WindowProc(message, wParam, lParam);
    if (!*alive)
        return r; // the handler deleted this object
    m_pCurrentMsg = saved;
    m_bDefault = savedDefault;
    return r;
}

// The message is dropped if the widget goes first. Otherwise it reaches whichever CWnd is attached
// on delivery, which need not be this one. Pointers passed in the parameters must stay valid until
// then.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pWidget)
        return FALSE;
    QPointer<QWidget> target(m_pWidget);
    QMetaObject::invokeMethod(
        m_pWidget,
        [target, message, wParam, lParam] {
            if (CWnd* wnd = CWnd::FromWidget(target))
                wnd->SendMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* w = GetDlgItem(nID);
    return w ? w->SendMessage(message, wParam, lParam) : 0;
}

// Only sets the flag that the bridge reads after the handler returns; Qt's own processing happens
// later, when the filter lets the event through.
void CWnd::Default() { m_bDefault = true; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        Default();
    return result;
}

// Commands take their own route through OnCommand, and their result is whether they were handled.
// For other messages a FALSE return makes WindowProc ask for the default.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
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

// The low word is the command or control id and the high word the notification code. A menu choice
// sends the bare id, so an id of 1001 arrives with code 0.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    return OnCmdMsg(LOWORD(wParam), static_cast<int>(HIWORD(wParam)), nullptr, nullptr);
}

// Offers a control its own notification before the parent sees it, looked up by notification code.
// Finding an entry is enough to return TRUE, whatever the handler's result, and the parent is then
// not told.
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

// DoDataExchange stops the exchange by throwing CUserException, which becomes FALSE here. Other
// exceptions pass through to the caller.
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

// Offers the notification to the control's own CWnd first, then sends it as WM_COMMAND to the
// nearest ancestor with a CWnd and to no other, handled or not. The id is cut to 16 bits, so -1
// arrives as 0xFFFF.
void AfxNotifyParent(QWidget* control, UINT nCode)
{
    if (!control)
        return;
    QPointer<QWidget> guard(control);
    const UINT id = afx::widgetId(control);
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(nCode));
    CWnd* self = CWnd::FromWidget(control);
    if (self) {
        LRESULT r = 0;
        if (self->OnChildNotify(WM_COMMAND, wParam, 0, &r))
            return;
    }
    // The control's own handler may have destroyed it, and the walk below would start from a dead
    // widget.
    if (!guard)
        return;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        if (CWnd* parent = CWnd::FromWidget(p)) {
            parent->SendMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(CWnd::FromWidgetOrTemporary(control)));
            return;
        }
    }
}
