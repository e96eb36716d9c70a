#include "GlancioApp.h"

#include <QCoreApplication>

#include "GlancioDlg.h"
#include "RegistrySettings.h"
#include "SpyInstance.h"
#include "core/Exceptions.h"
#include "core/MessageBox.h"
#include "platform/InstanceChannel.h"

extern CRegistrySettings theSettings;

CGlancioApp::CGlancioApp() = default;

void CGlancioApp::StartLoadingTerms()
{
    if (m_settingRead)
        return;
    m_settingRead = true;
    if (!theSettings.ReadString("DefaultDocument", m_path) || m_path.empty()) {
        m_path.clear();
        return;
    }
    m_termLoad = std::make_unique<TermFileLoad>(m_path);
}

BOOL CGlancioApp::InitInstance()
{
    Enable3dControls();
    StartLoadingTerms();

    CGlancioDlg dlg;
    m_pMainWnd = &dlg;
    const CString path = m_path;
    // Ends the program from here: the popup lives on this stack.
    auto end = [&] {
        m_pMainWnd = nullptr;
        return FALSE;
    };
    // The popup takes the terms as it is made; a file that could not be read
    // ends the spy before the popup runs.
    if (m_termLoad)
        dlg.TakeTermsWhenMade(std::move(m_termLoad));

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
    switch (dlg.GetLoadFailure()) {
    case CGlancioDlg::LoadFailure::none:
        break;
    case CGlancioDlg::LoadFailure::damaged:
        // A damaged file is never trusted nor overwritten.
        AfxMessageBox("The dictionary file \"" + path + "\" is damaged.\n\nGlancio cannot use it and ends.", MB_ICONSTOP);
        return end();
    case CGlancioDlg::LoadFailure::unreadable:
        return end();
    }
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
