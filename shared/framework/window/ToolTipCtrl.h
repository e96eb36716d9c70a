#pragma once

// CToolTipCtrl: tooltips for controls of a window. Qt shows a widget's
// tooltip by itself, so relaying mouse messages has nothing left to do.
#include <vector>

#include "core/String.h"
#include "core/Types.h"

class CWnd;
struct MSG;

class CToolTipCtrl {
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // Inactive tooltips are not shown.
    void Activate(BOOL bActivate);
    // The tool's text is the string resource nIDText.
    BOOL AddTool(CWnd* pWnd, UINT nIDText);
    BOOL AddTool(CWnd* pWnd, const CString& text);
    void RelayEvent(MSG* pMsg);

private:
    void Apply();

    struct Tool {
        CWnd* wnd;
        CString text;
    };
    CWnd* m_pParent = nullptr;
    bool m_active = false;
    std::vector<Tool> m_tools;
};
