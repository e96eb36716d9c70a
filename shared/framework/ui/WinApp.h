#pragma once

// CWinApp: the one application object of a program, over QApplication.
//
// A program defines one static object of its CWinApp subclass and calls
// AfxWinMain from main() with its parsed arguments. AfxWinMain creates the QApplication, shows the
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
#include <functional>
#include <memory>
#include <vector>

#include "CmdTarget.h"
#include "CommandIds.h"
#include "String.h"

class CWnd;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class QApplication;
class QUrl;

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
    // Qt's own texts (standard buttons, file chooser) from this translation
    // of Qt's catalogue ("qtbase_ru"), loaded before the first message box.
    CString m_pszQtTranslation;
    // Arguments after the program's name.
    std::vector<CString> m_arguments;
    CWnd* m_pMainWnd = nullptr;

    // Runs the idle updates now (tests call it where the loop would block).
    void RunIdle();

    // ---- documents --------------------------------------------------------
    // Takes ownership; the first template serves New, Open and opening by path.
    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetFirstDocTemplate() const;
    // Opens path as the document (the one already open under that path is
    // kept); nullptr after the failure has been reported.
    virtual CDocument* OpenDocumentFile(const CString& path);
    // File New and File Open (ID_FILE_NEW, ID_FILE_OPEN) for a program's map.
    void OnFileNew();
    void OnFileOpen();
    // The file chooser with the template's filter; fileName in and out.
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
    // Asks every document to save; FALSE when the user cancelled.
    BOOL SaveAllModified();

    // ---- recent files and profile ----------------------------------------
    // Reads the recent-file list (room for nMaxMRU entries) from the
    // settings file: HKEY_CURRENT_USER\Software\<registry key\>profile\Recent File List.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(const CString& path);
    void SetRegistryKey(const CString& company) { m_pszRegistryKey = company; }
    CString GetProfileString(const CString& section, const CString& entry, const CString& defaultValue = CString()) const;
    BOOL WriteProfileString(const CString& section, const CString& entry, const CString* value);
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    CString m_pszRegistryKey;
    CString m_pszProfileName;

    // ---- shell ------------------------------------------------------------
    // Files given on the command line open through OpenDocumentFile.
    void EnableShellOpen() { m_bShellOpen = true; }
    // Registers each template's file type with the desktop (XDG): a MIME
    // package for "*<ext>", the document icon in the hicolor theme and a
    // desktop entry that opens such files with this program. Names derive
    // from m_pszShellName (desktop entry "<name>-open.desktop", MIME type
    // "application/x-<name>"). Unchanged files are not rewritten.
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    CString m_pszShellName;
    // The icon resources of the program (frame) and of its documents.
    UINT m_nAppIconId = 128;
    UINT m_nDocIconId = 129;

    // ---- help -------------------------------------------------------------
    // HELP_CONTEXT opens the help file at the anchor named by the context
    // number, HELP_FINDER at its top, in the desktop's browser.
    virtual void WinHelp(std::uintptr_t dwData, UINT nCmd = HELP_CONTEXT);
    // <program dir>/../share/<exe>/<exe>.html, else <program dir>/<exe>.html.
    CString m_pszHelpFilePath;

    void SetCommandLine(int argc, char** argv);

protected:
    friend int AfxWinMain(char* programName, const std::vector<CString>& arguments);
    void ConnectIdle();
    BOOL OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    bool m_bShellOpen = false;

private:
    bool m_bInIdle = false;
    bool m_bIdleConnected = false;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;

    DECLARE_MESSAGE_MAP()
};

// Opens URLs (help) in the desktop's browser; tests install their own.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's title (CWinApp::m_pszAppName), or the Qt application name.
CString AfxGetAppName();

// The framework's entry point; main() returns its value. The program has
// parsed its command line itself: arguments become m_arguments, and Qt sees
// only the program's name, so no argument is taken for one of Qt's options.
int AfxWinMain(char* programName, const std::vector<CString>& arguments);

// Installs the ui layer's message box: a QMessageBox with the program's
// title; before the QApplication exists, boxes wait and are shown as soon as
// it does (a settings warning during static initialisation). Idempotent.
void AfxInstallMessageBoxSink();
// Shows the boxes that waited for the QApplication, also those the core's
// default sink answered before any sink was installed.
void AfxShowQueuedMessageBoxes();

// Ends the event loop with nExitCode once control returns to it.
void AfxPostQuitMessage(int nExitCode);
