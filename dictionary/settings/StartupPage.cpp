#include "StartupPage.h"

#include "RegistrySettings.h"
#include "SettingsIds.h"
#include "core/AutostartFolder.h"
#include "core/MessageBox.h"
#include "window/DataExchange.h"
#include "window/Resources.h"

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

BOOL CStartupPage::OnApply()
{
    UpdateData(TRUE);
    if (m_bRunAtStartup == 1 && !SpyPathCanStart())
        return FALSE; // the sheet stays open on this page
    return CPropertyPage::OnApply();
}

bool CStartupPage::SpyPathCanStart()
{
    CString program;
    // A value that cannot be read is the store's to report, in EnableAutoStart.
    if (!theSettings.ReadString("Glancio program path", program) || AutostartFolder::refusal(program).isEmpty())
        return true;
    CString format;
    AfxLoadString(IDS_AUTOSTART_REFUSED, format);
    AfxMessageBox(AfxFormatString1(format, program), MB_OK | MB_ICONWARNING);
    return false;
}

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
