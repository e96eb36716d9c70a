#pragma once

// CPropertyPage: one tab of a property sheet (PropertySheet.h), made from a
// child dialog template. The sheet creates the page's window when its tab is
// first shown (OnInitDialog runs then), asks it on leaving the tab
// (OnKillActive: UpdateData(TRUE)) and, when the sheet is confirmed, gives
// every page whose window exists OnApply, which runs OnOK. A page never shown
// gets none of these.
#include "window/Dialog.h"

class QIcon;

// A loaded icon, shared and kept for the program's run as the platform keeps
// icons from LoadIcon.
using HICON = const QIcon*;

// The icon resource nID (<root>/icon/<id>.ico), or nullptr when absent.
HICON AfxLoadIcon(UINT nIDResource);

// Page record flags.
constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USEHICON = 0x0002; // the tab shows hIcon
constexpr DWORD PSP_USETITLE = 0x0008; // the tab shows pszTitle instead of the template caption

struct PROPSHEETPAGE {
    DWORD dwSize = 0;
    DWORD dwFlags = PSP_DEFAULT;
    UINT pszTemplate = 0;
    HICON hIcon = nullptr;
    CString pszTitle;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    // The page record: its flags and icon decide the tab's look.
    PROPSHEETPAGE m_psp;

    // The tab's caption: pszTitle with PSP_USETITLE, else the template's.
    CString GetCaption() const;
    // Marks the page changed (the sheet's Apply step); the programs never do.
    BOOL IsModified() const { return m_bModified; }

    // CPropertyPage
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();

    // CDialog: a page confirms and cancels with its sheet, never alone.
    void OnOK() override;
    void OnCancel() override;
    // Enter and Esc belong to the sheet's buttons.
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    friend class CPropertySheet;
    // Builds the page's window inside container and runs OnInitDialog.
    BOOL CreatePage(QWidget* container);

    BOOL m_bModified = FALSE;
};
