/*
 * Loads the dialog's picture while its window is being created, ties the OK button to its member
 * during data exchange, and draws the picture at each paint.
 */
#include "AboutDlg.h"

#include "core/MessageBox.h"
#include "window/DataExchange.h"
#include "window/PaintDC.h"

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    OnWmCreate(&CAboutDlg::OnCreate),
    OnWmPaint(&CAboutDlg::OnPaint),
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg()
    : CDialog(IDD_ABOUTBOX)
    , m_picture(IDB_ABOUT_PICTURE)
{
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
}

int CAboutDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // A failed base creation is passed on as -1, which stops the window's creation before the
    // picture is loaded.
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Creation comes before the controls are bound: the picture is ready
    // before the first paint.
    m_picture.LoadPicture();
    return 0;
}

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    m_picture.Draw(&dc);
}
