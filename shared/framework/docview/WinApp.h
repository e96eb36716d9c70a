#pragma once

// CWinApp: the one application object of a program: the message loop of
// CWinThread plus the document side (templates, the File commands, the
// recent-file list and its profile storage), shell registration and help.
// Commands that reach the application (the end of the route) are looked up
// in its message map.
#include <functional>
#include <memory>
#include <vector>

#include "core/String.h"
#include "window/CommandIds.h"
#include "window/WinThread.h"

class CWnd;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class QUrl;

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;

    // The look of the platform's three-dimensional controls is Qt's own.
    void Enable3dControls() {}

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

    // ---- recent files and profile ----------------------------------------
    // Reads the recent-file list (room for nMaxMRU entries) from the
    // settings file: HKEY_CURRENT_USER\Software\<registry key\>profile\Recent File List.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(const CString& path);
    CString GetProfileString(const CString& section, const CString& entry, const CString& defaultValue = CString()) const;
    BOOL WriteProfileString(const CString& section, const CString& entry, const CString* value);
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    CString m_pszRegistryKey;
    CString m_pszProfileName;

    // ---- shell ------------------------------------------------------------
    // Files given on the command line open through OpenDocumentFile.
    void EnableShellOpen() { m_bShellOpen = true; }
    // Registers the template's file type with the user's desktop (XDG): its
    // MIME package (resource mime/<template id>.xml), the scalable document
    // and program icons (icon/<id>.svg) in the hicolor theme and a desktop
    // entry that opens such files with this program. Names derive from
    // m_pszShellName (desktop entry "<name>-open.desktop", MIME type
    // "application/x-<name>"). Unchanged files are not rewritten, and nothing
    // is written when the system already has the type and its icon.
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

protected:
    BOOL OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    bool m_bShellOpen = false;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;

    DECLARE_MESSAGE_MAP()
};

// Opens URLs (help) in the desktop's browser, calling failed() (perhaps
// later) when the desktop has nothing to open them with; tests install their own.
using UrlOpener = std::function<void(const QUrl& url, const std::function<void()>& failed)>;
UrlOpener SetUrlOpener(UrlOpener opener);

CWinApp* AfxGetApp();
