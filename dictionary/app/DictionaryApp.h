#pragma once

// The editor's application object: its start-up registers the document
// template and the ".dic" file type, then opens the default dictionary (or a
// file named on the command line) or starts an empty one.
#include "docview/WinApp.h"

class CDictionaryApp : public CWinApp {
public:
    CDictionaryApp();

    // CWinApp
    BOOL InitInstance() override;

protected:
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
