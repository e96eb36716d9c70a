/*
 * Carries the application object from construction to exit code. The constructor registers the
 * object and installs the message box sink and the window-destroyed hook; AfxWinMain then creates
 * the QApplication, shows waiting boxes and calls InitInstance and Run. When the main window is
 * destroyed, the hook posts a quit request that ends the loop in Run. Idle work hangs on the event
 * dispatcher, so it can be connected only once that exists.
 */
#include "window/WinThread.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QMessageBox>
#include <QPushButton>

#include <deque>
#include <utility>

#include "core/MessageBox.h"
#include "window/CommandIds.h"
#include "window/Wnd.h"

namespace {

bool g_running = false; // inside CWinThread::Run's event loop

CWinThread*& currentApp()
{
    static CWinThread* app = nullptr;
    return app;
}

struct QueuedBox {
    CString text;
    UINT type;
    UINT helpId;
};

// Created on first use, so a box raised during static initialisation finds a constructed queue.
std::deque<QueuedBox>& queuedBoxes()
{
    static std::deque<QueuedBox> q;
    return q;
}

int showMessageBox(const CString& text, UINT nType, UINT)
{
    // The box gets a parent only if the main window is visible; during start-up it stands alone.
    QWidget* parent = nullptr;
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeWidget() && main->GetSafeWidget()->isVisible())
        parent = main->GetSafeWidget();
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(AfxGetAppName()));
    box.setText(QString::fromStdString(text));
    switch (nType & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return (nType & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
}

// Without a QApplication no box can be shown and the caller cannot wait, so the box is queued and
// answered at once: IDYES for the yes/no types, IDOK for the others. The user's later answer is
// not passed back.
int uiMessageBox(const CString& text, UINT nType, UINT nIDHelp)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        queuedBoxes().push_back({text, nType, nIDHelp});
        return (nType & MB_TYPEMASK) == MB_YESNO || (nType & MB_TYPEMASK) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    return showMessageBox(text, nType, nIDHelp);
}

// The program ends when its main window goes.
void endWithMainWindow(CWnd* destroyed)
{
    // Other windows pass through here without effect. The pointer is cleared first, so idle
    // updates and message boxes no longer reach the destroyed window.
    if (CWinThread* app = AfxGetThread(); app && app->m_pMainWnd == destroyed) {
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
}

} // namespace

void AfxInstallMessageBoxSink()
{
    // Later calls do nothing, so a sink set after the first call is not replaced.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetMessageBoxSink(uiMessageBox);
}

// Call it only when the QApplication exists: before that, uiMessageBox puts a box back into the
// queue that this loop is emptying.
void AfxShowQueuedMessageBoxes()
{
    // Boxes raised before any sink was installed (a store built before the
    // application object) come first: they are the oldest.
    for (const EarlyMessageBox& b : TakeEarlyMessageBoxes())
        AfxMessageBox(b.text, b.nType, b.nIDHelp);
    while (!queuedBoxes().empty()) {
        // Taken out of the queue before it is shown, because the box runs its own event loop and a
        // nested call must not show it again.
        QueuedBox b = std::move(queuedBoxes().front());
        queuedBoxes().pop_front();
        AfxMessageBox(b.text, b.type, b.helpId);
    }
}

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread(const char* pszAppName)
{
    if (pszAppName)
        m_pszAppName = pszAppName;
    currentApp() = this;
    AfxInstallMessageBoxSink();
    AfxSetWindowDestroyedHook(endWithMainWindow);
    // A static application object is built before the QApplication and is connected later by
    // AfxWinMain; this serves objects created afterwards.
    if (QCoreApplication::instance())
        ConnectIdle();
}

CWinThread::~CWinThread()
{
    // A newer object may have registered itself meanwhile, and then it stays current.
    if (currentApp() == this)
        currentApp() = nullptr;
}

void CWinThread::SetCommandLine(int argc, char** argv)
{
    // Only the last extension is removed: "tool.v2.exe" gives "tool.v2".
    if (argc > 0 && argv && argv[0])
        m_pszExeName = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString();
    if (m_pszAppName.empty())
        m_pszAppName = m_pszExeName;
    m_arguments.clear();
    for (int i = 1; i < argc; ++i)
        m_arguments.emplace_back(QString::fromLocal8Bit(argv[i]).toStdString());
}

void CWinThread::ConnectIdle()
{
    if (m_bIdleConnected)
        return;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    // The flag is still false here, so a later call can make the connection.
    if (!d)
        return;
    m_bIdleConnected = true;
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, QCoreApplication::instance(), [this] {
        // The connection lasts as long as the QCoreApplication and may outlive this object, so the
        // pointer is compared before it is used.
        if (currentApp() == this)
            RunIdle();
    });
}

void CWinThread::RunIdle()
{
    // OnIdle may start a nested event loop that is about to wait in turn; the flag stops idle work
    // from re-entering itself.
    if (m_bInIdle)
        return;
    m_bInIdle = true;
    // OnIdle runs before the limit is tested, so one that keeps returning TRUE is called nine
    // times, with n from 0 to 8.
    for (LONG n = 0; OnIdle(n) && n < 8; ++n) {
    }
    m_bInIdle = false;
}

BOOL CWinThread::InitInstance() { return TRUE; }

int CWinThread::ExitInstance() { return 0; }

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount == 0 && m_pMainWnd && m_pMainWnd->GetSafeWidget())
        m_pMainWnd->OnIdleUpdateCmdUI();
    return FALSE;
}

int CWinThread::Run()
{
    // Without a main window nothing would end the loop, so it is not started. The result of exec
    // is not used; ExitInstance supplies the exit code.
    if (m_pMainWnd && m_pMainWnd->GetSafeWidget()) {
        g_running = true;
        QApplication::exec();
        g_running = false;
    }
    return ExitInstance();
}

CWinThread* AfxGetThread() { return currentApp(); }

CWnd* AfxGetMainWnd()
{
    CWinThread* app = AfxGetThread();
    return app ? app->m_pMainWnd : nullptr;
}

CString AfxGetAppName()
{
    if (CWinThread* app = AfxGetThread(); app && !app->m_pszAppName.empty())
        return app->m_pszAppName;
    return QCoreApplication::applicationName().toStdString();
}

void AfxPostQuitMessage(int nExitCode)
{
    // Only the program's own loop ends; a test's or a dialog's goes on.
    if (!g_running)
        return;
    // Queued, so the current handler finishes first; the loop may have ended by the time the call
    // runs, hence the second test.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [nExitCode] { if (g_running) QCoreApplication::exit(nExitCode); }, Qt::QueuedConnection);
}

int AfxWinMain(char* programName, const std::vector<CString>& arguments)
{
    // Qt sees no argument, so none is taken for one of Qt's own options.
    int argc = 1;
    // QApplication keeps referring to argc and argv, so both are declared before it and outlive
    // it.
    char* argv[] = {programName, nullptr};
    CWinThread* app = AfxGetThread();
    AfxInstallMessageBoxSink();
    QApplication qapp(argc, argv);
    // Closing or hiding the last window must not end the program; that is left to
    // endWithMainWindow.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    if (!app)
        return 1;
    app->SetCommandLine(1, argv);
    // Must follow SetCommandLine, which clears m_arguments.
    app->m_arguments = arguments;
    QCoreApplication::setApplicationName(QString::fromStdString(app->m_pszExeName));
    // Declared in this function so that it stays installed until the program returns.
    QTranslator qtTexts;
    if (!app->m_pszQtTranslation.empty()
        && qtTexts.load(QString::fromStdString(app->m_pszQtTranslation), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    app->ConnectIdle();
    AfxShowQueuedMessageBoxes();
    if (!app->InitInstance()) {
        // InitInstance may have created the window before it failed. The quit request from its
        // destruction has no effect, since the loop is not running.
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
