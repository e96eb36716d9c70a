#pragma once

// CView: the window in a frame's client area that shows a document.
// Commands reach the view first, then its document. OnInitialUpdate runs
// when the view is first shown and each time a new or opened document is
// put into it. CFormView is a view made from a child dialog template (its
// controls, data exchange and notifications work as in a dialog); its
// OnInitialUpdate binds and shows the members (UpdateData(FALSE)).
// Views are heap objects that delete themselves with their window.
#include "window/Wnd.h"

class CDocument;
class CFrameWnd;
struct CCreateContext;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Makes the view's widget inside pParent and joins the context's document.
    virtual BOOL Create(CWnd* pParent, UINT nID, CCreateContext* pContext);
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, void* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    // The view's widget (a plain one here; CFormView builds its template).
    virtual QWidget* CreateViewWidget(QWidget* parent);
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;
    friend class CDocument;
};

class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT nIDTemplate);
    void OnInitialUpdate() override;
    // Activated with the focus outside the form: the first control takes it.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    UINT m_nIDTemplate;
};
