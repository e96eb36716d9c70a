#pragma once

// CWinApp: the one application object of a program, over QApplication.
//
// A program defines one static object of its CWinApp subclass and calls
// AfxWinMain from main(). AfxWinMain creates the QApplication, shows the
// message boxes queued before it existed, runs InitInstance and, when that
// returns TRUE, the event loop until the main window is destroyed;
// ExitInstance gives the exit code. The program's title (message box
// captions) is the application name given to the constructor, else the
// program file's name without its extension.
//
// Idle time: whenever the event loop is about to wait
// (QAbstractEventDispatcher::aboutToBlock), OnIdle runs, which lets the
// main window update its command states (CWnd::OnIdleUpdateCmdUI).
// Commands that reach the application (the end of the route) are looked up
// in its message map.
#include <vector>

#include "CmdTarget.h"
#include "String.h"

class CWnd;
class QApplication;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the main window is destroyed; returns ExitInstance().
    virtual int Run();
    // lCount counts the idle calls since the last event; TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);

    // The look of the platform's three-dimensional controls is Qt's own.
    void Enable3dControls() {}

    // The program's title: message box captions and the default caption.
    CString m_pszAppName;
    // The program file's name without its folder and extension.
    CString m_pszExeName;
    // Arguments after the program's name.
    std::vector<CString> m_arguments;
    CWnd* m_pMainWnd = nullptr;

    // Runs the idle updates now (tests call it where the loop would block).
    void RunIdle();

protected:
    friend int AfxWinMain(int argc, char** argv);
    void SetCommandLine(int argc, char** argv);
    void ConnectIdle();

private:
    bool m_bInIdle = false;
    bool m_bIdleConnected = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's title (CWinApp::m_pszAppName), or the Qt application name.
CString AfxGetAppName();

// The framework's entry point; main() returns its value.
int AfxWinMain(int argc, char** argv);

// Installs the ui layer's message box: a QMessageBox with the program's
// title; before the QApplication exists, boxes wait and are shown as soon as
// it does (a settings warning during static initialisation). Idempotent.
void AfxInstallMessageBoxSink();
// Shows the boxes that waited for the QApplication.
void AfxShowQueuedMessageBoxes();

// Ends the event loop with nExitCode once control returns to it.
void AfxPostQuitMessage(int nExitCode);
