#include "ProgramPage.h"

#include "RegistrySettings.h"
#include "SettingsIds.h"
#include "core/MessageBox.h"
#include "window/DataExchange.h"
#include "window/FileDialog.h"

namespace {
// Screen fonts only, start from the page's font, offer colour, underline and
// strike-out, accept only an existing font.
constexpr DWORD kFontChooserFlags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_FORCEFONTEXIST;
static_assert(kFontChooserFlags == 0x10141);

constexpr COLORREF kDefaultColour = 0xFF; // red
const char kDefaultFace[] = "Arial";
} // namespace

IMPLEMENT_DYNAMIC(CProgramPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CProgramPage, CPropertyPage)
    OnBnClicked(IDC_BROWSE, &CProgramPage::OnBrowse),
    OnBnClicked(IDC_CHANGE_FONT, &CProgramPage::OnChangeFont),
END_MESSAGE_MAP()

CProgramPage::CProgramPage()
    : CPropertyPage(IDD_PROGRAM_PAGE)
{
    m_cf = CHOOSEFONT{};
    m_cf.lStructSize = 60;
    m_cf.rgbColors = kDefaultColour;
    m_lf = LOGFONT{};
}

CProgramPage::~CProgramPage() = default;

void CProgramPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BROWSE, m_btnBrowse);
    DDX_Control(pDX, IDC_AUTO_OPEN, m_chkAutoOpen);
    DDX_Check(pDX, IDC_AUTO_OPEN, m_bAutoOpen);
    DDX_Text(pDX, IDC_DOC_PATH, m_strDocPath);
}

BOOL CProgramPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();

    // A failed read has shown its warning and left the path empty.
    theSettings.ReadString("DefaultDocument", m_strDocPath);
    if (!m_strDocPath.empty()) {
        m_bAutoOpen = 1;
    } else {
        m_bAutoOpen = 0;
        m_chkAutoOpen.EnableWindow(FALSE);
    }

    CString name;
    if (!theSettings.ReadString("EnglishFontName", name))
        name = kDefaultFace;
    SetFaceName(m_lf, name);

    theSettings.ReadDword("EnglishFontHeight", &m_lf.lfHeight); // stays 0 on failure
    theSettings.ReadDword("EnglishFontColor", &m_cf.rgbColors); // stays red on failure

    UpdateData(FALSE);
    return TRUE;
}

void CProgramPage::OnBrowse()
{
    CFileDialog chooser(TRUE, nullptr, "*.dic", 0, "Словарь (*.dic) | *.dic ||", nullptr);
    if (chooser.DoModal() == IDOK)
        m_strDocPath = chooser.GetPathName();
    m_chkAutoOpen.EnableWindow(TRUE);
    // Shows the members: the box keeps m_bAutoOpen, the field the path.
    UpdateData(FALSE);
}

void CProgramPage::OnChangeFont()
{
    CFontDialog chooser(&m_lf, kFontChooserFlags, nullptr, nullptr);
    chooser.m_cf.rgbColors = m_cf.rgbColors;
    chooser.DoModal(); // on OK it has rewritten m_lf; on Cancel nothing changed
    m_cf.rgbColors = chooser.GetColor();
}

void CProgramPage::OnOK()
{
    UpdateData(TRUE);
    // Each write stands alone: a failed one shows its warning and the next still runs.
    theSettings.WriteString("DefaultDocument", m_bAutoOpen ? m_strDocPath : CString());
    theSettings.WriteString("EnglishFontName", m_lf.lfFaceName);
    theSettings.WriteDword("EnglishFontHeight", static_cast<DWORD>(m_lf.lfHeight));
    theSettings.WriteDword("EnglishFontColor", m_cf.rgbColors);
    CPropertyPage::OnOK();
}
