/*
 * Builds the editor's window and routes its menu commands to the active document and view.
 * OnCreate sets up the toolbar, the status bar and the menu check marks in turn. The command
 * handlers look up the document and view at the moment of the call and do without whichever is
 * absent. Changes to the terms made elsewhere reach the status bar through UpdateTermCount, which
 * is also run when the frame is activated and while the Save command is being updated.
 */
#include "MainFrame.h"

#include <cstdio>

#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "LookupHistoryDialog.h"
#include "Resource.h"
#include "SettingsSheet.h"
#include "TermTransferCommands.h"
#include "docview/WinApp.h"
#include "platform/Clipboard.h"
#include "window/CommandIds.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    OnWmCreate(&CMainFrame::OnCreate),
    OnCommandId(ID_SETTINGS, &CMainFrame::OnSettings),
    OnCommandId(ID_HELP_CONTENTS, &CMainFrame::OnHelpContents),
    OnCommandId(ID_FILE_IMPORT, &CMainFrame::OnFileImport),
    OnCommandId(ID_FILE_EXPORT, &CMainFrame::OnFileExport),
    OnCommandId(ID_VIEW_LOOKUP_HISTORY, &CMainFrame::OnViewLookupHistory),
    OnUpdateCommandUI(ID_FILE_SAVE, &CMainFrame::OnUpdateFileSave),
END_MESSAGE_MAP()

namespace {
// The order fixes the pane numbers: OnCreate sizes panes 0 and 3 by position, so a pane added
// before the term count means changing that 3. UpdateTermCount finds its pane by id and needs no
// change.
const UINT indicators[] = {
    ID_SEPARATOR,       // the message pane
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_TERMS,
};
} // namespace

CMainFrame::CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // Removes the maximize box before the base class sees the style.
    cs.style &= ~static_cast<LONG>(WS_MAXIMIZEBOX);
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The base class goes first, since the bars below are made as children of this window. A
    // result of -1 makes the creation of the window fail.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)
        || !m_wndStatusBar.SetIndicators(indicators, static_cast<int>(std::size(indicators))))
        return -1;
    m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_NOBORDERS, 210);
    m_wndStatusBar.SetPaneInfo(3, ID_INDICATOR_TERMS, SBPS_NORMAL, 130);

    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

    // Both the bar and the frame have to allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    m_bmpMenuCheck.LoadBitmap(IDB_MENU_CHECK);
    // Submenu 1 is the second one of the menu bar, and its first two items are addressed by
    // position: reordering the menu resource moves the check marks to other items. The null bitmap
    // leaves the unchecked state without a picture.
    if (CMenu* view = GetMenu()->GetSubMenu(1)) {
        view->SetMenuItemBitmaps(0, MF_BYPOSITION, nullptr, &m_bmpMenuCheck);
        view->SetMenuItemBitmaps(1, MF_BYPOSITION, nullptr, &m_bmpMenuCheck);
    }

    // Whatever was on the clipboard before the editor started is dropped.
    platform::Clipboard::instance().Empty();
    return 0;
}

void CMainFrame::ActivateFrame(int nCmdShow)
{
    UpdateTermCount();
    CFrameWnd::ActivateFrame(nCmdShow);
}

void CMainFrame::UpdateTermCount()
{
    auto* doc = dynamic_cast<CDictionaryDoc*>(GetActiveDocument());
    // May be called before there is a document or a status bar; then there is nothing to write.
    if (!doc || !m_wndStatusBar.GetSafeWidget())
        return;
    char text[32];
    std::snprintf(text, sizeof text, " %d ", doc->m_terms.GetCount());
    const int pane = m_wndStatusBar.CommandToIndex(ID_INDICATOR_TERMS);
    m_wndStatusBar.SetPaneText(pane, CString(text) + "термин(ов)", TRUE);
}

void CMainFrame::SayInStatusBar(const CString& text) { SetMessageText(text); }

void CMainFrame::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    CDocument* doc = GetActiveDocument();
    if (doc && doc->IsModified()) {
        pCmdUI->Enable(TRUE);
        // Update handlers run again and again, so the count follows edits for as long as the
        // document stays modified.
        UpdateTermCount();
    } else {
        pCmdUI->Enable(FALSE);
    }
}

void CMainFrame::OnSettings()
{
    if (RunSettingsSheet() != IDOK)
        return;
    // The list is refilled after OK so that it is built under the new settings.
    if (auto* view = dynamic_cast<CDictionarySrchView*>(GetActiveView()))
        view->RefillTermList();
}

void CMainFrame::OnHelpContents()
{
    // The context of a command's help is 0x10000 plus the command id.
    AfxGetApp()->WinHelp(0x10000 + ID_HELP_CONTENTS, HELP_CONTEXT);
}

void CMainFrame::OnFileImport()
{
    if (auto* doc = dynamic_cast<CDictionaryDoc*>(GetActiveDocument()))
        RunTermImport(*doc, dynamic_cast<CDictionarySrchView*>(GetActiveView()), GetSafeWidget());
}

void CMainFrame::OnFileExport()
{
    if (auto* doc = dynamic_cast<CDictionaryDoc*>(GetActiveDocument()))
        RunTermExport(*doc, dynamic_cast<CDictionarySrchView*>(GetActiveView()));
}

void CMainFrame::OnViewLookupHistory()
{
    auto* doc = dynamic_cast<CDictionaryDoc*>(GetActiveDocument());
    if (!doc)
        return;
    // The dialog refers to the document's own terms, which is sound because exec returns before
    // this function goes on.
    CLookupHistoryDialog dialog(LookupHistory::Words(LookupHistory().Read()), doc->m_terms, GetSafeWidget());
    if (dialog.exec() != QDialog::Accepted || !dialog.Chosen())
        return;
    if (auto* view = dynamic_cast<CDictionarySrchView*>(GetActiveView()))
        view->OfferWord(*dialog.Chosen());
}
