#include "StartupPage.h"

#include "RegistrySettings.h"
#include "SettingsIds.h"
#include "window/DataExchange.h"

IMPLEMENT_DYNAMIC(CStartupPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CStartupPage, CPropertyPage)
    OnBnClicked(IDC_RUN_AT_STARTUP, &CStartupPage::OnRunAtStartup),
END_MESSAGE_MAP()

CStartupPage::CStartupPage()
    : CPropertyPage(IDD_STARTUP_PAGE)
{
}

CStartupPage::~CStartupPage() = default;

void CStartupPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_RUN_AT_STARTUP, m_bRunAtStartup);
}

BOOL CStartupPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (theSettings.m_bAutoStart)
        m_bRunAtStartup = 1;
    UpdateData(FALSE);
    return TRUE;
}

void CStartupPage::OnRunAtStartup() {}

void CStartupPage::OnOK()
{
    UpdateData(TRUE);
    // Written or deleted again on every OK, also when the box was not touched.
    if (m_bRunAtStartup == 1)
        theSettings.EnableAutoStart();
    else
        theSettings.DisableAutoStart();
    CPropertyPage::OnOK();
}
