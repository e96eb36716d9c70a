#include "DictionaryApp.h"

#include <QFileInfo>
#include <QWidget>

#include "AboutDlg.h"
#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "MainFrame.h"
#include "RegistrySettings.h"
#include "Resource.h"
#include "docview/DocTemplate.h"
#include "window/Wnd.h"

BEGIN_MESSAGE_MAP(CDictionaryApp, CWinApp)
    OnCommandId(ID_APP_ABOUT, &CDictionaryApp::OnAppAbout),
    OnCommandId(ID_FILE_NEW, &CWinApp::OnFileNew),
    OnCommandId(ID_FILE_OPEN, &CWinApp::OnFileOpen),
END_MESSAGE_MAP()

CDictionaryApp::CDictionaryApp()
{
    // The desktop knows the program and its files under this name.
    m_pszShellName = "personal-dictionary";
    m_nAppIconId = IDR_MAINFRAME;
    m_nDocIconId = IDI_DOCUMENT;
    // The editor speaks Russian, Qt's own dialogs too.
    m_pszQtTranslation = "qtbase_ru";
}

BOOL CDictionaryApp::InitInstance()
{
    Enable3dControls();
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CDictionaryDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CDictionarySrchView)));

    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    // The desktop starts the editor with the file to open; that file then
    // takes the default document's place.
    CString path;
    BOOL haveDocument = FALSE;
    if (!m_arguments.empty()) {
        path = m_arguments.front();
        haveDocument = TRUE;
    } else {
        haveDocument = theSettings.ReadString("DefaultDocument", path);
    }

    // An editor that has this file open already is raised instead.
    if (haveDocument && !path.empty() && m_channel.RaiseEditorOf(path))
        return FALSE;

    CDocument* doc = nullptr;
    if (haveDocument && !path.empty())
        doc = OpenDocumentFile(path);
    if (!doc)
        OnFileNew();

    if (!m_pMainWnd)
        return FALSE;
    m_pMainWnd->DragAcceptFiles();
    return TRUE;
}

BOOL CDictionaryApp::OnIdle(LONG lCount)
{
    const BOOL more = CWinApp::OnIdle(lCount);
    // The channel follows the document through Open, Save As and New.
    if (lCount == 0) {
        auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
        CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
        m_channel.Follow(doc ? doc->GetPathName() : CString(), [this] { RaiseMainWindow(); });
    }
    return more;
}

void CDictionaryApp::RaiseMainWindow()
{
    QWidget* window = m_pMainWnd ? m_pMainWnd->GetSafeWidget() : nullptr;
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

void CDictionaryApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}
