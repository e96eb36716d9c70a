#pragma once

// CWinThread: the program's message loop, over QApplication; the base of
// the application object (CWinApp).
//
// A program defines one static object of its application class and calls
// AfxWinMain from main() with its parsed arguments. AfxWinMain creates the
// QApplication, shows the message boxes queued before it existed, runs
// InitInstance and, when that returns TRUE, the event loop until the main
// window is destroyed; ExitInstance gives the exit code. The program's title (message box
// captions) is the application name given to the constructor, else the
// program file's name without its extension.
//
// Idle time: whenever the event loop is about to wait
// (QAbstractEventDispatcher::aboutToBlock), OnIdle runs, which lets the
// main window update its command states (CWnd::OnIdleUpdateCmdUI).
#include <vector>

#include "core/String.h"
#include "window/CmdTarget.h"

class CWnd;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    explicit CWinThread(const char* pszAppName = nullptr);
    ~CWinThread() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the main window is destroyed; returns ExitInstance().
    virtual int Run();
    // lCount counts the idle calls since the last event; TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);

    // The program's title: message box captions and the default caption.
    CString m_pszAppName;
    // The program file's name without its folder and extension.
    CString m_pszExeName;
    // Qt's own texts (standard buttons, file chooser) from this translation
    // of Qt's catalogue ("qtbase_ru"), loaded before the first message box.
    CString m_pszQtTranslation;
    // Arguments after the program's name.
    std::vector<CString> m_arguments;
    CWnd* m_pMainWnd = nullptr;

    // Runs the idle updates now (tests call it where the loop would block).
    void RunIdle();

    void SetCommandLine(int argc, char** argv);

protected:
    friend int AfxWinMain(char* programName, const std::vector<CString>& arguments);
    void ConnectIdle();

private:
    bool m_bInIdle = false;
    bool m_bIdleConnected = false;

    DECLARE_MESSAGE_MAP()
};

// The program's application object, or nullptr.
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
// The program's title (CWinThread::m_pszAppName), or the Qt application name.
CString AfxGetAppName();

// The framework's entry point; main() returns its value. The program has
// parsed its command line itself: arguments become m_arguments, and Qt sees
// only the program's name, so no argument is taken for one of Qt's options.
int AfxWinMain(char* programName, const std::vector<CString>& arguments);

// Installs the window layer's message box: a QMessageBox with the program's
// title; before the QApplication exists, boxes wait and are shown as soon as
// it does (a settings warning during static initialisation). Idempotent.
void AfxInstallMessageBoxSink();
// Shows the boxes that waited for the QApplication, also those the core's
// default sink answered before any sink was installed.
void AfxShowQueuedMessageBoxes();

// Ends the event loop with nExitCode once control returns to it.
void AfxPostQuitMessage(int nExitCode);
