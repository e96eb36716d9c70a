/*
 * Turns Qt events into window messages and decides whether Qt still gets to see them. Each bridge
 * filters its owner's widget: eventFilter packs the event's data into wParam and lParam, and send
 * runs the owner's WindowProc and reports whether the handler consumed the message. Key presses
 * are offered earlier, by one application-wide filter, to PreTranslateMessage along the parent
 * chain. A handler may destroy its window at any of these points, so guards are tested after the
 * calls.
 */
#include "window/WndBridge_p.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include "window/Wnd.h"

namespace {

// Qt leaves the button just released out of buttons(), so a left release arrives without
// MK_LBUTTON while a left press includes it.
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

// Each coordinate gets 16 bits, x in the low word. A negative one, as on a screen left of the
// primary, must be read back as a signed value.
LPARAM pointParam(QPoint p) { return MAKELPARAM(p.x(), p.y()); }

// Relies on letters, digits and function keys being consecutive in Qt: Key_C gives 0x41 + 2 =
// 0x43. 0 means no counterpart; such keys are still offered to PreTranslateMessage.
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
    // Qt reports Shift+Tab as a key of its own; here both become VK_TAB.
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
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyRelease) {
            // Forgotten because a later event may reuse the same address and would be taken for a
            // repeat.
            m_event = nullptr;
            return false;
        }
        // While a popup such as a menu is open, keys belong to it.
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
        msg.hwnd = CWnd::FromWidgetOrTemporary(w);
        QPointer<QWidget> guard(w);
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (CWnd* wnd = CWnd::FromWidget(p)) {
                if (wnd->PreTranslateMessage(&msg))
                    return true;
                // The handler destroyed the receiver, so the key is reported as consumed to stop
                // Qt from delivering it there.
                if (!guard)
                    return true;
            }
            // Keys do not pass from a dialog to the window that owns it.
            if (p->isWindow())
                break;
        }
        return false;
    }

private:
    // Compared by address only, never dereferenced, since the event may be long gone.
    const QEvent* m_event = nullptr;
    QPointer<QWidget> m_origin;
};

// True while a bridge is running a handler; DestroyWindow then defers deleting the widget.
bool g_dispatchInProgress = false;

} // namespace

namespace afx {

// Called on each Attach; the first one made while the application object exists installs the
// filter, which that object then owns.
void installPreTranslateFilter()
{
    static PreTranslateFilter* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new PreTranslateFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

bool dispatchInProgress() { return g_dispatchInProgress; }

} // namespace afx

// True means consumed: Qt should not process the event. The owner's message and flags are saved
// around the call because handlers can cause nested sends.
bool CWndBridge::send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Without a map entry WindowProc is not called at all, so an override of it does not see these
    // messages from here.
    if (!m_owner->FindMessageEntry(message, 0, 0))
        return false;
    CMessage msg{message, wParam, lParam, nullptr, 0};
    CMessage* savedMsg = m_owner->m_pCurrentMsg;
    const bool savedDefault = m_owner->m_bDefault;
    m_owner->m_pCurrentMsg = &msg;
    // Consumed is the starting assumption; the handler has to call Default() to let the event
    // through.
    m_owner->m_bDefault = false;
    const bool savedDispatch = g_dispatchInProgress;
    g_dispatchInProgress = true;
    // The bridge may be deleted during the call, or outlive its owner with m_owner cleared; both
    // are tested below.
    QPointer<CWndBridge> self(this);
    const LRESULT r = m_owner->WindowProc(message, wParam, lParam);
    // Restored before that test, so that the global flag is right even when the window is gone.
    g_dispatchInProgress = savedDispatch;
    // The handler may have destroyed its window (and this bridge's owner).
    if (!self || !m_owner) {
        if (pResult)
            *pResult = r;
        return true;
    }
    // Read before the outer message's flag is put back over it.
    const bool consumed = !m_owner->m_bDefault;
    m_owner->m_pCurrentMsg = savedMsg;
    m_owner->m_bDefault = savedDefault;
    if (pResult)
        *pResult = r;
    return consumed;
}

bool CWndBridge::eventFilter(QObject* obj, QEvent* ev)
{
    // A detached bridge can still be waiting for its deletion.
    if (!m_owner || obj != m_owner->m_pWidget)
        return false;
    auto* w = static_cast<QWidget*>(obj);
    switch (ev->type()) {
    case QEvent::Close: {
        if (!send(WM_CLOSE, 0, 0))
            return false;
        // Ignoring the event keeps Qt from closing the window; what happens to it is up to the
        // handler.
        ev->ignore();
        return true;
    }
    case QEvent::Paint:
        return send(WM_PAINT, 0, 0);
    case QEvent::Resize: {
        const QSize s = static_cast<QResizeEvent*>(ev)->size();
        // The result is dropped on purpose: Qt must see the resize whatever the handler did. The
        // same goes for activation, focus, enabling and leaving below.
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
        if (m_dragging) {
            // Pressing at (320, 210) on a window at (300, 200) gives the offset (20, 10); with the
            // pointer at (350, 240) the window moves to (330, 230). A move without the left button
            // means the release was missed, and ends the drag.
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
            // The hit test is made only for a left press on a top-level window whose map has an
            // entry for it, and it gets screen coordinates, unlike the other mouse messages.
            if (left && w->isWindow() && m_owner->FindMessageEntry(WM_NCHITTEST, 0, 0)) {
                LRESULT hit = HTCLIENT;
                const QPoint g = me->globalPosition().toPoint();
                send(WM_NCHITTEST, 0, MAKELPARAM(g.x(), g.y()), &hit);
                if (hit == HTCAPTION) {
                    // The window moves itself: a window manager's move grabs
                    // the keyboard, and the window would lose its activation,
                    // as a caption drag never makes it.
                    m_dragOffset = g - w->pos();
                    m_dragging = true;
                    return true;
                }
            }
            return send(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, flags, pt);
        }
        if (ev->type() == QEvent::MouseButtonRelease) {
            // The press that began the drag was not sent as WM_LBUTTONDOWN, so its release is
            // swallowed too.
            if (left && m_dragging) {
                m_dragging = false;
                return true;
            }
            return send(left ? WM_LBUTTONUP : WM_RBUTTONUP, flags, pt);
        }
        // A right double click is left to Qt.
        return left && send(WM_LBUTTONDBLCLK, flags, pt);
    }
    default:
        return false;
    }
}
