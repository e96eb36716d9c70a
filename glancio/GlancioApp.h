#pragma once

// The spy's application object. Its start-up routine is the program's whole
// life: it loads the dictionary, runs the popup modally (the only loop) and
// writes the dictionary back when the popup ends with OK.
#include <string>
#include <vector>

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
};
