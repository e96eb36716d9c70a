/*
 * Keeps pairs of control and text and copies the texts into the Qt widgets' own tooltips; AddTool
 * works only after Create got a parent, and no text shows until Activate.
 */
#include "window/ToolTipCtrl.h"

#include <QWidget>

#include "window/Resources.h"
#include "window/Wnd.h"

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD)
{
    m_pParent = pParentWnd;
    return pParentWnd != nullptr;
}

void CToolTipCtrl::Activate(BOOL bActivate)
{
    m_active = bActivate != FALSE;
    Apply();
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText)
{
    CString text;
    AfxLoadString(nIDText, text);
    return AddTool(pWnd, text);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, const CString& text)
{
    if (!m_pParent || !pWnd)
        return FALSE;
    m_tools.push_back({pWnd, text});
    Apply();
    return TRUE;
}

void CToolTipCtrl::RelayEvent(MSG*) {}

void CToolTipCtrl::Apply()
{
    // A control without a widget is skipped and gets its text at a later Apply.
    for (const Tool& tool : m_tools)
        if (QWidget* w = tool.wnd->GetSafeWidget())
            w->setToolTip(m_active ? QString::fromStdString(tool.text) : QString());
}
