#pragma once

// CPropertySheet: a modal window with one tab per page and the buttons "ОК"
// and "Отмена". Pages are created lazily (see PropertyPage.h). OK takes the
// current page's data (OnKillActive) and then gives every created page
// OnApply, in page order, before DoModal returns IDOK; Cancel, Esc and the
// close box give every created page OnReset and return IDCANCEL. Enter
// presses the focused push button, else OK.
#include <vector>

#include "window/Wnd.h"

class CPropertyPage;
class QTabWidget;
class QDialog;

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(const CString& caption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // The sheet neither owns nor copies its pages; they outlive DoModal.
    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    CPropertyPage* GetActivePage() const;
    // Shows the tab of page nPage (creating the page); FALSE when the current
    // page refuses to be left.
    BOOL SetActivePage(int nPage);

    virtual INT_PTR DoModal(); // IDOK or IDCANCEL; -1 when there are no pages

    // The buttons, as pressing them would.
    void PressOK();
    void PressCancel();

    // Enter on a focused push button of a page presses that button.
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void OnTabChanging(int index);
    void EndSheet(int result);

    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nStartPage = 0;
    std::vector<CPropertyPage*> m_pages;
    QDialog* m_pDialog = nullptr; // alive only during DoModal
    QTabWidget* m_pTabs = nullptr;
    int m_nActive = -1;
    bool m_bSwitching = false;
};
