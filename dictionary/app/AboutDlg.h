#pragma once

// The About box: the palette picture at (15, 10), the version texts and the
// OK button. The picture is loaded when the window is created and goes with
// the dialog.
#include "PaletteBitmap.h"
#include "RoundButton.h"
#include "window/Dialog.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDB_ABOUT_PICTURE = 161;

class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg)
public:
    CAboutDlg();
    ~CAboutDlg() override;

    CPaletteBitmap m_picture; // bitmap resource 161
    CRoundButton m_btnOK;     // IDOK, owner-drawn

protected:
    // CWnd
    void DoDataExchange(CDataExchange* pDX) override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
