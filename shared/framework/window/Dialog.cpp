/*
 * Builds a window from a dialog template and runs it either in a nested event loop or modeless.
 * Creation attaches the widget, sends the create message, makes the controls and then lets
 * OnInitDialog fill them. DoModal blocks in its loop until EndDialog stores the result and stops
 * it, and only then destroys the window, so handlers can still use the controls while closing.
 * Enter, Esc and the close button are all turned into WM_COMMAND messages, which reach OnOK and
 * OnCancel through the message map.
 */
#include "window/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "window/CommandIds.h"
#include "window/ControlFactory.h"
#include "window/Resources.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"
#include "window/WinThread.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    OnCommandId(IDOK, &CDialog::OnOK),
    OnCommandId(IDCANCEL, &CDialog::OnCancel),
    OnWmClose(&CDialog::OnClose),
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

BOOL CDialog::CreateFromTemplate(UINT nIDTemplate, QWidget* parentWidget, bool asChild)
{
    const DLGTEMPLATE* t = AfxFindDialogTemplate(nIDTemplate);
    if (!t) {
        qWarning("dialog template %u is missing", nIDTemplate);
        return FALSE;
    }
    QWidget* w = nullptr;
    if (asChild) {
        w = new QWidget(parentWidget);
    } else {
        Qt::WindowFlags flags = Qt::Dialog;
        // A template without WS_CAPTION gets a frameless window; with a caption, the close button
        // and system menu appear only if WS_SYSMENU is set.
        if (!(t->style & WS_CAPTION))
            flags = Qt::Window | Qt::FramelessWindowHint;
        else {
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (t->style & WS_SYSMENU)
                flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
        }
        w = new QWidget(parentWidget, flags);
    }
    Attach(w, Ownership::Owned);
    StampWidget(asChild ? AFX_IDW_PANE_FIRST : 0, "#32770", t->style, t->exStyle);
    w->setFont(AfxDialogFont(t->fontName, t->pointSize));
    w->setWindowTitle(QString::fromStdString(t->caption));
    w->setFixedSize(AfxDluToPixelsX(t->size.cx), AfxDluToPixelsY(t->size.cy));
    // setFixedSize pinned both the minimum and the maximum. A child pane must follow its parent,
    // so both limits are lifted and the template size remains only as the starting size.
    if (asChild)
        w->setMinimumSize(0, 0), w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), w->resize(AfxDluToPixelsX(t->size.cx), AfxDluToPixelsY(t->size.cy));
    // The window is created before its controls; -1 from OnCreate fails it.
    CREATESTRUCT cs{m_pParentWnd, w->height(), w->width(), 0, 0, static_cast<LONG>(t->style), t->caption, "#32770", t->exStyle};
    if (SendCreate(cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // Runs after SendCreate, so an OnCreate handler cannot find the template's controls yet; work
    // on them belongs in OnInitDialog.
    AfxCreateDialogControls(*t, w);
    return TRUE;
}

void CDialog::InitDialogAndFocus()
{
    // A FALSE from OnInitDialog leaves the focus as the handler set it. The widget is fetched
    // again because the handler may have destroyed the window.
    if (OnInitDialog() && GetSafeWidget()) {
        QWidget* w = GetSafeWidget();
        // A focus already placed inside the dialog is kept; otherwise the first enabled control
        // that accepts Tab gets it.
        if (!w->focusWidget() || !w->isAncestorOf(w->focusWidget())) {
            for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
                if (w->isAncestorOf(c) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
                    c->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    }
}

INT_PTR CDialog::DoModal()
{
    if (GetSafeWidget())
        return -1;
    // Without an explicit parent the main window owns the dialog, unless this dialog is the main
    // window itself. An owner that has no widget is dropped, and the dialog then blocks the whole
    // application instead of one window.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : (AfxGetMainWnd() != this ? AfxGetMainWnd() : nullptr);
    if (owner && !owner->GetSafeWidget())
        owner = nullptr;
    if (!CreateFromTemplate(m_nIDTemplate, owner ? owner->GetSafeWidget()->window() : nullptr, false))
        return -1;
    QWidget* w = GetSafeWidget();
    if (owner)
        w->setWindowModality(Qt::WindowModal);
    else
        w->setWindowModality(Qt::ApplicationModal);
    // Reset before InitDialogAndFocus, since OnInitDialog may call EndDialog. In that case the
    // loop below is skipped and the result stored there is returned.
    m_bEnded = false;
    m_nModalResult = -1;
    CenterWindow(owner);
    InitDialogAndFocus();

    QEventLoop loop;
    if (!m_bEnded) {
        m_pLoop = &loop;
        // The timer fires inside the loop, when the widget may already be gone; the guarded
        // pointer then reads as null and nothing is shown.
        QPointer<QWidget> guard(w);
        // The platform shows a modal dialog when its loop first goes idle.
        QTimer::singleShot(0, &loop, [this, guard] {
            if (guard && !m_bEnded && !guard->isVisible())
                ShowWindow(SW_SHOW);
        });
        loop.exec(QEventLoop::DialogExec);
        m_pLoop = nullptr;
    }
    DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    if (!CreateFromTemplate(nIDTemplate, pParentWnd ? pParentWnd->GetSafeWidget() : nullptr, false))
        return FALSE;
    InitDialogAndFocus();
    // Shows the window only when the style stamped on the widget asks for WS_VISIBLE and GetStyle
    // does not report it yet.
    if (GetSafeWidget() && (GetStyle() & WS_VISIBLE) == 0 && (afx::widgetStyle(GetSafeWidget()) & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return TRUE;
}

// Only stores the result and hides the window. DoModal destroys it after its loop returns, while a
// modeless dialog stays alive but hidden until its owner destroys it.
void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_pLoop) {
        if (GetSafeWidget())
            ShowWindow(SW_HIDE);
        m_pLoop->exit(nResult);
    } else if (GetSafeWidget()) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Goes through the command rather than calling OnCancel directly, so a handler mapped to IDCANCEL
// sees a close just as it sees Esc.
void CDialog::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

namespace {
// The next (or previous) control of the dialog in tab order that takes the focus.
void moveFocus(QWidget* dialog, bool forward)
{
    QWidget* start = QApplication::focusWidget();
    if (!start || !dialog->isAncestorOf(start))
        start = dialog;
    QWidget* w = start;
    // The candidate is tested before the loop condition, so the walk ends after one full round of
    // the focus chain, with the starting control as the last one tried. If none qualifies, the
    // focus stays where it is.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != dialog && dialog->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(dialog) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (w != start);
}
} // namespace

void CDialog::NextDlgCtrl()
{
    if (GetSafeWidget())
        moveFocus(GetSafeWidget(), true);
}

UINT CDialog::GetDefID() const
{
    QWidget* w = GetSafeWidget();
    if (!w)
        return IDOK;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isDefault())
            return afx::widgetId(b);
    return IDOK;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN || !GetSafeWidget())
        return FALSE;
    auto* key = static_cast<const QKeyEvent*>(pMsg->event);
    // Shift is not in the list, so Shift+Enter acts like Enter.
    if (key && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return FALSE;
    // The key's receiver (normally the focus widget).
    QWidget* focus = pMsg->hwnd ? pMsg->hwnd->GetSafeWidget() : nullptr;
    // Keys meant for a widget outside this dialog are passed on; a message without a receiver is
    // still handled here.
    if (focus && !GetSafeWidget()->isAncestorOf(focus) && focus != GetSafeWidget())
        return FALSE;
    if (pMsg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
        if (auto* t = qobject_cast<QTextEdit*>(focus); t && (afx::widgetStyle(t) & ES_WANTRETURN))
            return FALSE;
        // Only push buttons, default push buttons and owner-drawn buttons are clicked by Enter.
        // With the focus on a check box or radio button, Enter falls through to the default
        // button.
        if (auto* b = qobject_cast<QAbstractButton*>(focus); b && afx::widgetClass(b) == "BUTTON"
            && ((afx::widgetStyle(b) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON || (afx::widgetStyle(b) & BS_TYPEMASK) == BS_OWNERDRAW)) {
            b->click();
            return TRUE;
        }
        const UINT id = GetDefID();
        // A disabled default button swallows Enter, so its command cannot be run from the
        // keyboard. An id without a control, such as the IDOK fallback, is still sent.
        if (QWidget* def = GetDlgItemWidget(static_cast<int>(id)); def && !def->isEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
        return TRUE;
    }
    return FALSE;
}
