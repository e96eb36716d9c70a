#pragma once

// Internal: the command-state object of a menu item or toolbar button.
#include <QAction>

#include "window/CmdTarget.h"
#include "window/Menu.h"

class ActionCmdUI : public CCmdUI {
public:
    explicit ActionCmdUI(QAction* a)
    {
        m_pAction = a;
        m_nID = CMenu::ActionId(a);
    }
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        if (m_pAction->isEnabled() != (bOn != FALSE))
            m_pAction->setEnabled(bOn != FALSE);
    }
    void SetCheck(int nCheck) override { CMenu::SetActionCheck(m_pAction, nCheck != 0); }
    void SetText(const CString& text) override
    {
        const QString t = QString::fromStdString(text);
        if (m_pAction->text() != t)
            m_pAction->setText(t);
    }
};

// Only records whether the command is enabled (before carrying it out).
class ProbeCmdUI : public CCmdUI {
public:
    bool enabled = true;
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        enabled = bOn != FALSE;
    }
};
