#pragma once

// Dialog data exchange. CWnd::UpdateData(bSave) builds a CDataExchange and
// runs DoDataExchange, whose DDX_ / DDV_ calls address controls by id:
//   TRUE  (save and validate): control contents -> members, then checks;
//   FALSE (show):              members -> controls (and DDV_MaxChars sets
//                              the field's typing limit).
// A failed check shows the framework's message (AfxMessageBox), puts the
// focus on the control and makes UpdateData return FALSE.
#include "core/String.h"
#include "core/Types.h"

class CWnd;
class QWidget;

// Thrown by CDataExchange::Fail; UpdateData catches it.
struct CUserException {};

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control nIDC of the dialog; a missing control is a program error
    // and fails the exchange.
    QWidget* PrepareCtrl(int nIDC);
    QWidget* PrepareEditCtrl(int nIDC);
    // Focuses the last prepared control and ends the exchange.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// Check box state: 0 clear, 1 ticked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Binds the control to rControl (once): it then paints and handles it.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Checks the length (saving) or sets the field's typing limit (showing).
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// Characters (not bytes) in a UTF-8 string.
int AfxCharCount(const CString& s);
