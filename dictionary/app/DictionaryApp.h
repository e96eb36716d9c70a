#pragma once

// The editor's application object: its start-up registers the document
// template and the ".dic" file type, then opens the default dictionary (or a
// file named on the command line) or starts an empty one.
#include "EditorChannel.h"
#include "docview/WinApp.h"

class CDictionaryApp : public CWinApp {
public:
    CDictionaryApp();

    // CWinApp
    BOOL InitInstance() override;
    BOOL OnIdle(LONG lCount) override;

protected:
    void OnAppAbout();
    void RaiseMainWindow();

    CEditorChannel m_channel;

    DECLARE_MESSAGE_MAP()
};
