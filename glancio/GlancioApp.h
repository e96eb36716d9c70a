#pragma once

// The spy's application object. Its start-up routine is the program's whole
// life: it loads the dictionary, runs the popup modally (the only loop) and
// writes the dictionary back when the popup ends with OK.
#include "docview/WinApp.h"

class CGlancioApp : public CWinApp {
public:
    CGlancioApp();

    // CWinApp
    BOOL InitInstance() override;
    int ExitInstance() override;
};
