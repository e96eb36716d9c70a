#pragma once

// The settings page "Программа": the dictionary file opened at start and the
// font and colour of the English terms. Reads the settings when first shown,
// writes all four on OK.
#include "window/Button.h"
#include "window/FontChooser.h"
#include "window/PropertyPage.h"

class CProgramPage : public CPropertyPage {
    DECLARE_DYNAMIC(CProgramPage)
public:
    CProgramPage();
    ~CProgramPage() override;

    CButton m_btnBrowse;   // 1037
    CButton m_chkAutoOpen; // 1032, enabled and disabled by the page
    BOOL m_bAutoOpen = 0;  // check state of 1032
    CString m_strDocPath;  // text of 1035
    CHOOSEFONT m_cf;       // only rgbColors is used: the English term colour
    LOGFONT m_lf;          // only lfFaceName and lfHeight are read and stored

protected:
    // CWnd
    void DoDataExchange(CDataExchange* pDX) override;
    // CDialog
    BOOL OnInitDialog() override;
    // CPropertyPage
    void OnOK() override;

    void OnBrowse();
    void OnChangeFont();

    DECLARE_MESSAGE_MAP()
};
