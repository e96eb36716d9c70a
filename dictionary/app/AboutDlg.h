#pragma once

// The About box: the palette picture at (15, 10), the version texts and the
// OK button. The picture is loaded when the window is created and goes with
// the dialog.
#include "Button.h"
#include "Dialog.h"
#include "PaletteBitmap.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDB_ABOUT_PICTURE = 161;

class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg)
public:
    CAboutDlg();
    ~CAboutDlg() override;

    CPaletteBitmap m_picture; // bitmap resource 161
    CButton m_btnOK;          // IDOK

protected:
    // CWnd
    void DoDataExchange(CDataExchange* pDX) override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
