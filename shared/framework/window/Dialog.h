#pragma once

// CDialog: a window made from a dialog template (Resources.h).
//
// DoModal builds the window hidden, runs OnInitDialog (the base transfers
// the members to the controls with UpdateData(FALSE) and binds DDX_Control
// members), then runs a modal loop until EndDialog. The window is shown
// once, through ShowWindow, when the loop first goes idle, unless it is
// visible by then or the dialog has already ended; a WM_WINDOWPOSCHANGED
// handler that hides the window during that show keeps it hidden (the loop
// goes on with the window hidden). DoModal returns EndDialog's value: IDOK
// through OnOK, IDCANCEL through OnCancel, -1 when the template is missing.
//
// Keys (PreTranslateMessage): Enter sends the default button's command
// (BS_DEFPUSHBUTTON, else IDOK) unless the focus is on a push button (which
// then is clicked) or on a multi-line field with ES_WANTRETURN; Esc sends
// IDCANCEL. Closing the window sends WM_CLOSE, whose default is IDCANCEL.
// IDOK runs OnOK (UpdateData(TRUE), then EndDialog(IDOK) when it passed);
// IDCANCEL runs OnCancel (EndDialog(IDCANCEL)).
//
// Create makes the same window modeless (shown unless the template lacks
// WS_VISIBLE); CreateIndirectChild fills a child widget for form views and
// property pages.
#include "window/Wnd.h"

class QEventLoop;
struct DLGTEMPLATE;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    BOOL IsModal() const { return m_pLoop != nullptr; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    void NextDlgCtrl();
    // The default button's id (BS_DEFPUSHBUTTON), else IDOK.
    UINT GetDefID() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;

protected:
    // Builds the window (top-level, or a child of parentWidget) from the
    // template: size, caption, font, styles and controls. FALSE when the
    // template is missing.
    BOOL CreateFromTemplate(UINT nIDTemplate, QWidget* parentWidget, bool asChild);
    // Runs OnInitDialog and puts the focus on the first control when it says so.
    void InitDialogAndFocus();

    void OnClose();

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;

private:
    QEventLoop* m_pLoop = nullptr;
    bool m_bEnded = false;

    DECLARE_MESSAGE_MAP()
};
