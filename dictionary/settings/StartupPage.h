#pragma once

// The settings page "Старт Windows95": whether the spy starts at log-on.
#include "window/PropertyPage.h"

class CStartupPage : public CPropertyPage {
    DECLARE_DYNAMIC(CStartupPage)
public:
    CStartupPage();
    ~CStartupPage() override;

    BOOL m_bRunAtStartup = 0; // check state of 1028

protected:
    // CWnd
    void DoDataExchange(CDataExchange* pDX) override;
    // CDialog
    BOOL OnInitDialog() override;
    // CPropertyPage
    BOOL OnApply() override;
    void OnOK() override;

    // False, after telling the user, when no desktop would start the spy's path.
    bool SpyPathCanStart();

    void OnRunAtStartup();

    DECLARE_MESSAGE_MAP()
};
