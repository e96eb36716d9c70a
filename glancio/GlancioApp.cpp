#include "GlancioApp.h"

#include <QCoreApplication>

#include "GlancioDlg.h"
#include "RegistrySettings.h"
#include "SpyInstance.h"
#include "core/Archive.h"
#include "core/Exceptions.h"
#include "core/MessageBox.h"
#include "platform/InstanceChannel.h"

extern CRegistrySettings theSettings;

CGlancioApp::CGlancioApp() = default;

BOOL CGlancioApp::InitInstance()
{
    Enable3dControls();

    CGlancioDlg dlg;
    m_pMainWnd = &dlg;
    CString path;
    // Ends the program from here: the popup lives on this stack.
    auto end = [&] {
        m_pMainWnd = nullptr;
        return FALSE;
    };

    if (theSettings.ReadString("DefaultDocument", path) && !path.empty()) {
        try {
            dlg.LoadTerms(path);
        } catch (const CArchiveException&) {
            // A damaged file is never trusted nor overwritten.
            AfxMessageBox("The dictionary file \"" + path + "\" is damaged.\n\nGlancio cannot use it and ends.",
                          MB_ICONSTOP);
            return end();
        } catch (const CFileException&) {
            return end();
        }
    } else {
        path.clear();
    }

    if (m_pChannel)
        m_pChannel->listen([this, &dlg](const QByteArray& request) {
            return m_pMainWnd == &dlg ? glancio::CarryOut(dlg, request) : QByteArray("ending");
        });
    for (const std::string& request : m_startRequests)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, &dlg, request] {
                if (m_pMainWnd == &dlg)
                    glancio::CarryOut(dlg, QByteArray::fromStdString(request));
            },
            Qt::QueuedConnection);

    QObject run; // what waits for the popup's run ends with it
    glancio::TellHowToReachWithoutTray(&run);

    const INT_PTR result = dlg.DoModal();
    if (result == IDOK && !path.empty()) {
        try {
            dlg.SaveTerms(path);
        } catch (const CException&) {
            // Deleted, locked or not writable at this instant: nothing is written.
        }
    }
    dlg.TellLostTerms();
    return end();
}

int CGlancioApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}
