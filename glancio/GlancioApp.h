#pragma once

// The spy's application object. Its start-up routine is the program's whole
// life: it loads the dictionary (on a thread of its own, while the popup is
// made), runs the popup modally (the only loop) and writes the dictionary
// back when the popup ends with OK.
#include <memory>
#include <string>
#include <vector>

#include "TermFileLoad.h"
#include "core/String.h"
#include "docview/WinApp.h"

namespace platform {
class InstanceChannel;
}

class CGlancioApp : public CWinApp {
public:
    CGlancioApp();

    // CWinApp
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The display's channel, locked by this process: later starts' requests
    // reach the popup through it while it runs. Null: none is served.
    platform::InstanceChannel* m_pChannel = nullptr;
    // This start's own requests, carried out once the popup runs.
    std::vector<std::string> m_startRequests;

    // Reads the "DefaultDocument" setting and starts reading the dictionary
    // it names on a thread of its own. main calls it before the window
    // system starts; InitInstance when main did not.
    void StartLoadingTerms();

private:
    bool m_settingRead = false;
    CString m_path; // the dictionary file; empty: none
    std::unique_ptr<TermFileLoad> m_termLoad;
};
