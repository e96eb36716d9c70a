// CWinApp: document templates, the File commands, the recent-file list and
// its profile storage, help.
#include "docview/WinApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

#include "core/MessageBox.h"
#include "core/Registry.h"
#include "docview/DocTemplate.h"
#include "docview/Document.h"
#include "docview/FrameWnd.h"
#include "docview/RecentFileList.h"
#include "docview/View.h"
#include "window/CommandIds.h"
#include "window/FileDialog.h"
#include "window/Resources.h"

namespace {

// xdg-open, which finds the desktop's handler; failed() runs when there is
// none: no xdg-open, or it ends with an error (no browser, no handler for the
// file's type). A handler that keeps xdg-open running is a success.
void openWithDesktop(const QUrl& url, const std::function<void()>& failed)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        failed();
        return;
    }
    // The process outlives this function, so the application object owns it until one of the
    // handlers below deletes it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // A program that fails to start never emits finished, so it is dealt with here. Other
        // errors, such as a crash, are left to the finished handler, so that failed() runs once.
        if (error == QProcess::FailedToStart) {
            failed();
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            failed();
        process->deleteLater();
    });
    // The URL is passed percent-encoded as a single argument, with no shell in between.
    process->start(xdgOpen, {QString::fromUtf8(url.toEncoded())});
}

// A reference to the one stored opener, so that SetUrlOpener can replace it and WinHelp can call
// it. It starts as openWithDesktop on first use.
UrlOpener& currentOpener()
{
    static UrlOpener opener = openWithDesktop;
    return opener;
}

// Gives paths the same form as CRecentFileList::Add does, so that they can be compared as strings.
CString normalized(const CString& path)
{
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

} // namespace

// Returns the opener that was in place, so a caller can put it back later. An empty function
// brings back openWithDesktop.
UrlOpener SetUrlOpener(UrlOpener opener)
{
    if (!opener)
        opener = openWithDesktop;
    return std::exchange(currentOpener(), std::move(opener));
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(const char* pszAppName)
    : CWinThread(pszAppName)
{
}

CWinApp::~CWinApp() = default;

// Null when there is no current thread object or it is not a CWinApp. CRecentFileList checks for
// this before it uses the profile.
CWinApp* AfxGetApp() { return dynamic_cast<CWinApp*>(AfxGetThread()); }

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    OnCommandExRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile),
    OnUpdateCommandUIRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &CWinApp::OnUpdateRecentFileMenu),
END_MESSAGE_MAP()

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) { m_templates.emplace_back(pTemplate); }

CDocTemplate* CWinApp::GetFirstDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }

CDocument* CWinApp::OpenDocumentFile(const CString& path)
{
    CDocTemplate* t = GetFirstDocTemplate();
    if (!t)
        return nullptr;
    // Normalizing comes before the comparison, so a relative path also finds the document that is
    // open under its absolute one.
    const CString full = normalized(path);
    // The document open under that path already stays as it is.
    if (CDocument* doc = t->GetOnlyDocument(); doc && !doc->GetPathName().empty() && doc->GetPathName() == full) {
        // The document is not read again, so its unsaved changes survive. Its frame is brought
        // forward if it has a view inside one.
        if (!doc->GetViews().empty())
            if (CFrameWnd* f = doc->GetViews().front()->GetParentFrame())
                f->ActivateFrame();
        return doc;
    }
    return t->OpenDocumentFile(full.c_str());
}

void CWinApp::OnFileNew()
{
    // A null path asks the template for a new document instead of a file.
    if (CDocTemplate* t = GetFirstDocTemplate())
        t->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString path;
    if (!DoPromptFileName(path, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, GetFirstDocTemplate()))
        return;
    OpenDocumentFile(path);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    CString filter;
    CString defaultExt;
    if (pTemplate) {
        CString name, ext;
        if (pTemplate->GetDocString(name, CDocTemplate::filterName) && pTemplate->GetDocString(ext, CDocTemplate::filterExt)) {
            // The extension brings its own dot: the name "Words" and the extension ".DIC" give
            // "Words|*.dic|". The name and the pattern are separated by a bar, and the double bar
            // added below ends the whole filter.
            filter += name + "|*" + QString::fromStdString(ext).toLower().toStdString() + "|";
            defaultExt = ext;
        }
    }
    filter += AfxFrameworkString(AFX_IDS_ALLFILTER) + "|*||";
    // The question about overwriting is added only for saving.
    CFileDialog dlg(bOpenFileDialog, defaultExt.c_str(), fileName.c_str(), lFlags | (bOpenFileDialog ? 0 : OFN_OVERWRITEPROMPT),
                    filter.c_str());
    dlg.m_request.title = AfxFrameworkString(nIDSTitle);
    // On cancel fileName keeps the value it came in with.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    fileName = dlg.GetPathName();
    return TRUE;
}

// ---- recent files and profile ---------------------------------------------

namespace {
// With the registry key "Vendor", the profile name "Edit" and the section "Recent File List" this
// gives "Software\Vendor\Edit\Recent File List". Without a registry key that level drops out, and
// without a profile name the program name takes its place.
CString profileKey(const CWinApp& app, const CString& section)
{
    CString key = "Software\\";
    if (!app.m_pszRegistryKey.empty())
        key += app.m_pszRegistryKey + "\\";
    key += (app.m_pszProfileName.empty() ? app.m_pszExeName : app.m_pszProfileName) + "\\" + section;
    return key;
}
} // namespace

// Set m_pszRegistryKey and m_pszProfileName before this call, since ReadList looks under the key
// built from them. With zero no list is made, and the other methods here check for that.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(const CString& path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

// Returns defaultValue when the key or entry is missing, is not a REG_SZ, or cannot be read.
CString CWinApp::GetProfileString(const CString& section, const CString& entry, const CString& defaultValue) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, profileKey(*this, section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    CString value = defaultValue;
    DWORD type = 0;
    DWORD size = 0;
    // The first query has no buffer and only asks for type and size; the second fills a buffer of
    // that size.
    if (RegQueryValueExA(key, entry.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::string buffer(size, '\0');
        if (RegQueryValueExA(key, entry.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) == ERROR_SUCCESS) {
            buffer.resize(size);
            // The stored size counts the closing NUL that WriteProfileString adds, and it must not
            // become part of the string.
            while (!buffer.empty() && buffer.back() == '\0')
                buffer.pop_back();
            value = buffer;
        }
    }
    RegCloseKey(key);
    return value;
}

BOOL CWinApp::WriteProfileString(const CString& section, const CString& entry, const CString* value)
{
    HKEY key = nullptr;
    const CString path = profileKey(*this, section);
    // Null deletes the entry. A missing key or entry counts as success, so WriteList can clear
    // slots that were never used without stopping early.
    if (!value) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            return TRUE; // nothing to remove
        const LONG r = RegDeleteValueA(key, entry.c_str());
        RegCloseKey(key);
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
    }
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        &disposition)
        != ERROR_SUCCESS)
        return FALSE;
    // The size includes the closing NUL: "abc" is stored as 4 bytes.
    const LONG r = RegSetValueExA(key, entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                                  static_cast<DWORD>(value->size() + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    // The list is created with a start of 0, so the offset from ID_FILE_MRU_FILE1 is the index
    // itself.
    const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetCount())
        return FALSE;
    // A copy, not a reference: opening the file may change the list and move or drop the entry.
    const CString path = (*m_pRecentFileList)[index];
    // A file that cannot be opened leaves the list (its failure was reported).
    if (!OpenDocumentFile(path)) {
        // The path is searched for again, because its index may have changed during the attempt.
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i)
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                break;
            }
    }
    // The command counts as handled even when the file could not be opened.
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (!m_pRecentFileList) {
        pCmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(pCmdUI);
}

// ---- help ---------------------------------------------------------------------

void CWinApp::WinHelp(std::uintptr_t dwData, UINT nCmd)
{
    QString path = QString::fromStdString(m_pszHelpFilePath);
    if (path.isEmpty()) {
        const QString dir = QCoreApplication::applicationDirPath();
        const QString exe = QString::fromStdString(m_pszExeName);
        const QString installed = QStringLiteral("%1/../share/%2/%2.html").arg(dir, exe);
        // The shared folder beside the program's own is tried first; otherwise the file next to
        // the program is used, whether or not it exists.
        path = QFileInfo::exists(installed) ? installed : QStringLiteral("%1/%2.html").arg(dir, exe);
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // The context number becomes the anchor: 1001 opens the page at "#1001". With other commands
    // the URL has no fragment.
    if (nCmd == HELP_CONTEXT)
        url.setFragment(QString::number(static_cast<qulonglong>(dwData)));
    const CString shown = QFileInfo(path).absoluteFilePath().toStdString();
    // The path is captured by value because the opener may report a failure after WinHelp has
    // returned.
    currentOpener()(url, [shown] { AfxMessageBox(AfxFormatString1(AfxFrameworkString(AFX_IDP_HELP_NOT_OPENED), shown), MB_ICONWARNING); });
}
