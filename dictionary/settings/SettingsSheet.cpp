/*
 * Builds the two-page settings sheet from local objects and runs it modally.
 */
#include "SettingsSheet.h"

#include "ProgramPage.h"
#include "SettingsIds.h"
#include "StartupPage.h"
#include "window/PropertySheet.h"
#include "window/Resources.h"

int RunSettingsSheet()
{
    CString caption;
    if (!AfxLoadString(IDS_SETTINGS_CAPTION, caption))
        return 0;

    CPropertySheet sheet(caption, nullptr, 0);
    CProgramPage program;
    // This flag makes the sheet use the hIcon member for the tab.
    program.m_psp.dwFlags |= PSP_USEHICON;
    program.m_psp.hIcon = AfxLoadIcon(IDI_PROGRAM_PAGE);
    CStartupPage startup;
    startup.m_psp.dwFlags |= PSP_USEHICON;
    startup.m_psp.hIcon = AfxLoadIcon(IDI_STARTUP_PAGE);

    // The sheet gets addresses of locals, which have to live until DoModal returns.
    sheet.AddPage(&program);
    sheet.AddPage(&startup);
    return static_cast<int>(sheet.DoModal());
}
