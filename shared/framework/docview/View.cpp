/*
 * Ties a widget to a document and a frame. Create makes the widget through the virtual
 * CreateViewWidget, attaches it, joins the context's document and only then sends the create
 * message, so handlers of that message run with both in place. Commands go to the view's own map
 * and then to the document. CFormView replaces the widget step with a dialog template and adds
 * data exchange and focus handling.
 */
#include "docview/View.h"

#include <QApplication>
#include <QWidget>

#include "docview/Document.h"
#include "docview/FrameWnd.h"
#include "window/ControlFactory.h"
#include "window/Resources.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)

CView::CView() = default;

// The document must not keep a pointer to a view that is gone.
CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const
{
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p))
            return f;
    return nullptr;
}

QWidget* CView::CreateViewWidget(QWidget* parent) { return new QWidget(parent); }

BOOL CView::Create(CWnd* pParent, UINT nID, CCreateContext* pContext)
{
    QWidget* w = CreateViewWidget(pParent ? pParent->GetSafeWidget() : nullptr);
    if (!w)
        return FALSE;
    Attach(w, Ownership::Owned);
    SetDlgCtrlID(static_cast<int>(nID));
    if (pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(this);
    CREATESTRUCT cs;
    cs.hwndParent = pParent;
    cs.lpCreateParams = pContext;
    // For a form this is the fixed size that CreateViewWidget took from the template.
    cs.cx = w->width();
    cs.cy = w->height();
    // A result of -1 refuses the creation: the widget is detached first, then deleted here, and
    // the caller gets FALSE.
    if (SendCreate(cs) == -1) {
        Detach();
        delete w;
        return FALSE;
    }
    return TRUE;
}

// No sender and no hint stand for a full update, which by default is a repaint.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, void*) { Invalidate(); }

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The object must come from new, and nothing may touch it after this call.
void CView::PostNcDestroy() { delete this; }

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

QWidget* CFormView::CreateViewWidget(QWidget* parent)
{
    const DLGTEMPLATE* t = AfxFindDialogTemplate(m_nIDTemplate);
    if (!t) {
        qWarning("form template %u is missing", m_nIDTemplate);
        return nullptr;
    }
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("form%1").arg(m_nIDTemplate));
    w->setFont(AfxDialogFont(t->fontName, t->pointSize));
    w->setFixedSize(AfxDluToPixelsX(t->size.cx), AfxDluToPixelsY(t->size.cy));
    AfxCreateDialogControls(*t, w);
    return w;
}

void CFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    QWidget* form = GetSafeWidget();
    if (!bActivate || !form)
        return;
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the form stays where the user left it.
    if (focus && form->isAncestorOf(focus))
        return;
    // Qt's focus chain is a ring through the whole window, so the walk ends on returning to the
    // form and skips widgets outside it. isVisibleTo also accepts controls whose window is not
    // shown yet.
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (form->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(form) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CFormView::OnInitialUpdate()
{
    // The controls get the members' values before OnUpdate runs, so an override of it finds them
    // filled.
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}
