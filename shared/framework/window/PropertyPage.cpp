/*
 * Loads icons through a cache and gives a property page its caption, its window and its default
 * answers to the sheet. The sheet calls CreatePage when a tab is first shown, then the On...
 * handlers, which a page overrides to check or store its data.
 */
#include "window/PropertyPage.h"

#include <map>
#include <memory>

#include <QFile>
#include <QIcon>
#include <QWidget>

#include "window/ResourcePath.h"
#include "window/Resources.h"

HICON AfxLoadIcon(UINT nIDResource)
{
    // Entries are never removed, so the returned pointers stay valid. A missing file is remembered
    // as null and not looked for again.
    static std::map<QString, std::unique_ptr<QIcon>> s_icons;
    const QString path = framework::resourcePath(QStringLiteral("icon"), nIDResource, QStringLiteral("ico"));
    auto found = s_icons.find(path);
    if (found == s_icons.end()) {
        std::unique_ptr<QIcon> icon;
        if (QFile::exists(path))
            icon = std::make_unique<QIcon>(path);
        found = s_icons.emplace(path, std::move(icon)).first;
    }
    return found->second.get();
}

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate)
{
    m_psp.dwSize = sizeof m_psp;
    m_psp.pszTemplate = nIDTemplate;
    // If the caption string is not found the flag stays off, and GetCaption uses the template's
    // caption.
    if (nIDCaption != 0 && AfxLoadString(nIDCaption, m_psp.pszTitle))
        m_psp.dwFlags |= PSP_USETITLE;
}

CPropertyPage::~CPropertyPage() = default;

CString CPropertyPage::GetCaption() const
{
    if (m_psp.dwFlags & PSP_USETITLE)
        return m_psp.pszTitle;
    const DLGTEMPLATE* t = AfxFindDialogTemplate(m_psp.pszTemplate);
    return t ? t->caption : CString();
}

BOOL CPropertyPage::CreatePage(QWidget* container)
{
    // A page that already has a window keeps it.
    if (GetSafeWidget())
        return TRUE;
    if (!CreateFromTemplate(m_psp.pszTemplate, container, true))
        return FALSE;
    QWidget* w = GetSafeWidget();
    w->move(0, 0);
    w->resize(container->size());
    w->show();
    InitDialogAndFocus();
    return TRUE;
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }

// FALSE, when the data does not pass, keeps the sheet on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// An override that returns FALSE stops the sheet from closing.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }
