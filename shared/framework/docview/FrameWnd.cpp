/*
 * Builds a main window on Qt from a single resource id, routes its commands and takes it down
 * again. LoadFrame creates the widget, menu and event filter, then sends the create message, which
 * reaches CreateView through OnCreate and OnCreateClient; InitialUpdateFrame comes afterwards, to
 * pick the active view and show the window. Menu items and shortcuts meet in ExecuteCommand, which
 * sends the command along OnCmdMsg. The active view steers both that route and the title, since
 * the document is found through it. Closing ends in DestroyWindow, after which the frame deletes
 * itself.
 */
#include "docview/FrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "docview/CmdUI_p.h"
#include "docview/ControlBar.h"
#include "docview/Document.h"
#include "docview/View.h"
#include "docview/WinApp.h"
#include "platform/LockKeys.h"
#include "window/CommandIds.h"
#include "window/ResourcePath.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"

namespace {

// The view's area: as large as the view asks, scrolling when the frame is smaller.
class ViewArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea limits its own size hint to a multiple of the font height, which would open
    // large views too small. This one gives the view's full size plus the border on both sides: a
    // 400 by 300 view with a border of 1 asks for 402 by 302.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        return widget()->size() + QSize(f, f);
    }
};

QIcon loadIcon(UINT id)
{
    QIcon icon;
    // The order matters: the ico file replaces the whole icon, while png and svg add to it, so ico
    // has to come first. When none of the files exists the icon stays null and LoadFrame sets
    // none.
    for (const char* ext : {"ico", "png", "svg"}) {
        const QString path = framework::resourcePath(QStringLiteral("icon"), id, QString::fromLatin1(ext));
        if (QFile::exists(path)) {
            if (QString::fromLatin1(ext) == QLatin1String("ico"))
                icon = QIcon(path);
            else
                icon.addFile(path);
        }
    }
    return icon;
}

std::vector<CString> localFiles(const QMimeData* mime)
{
    std::vector<CString> out;
    if (!mime || !mime->hasUrls())
        return out;
    // Links that are not local files are skipped, so dragging only web addresses gives an empty
    // list, and the event filter then leaves the drag alone.
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile())
            out.push_back(u.toLocalFile().toStdString());
    return out;
}

} // namespace

// Status prompts and dropped files for one frame.
class FrameEventHelper : public QObject {
public:
    explicit FrameEventHelper(CFrameWnd* frame) : m_frame(frame) {}
    // The filter sits on the application and sees the events of every object, including those of
    // other frames, so each case first checks that the event belongs to this frame. Returning true
    // ends the event; false lets it go on as usual.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        QWidget* frameWidget = m_frame->GetSafeWidget();
        if (!frameWidget || !obj->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(obj);
        switch (ev->type()) {
        case QEvent::StatusTip:
            // Qt passes a status tip up from the hovered widget through its parents, so it is
            // taken only when it reaches the frame. Consuming it there keeps QMainWindow from
            // handling it too.
            if (w != frameWidget)
                return false;
            m_frame->SetMessageText(static_cast<QStatusTipEvent*>(ev)->tip().toStdString());
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Comparing the top-level window accepts drops on any child inside the frame but not
            // on a dialog, which is a window of its own.
            if (w->window() != frameWidget || !(afx::widgetExStyle(frameWidget) & WS_EX_ACCEPTFILES))
                return false;
            auto* drop = static_cast<QDropEvent*>(ev);
            const std::vector<CString> files = localFiles(drop->mimeData());
            if (files.empty())
                return false;
            // Enter and move events need accepting as well, or Qt would never deliver the drop.
            drop->acceptProposedAction();
            if (ev->type() == QEvent::Drop) {
                // Opened once the drag is over, outside the drop's own handling.
                QPointer<QWidget> guard(frameWidget);
                CFrameWnd* frame = m_frame;
                QMetaObject::invokeMethod(
                    frameWidget, [guard, frame, files] {
                        // The frame may be destroyed before this queued call runs. The guard turns
                        // null with the widget, and the second test makes sure the widget still
                        // belongs to this frame before the pointer is used.
                        if (guard && CWnd::FromWidget(guard) == frame)
                            frame->OnDropFiles(files);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    CFrameWnd* m_frame;
};

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    OnWmCreate(&CFrameWnd::OnCreate),
    OnWmClose(&CFrameWnd::OnClose),
    OnCommandEx(ID_VIEW_TOOLBAR, &CFrameWnd::OnBarCheck),
    OnCommandEx(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck),
    OnUpdateCommandUI(ID_VIEW_TOOLBAR, &CFrameWnd::OnUpdateControlBarMenu),
    OnUpdateCommandUI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu),
    OnUpdateCommandUI(ID_INDICATOR_CAPS, &CFrameWnd::OnUpdateKeyIndicator),
    OnUpdateCommandUI(ID_INDICATOR_NUM, &CFrameWnd::OnUpdateKeyIndicator),
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The helper is null if LoadFrame never got as far as creating it. Otherwise it must leave the
    // application before it is deleted, and the application object must still exist at this point.
    if (m_pEventHelper) {
        QCoreApplication::instance()->removeEventFilter(m_pEventHelper);
        delete m_pEventHelper;
    }
}

QMainWindow* CFrameWnd::mainWindow() const { return qobject_cast<QMainWindow*>(GetSafeWidget()); }

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // A frame is loaded once; a second call on a live frame changes nothing and returns FALSE.
    if (GetSafeWidget())
        return FALSE;
    m_nIDHelp = nIDResource;
    CString docString;
    AfxLoadString(nIDResource, docString);
    m_strTitle = AfxExtractSubString(docString, 0);

    CREATESTRUCT cs;
    cs.hwndParent = pParentWnd;
    cs.style = static_cast<LONG>(dwDefaultStyle);
    cs.lpszName = m_strTitle;
    cs.lpszClass = "AfxFrameOrView";
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs))
        return FALSE;

    // Read back from cs only now, because PreCreateWindow may have changed it.
    const DWORD style = static_cast<DWORD>(cs.style);
    // CustomizeWindowHint switches off the default title bar buttons, so each one appears only if
    // its style bit is set below.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    auto* w = new QMainWindow(pParentWnd ? pParentWnd->GetSafeWidget() : nullptr, flags);
    w->setObjectName(QStringLiteral("frame%1").arg(nIDResource));
    // From here on GetSafeWidget returns the window, which the steps below and the create handlers
    // rely on.
    Attach(w, Ownership::Owned);
    StampWidget(0, "AfxFrameOrView", style, cs.dwExStyle);
    w->setWindowTitle(QString::fromStdString(m_strTitle));
    const QIcon icon = loadIcon(nIDResource);
    if (!icon.isNull())
        w->setWindowIcon(icon);

    // The menu is optional: without one the frame simply has no menu bar.
    if (m_menu.LoadMenuBar(nIDResource, w)) {
        w->setMenuBar(m_menu.menuBar());
        for (QAction* a : m_menu.menuBar()->actions())
            if (a->menu())
                ConnectMenu(a->menu());
        // Command items directly on the bar.
        QObject::connect(m_menu.menuBar(), &QMenuBar::triggered, w, [this](QAction* a) {
            // The menu bar also signals for items inside its drop-down menus, which ConnectMenu
            // already handles. Testing the parent keeps those from being carried out twice.
            if (!a->menu() && a->parent() == m_menu.menuBar())
                ExecuteCommand(CMenu::ActionId(a));
        });
        for (QAction* a : m_menu.commandActions()) {
            CString prompt;
            // For a string "Save the file\nSave" the prompt is "Save the file". A command without
            // a string gets no prompt.
            if (AfxLoadString(CMenu::ActionId(a), prompt))
                a->setStatusTip(QString::fromStdString(AfxExtractSubString(prompt, 0)));
        }
    }
    if (const auto* keys = AfxFindAcceleratorTable(nIDResource))
        m_accelerators = *keys;

    m_pEventHelper = new FrameEventHelper(this);
    QCoreApplication::instance()->installEventFilter(m_pEventHelper);

    // OnCreate returns -1 when the view could not be made. The frame is gone after DestroyWindow,
    // so nothing but the return may follow it.
    if (SendCreate(cs) == -1) {
        DestroyWindow(); // deletes this frame
        return FALSE;
    }
    // Comes after creation because it asks the command route which shortcuts have a handler.
    // InitialUpdateFrame repeats the question once a view is active.
    InstallAccelerators();
    return TRUE;
}

void CFrameWnd::InstallAccelerators()
{
    // Window shortcuts: Qt matches them in every keyboard layout (Ctrl+N also
    // with the Russian layout active) and before the focused field. A command
    // nobody handles gets none, so its keys stay with the field (Ctrl+C).
    QWidget* w = GetSafeWidget();
    for (const ACCELENTRY& a : m_accelerators) {
        auto* action = new QAction(w);
        // The id travels with the action, so that UpdateAccelerators can later find which command
        // to ask about.
        action->setProperty("afxCommand", a.id);
        action->setShortcut(QKeySequence::fromString(QString::fromStdString(a.key), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        const UINT id = a.id;
        QObject::connect(action, &QAction::triggered, w, [this, id] { ExecuteCommand(id); });
        w->addAction(action);
        m_acceleratorActions.push_back(action);
    }
    UpdateAccelerators();
}

void CFrameWnd::UpdateAccelerators()
{
    for (const QPointer<QAction>& action : m_acceleratorActions) {
        if (!action)
            continue;
        AFX_CMDHANDLERINFO info;
        // Passing a handler info makes OnCmdMsg only look for a handler, not run it. A disabled
        // action releases its shortcut, so the key reaches the focused control.
        const bool handled = OnCmdMsg(CMenu::ActionId(action), CN_COMMAND, nullptr, &info);
        if (action->isEnabled() != handled)
            action->setEnabled(handled);
    }
}

void CFrameWnd::ConnectMenu(QMenu* menu)
{
    // The menu is the context object, so the connection ends with it. Only sub-menus present at
    // this moment are connected by the recursion below; one added later would need its own call.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { UpdateMenuItems(menu); });
    QObject::connect(menu, &QMenu::triggered, menu, [this, menu](QAction* a) {
        // Each menu reports the items of its sub-menus too: act once.
        if (!a->menu() && menu->actions().contains(a))
            ExecuteCommand(CMenu::ActionId(a));
    });
    for (QAction* a : menu->actions())
        if (a->menu())
            ConnectMenu(a->menu());
}

void CFrameWnd::UpdateMenuItems(QMenu* menu)
{
    const QList<QAction*> snapshot = menu->actions();
    // An update handler may delete or replace menu items, as a list of recent files does. The
    // copied guarded pointers turn null for deleted items, which are then skipped.
    for (const QPointer<QAction>& a : std::vector<QPointer<QAction>>(snapshot.begin(), snapshot.end())) {
        if (!a || a->isSeparator() || a->menu() || CMenu::ActionId(a) == 0)
            continue;
        ActionCmdUI ui(a);
        ui.DoUpdate(this, m_bAutoMenuEnable);
    }
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* pContext = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
    // Translates success into the create message's convention: 0 continues, -1 abandons the
    // window.
    return OnCreateClient(lpcs, pContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A context without a view class is no error: the frame is then created without a view.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CCmdTarget* object = pContext->m_pNewViewClass->CreateObject();
    // The runtime class may produce something that is not a view; that object is deleted here, and
    // the failure travels back to LoadFrame.
    auto* view = dynamic_cast<CView*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(this, nID, pContext)) {
        delete view;
        return nullptr;
    }
    QWidget* vw = view->GetSafeWidget();
    auto* area = new ViewArea(GetSafeWidget());
    area->setFrameShape(QFrame::NoFrame);
    // Tab goes round the view's controls, never to the area that holds them.
    area->setFocusPolicy(Qt::NoFocus);
    // Equal minimum and maximum sizes mark a view of fixed size, such as a form. It keeps its size
    // inside the area, while other views stretch with the frame.
    const bool fixed = vw->minimumSize() == vw->maximumSize();
    area->setWidgetResizable(!fixed);
    // The scroll area becomes the Qt parent and owner of the view's widget.
    area->setWidget(vw);
    // A form is shown whole: the frame grows with its border but never hides part of it.
    if (fixed)
        area->setMinimumSize(area->sizeHint());
    mainWindow()->setCentralWidget(area);
    m_views.push_back(view);
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Set before the notifications, so a handler that asks for the active view already gets the
    // new one. The old view is told first, and either may be null.
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // Chosen before the title and shortcuts are refreshed, since both depend on the active view.
    // It is done silently because the activation notice follows at the end, once the frame is
    // shown.
    if (!m_pViewActive && !m_views.empty())
        SetActiveView(m_views.front(), FALSE);
    if (bMakeVisible) {
        for (CView* v : std::vector<CView*>(m_views))
            v->OnInitialUpdate();
    }
    (void)pDoc;
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) {
        QWidget* w = GetSafeWidget();
        // The first time, the frame fits its view and bars.
        if (w && !w->property("afxShownOnce").toBool()) {
            w->setProperty("afxShownOnce", true);
            // Sizes as they will be on screen: bars and menu polished first.
            w->ensurePolished();
            // Applies pending layout changes, so the size hint below reflects the final contents.
            if (w->layout())
                w->layout()->activate();
            QSize size = w->sizeHint();
            if (const QScreen* screen = w->screen())
                size = size.boundedTo(screen->availableGeometry().size());
            w->resize(size);
        }
        UpdateAccelerators();
        ActivateFrame();
        // Old and new view are the same here, which tells the view that its frame was activated
        // rather than that the view changed.
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    QWidget* w = GetSafeWidget();
    if (!w)
        return;
    if (nCmdShow == -1)
        nCmdShow = w->isMinimized() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    // A command that hides the window skips this part, so a hidden frame is not brought to the
    // front.
    if (w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    QWidget* w = GetSafeWidget();
    if (!w)
        return;
    CString title = m_strTitle;
    CDocument* doc = GetActiveDocument();
    // With the document "a.txt" and the frame title "Editor" this gives "a.txt - Editor". Without
    // a document or the style bit, the frame's own title stands alone.
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc)
        title = doc->GetTitle() + " - " + m_strTitle;
    w->setWindowTitle(QString::fromStdString(title));
}

void CFrameWnd::OnDropFiles(const std::vector<CString>& paths)
{
    if (paths.empty())
        return;
    ActivateFrame();
    // Only the first of several dropped files is opened.
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(paths.front());
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
    if (QMainWindow* w = mainWindow())
        w->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, const CRect*)
{
    auto* tb = pBar ? qobject_cast<QToolBar*>(pBar->GetSafeWidget()) : nullptr;
    if (!tb || !mainWindow())
        return;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    // The first matching side wins, in the order bottom, left, right; a bar with none of these
    // bits goes to the top.
    const DWORD s = pBar->GetBarStyle();
    if (s & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomToolBarArea;
    else if (s & CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (s & CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    // Asks whether the bar would show once the frame does, which also works before the frame is
    // visible. Putting the state back after docking keeps a hidden bar hidden.
    const bool visible = tb->isVisibleTo(mainWindow());
    mainWindow()->addToolBar(area, tb);
    tb->setVisible(visible);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (pBar && pBar->GetSafeWidget())
        pBar->GetSafeWidget()->setVisible(bShow != FALSE);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    if (!GetSafeWidget())
        return nullptr;
    // Looks at direct children only, so a bar nested in another widget is not found. The result is
    // null when no bar has the id.
    for (QObject* o : GetSafeWidget()->children()) {
        if (!o->isWidgetType())
            continue;
        auto* bar = dynamic_cast<CControlBar*>(CWnd::FromWidget(static_cast<QWidget*>(o)));
        if (bar && static_cast<UINT>(bar->GetDlgCtrlID()) == nID)
            return bar;
    }
    return nullptr;
}

void CFrameWnd::SetMessageText(const CString& text)
{
    if (auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR)))
        bar->SetMessageText(text);
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    // FALSE passes the command on to other handlers when this frame has no such bar.
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->IsWindowVisible() ? 1 : 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    const platform::LockKeys& keys = platform::LockKeys::instance();
    // The pane's enabled state stands for the key being on. The message map sends only the two
    // indicator ids here, so anything but caps lock means num lock.
    pCmdUI->Enable(pCmdUI->m_nID == ID_INDICATOR_CAPS ? keys.CapsLock() : keys.NumLock());
}

void CFrameWnd::ExecuteCommand(UINT nID)
{
    if (nID == 0)
        return;
    // The check is made at the moment of use because a shortcut is live whenever a handler exists,
    // even if the command's update would disable it.
    ProbeCmdUI ui;
    ui.m_nID = nID;
    ui.DoUpdate(this, m_bAutoMenuEnable);
    if (!ui.enabled)
        return;
    OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The first object that handles the command ends the search, so a view can override what the
    // frame or the application would do with the same id.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    QWidget* w = GetSafeWidget();
    if (!w)
        return;
    UpdateAccelerators();
    QPointer<QWidget> guard(w);
    const QObjectList children = w->children();
    for (QObject* o : children) {
        // An update handler may close the frame. The guard is then null, and the loop must leave
        // without touching any member.
        if (!guard)
            return;
        if (!o->isWidgetType())
            continue;
        auto* bar = dynamic_cast<CControlBar*>(CWnd::FromWidget(static_cast<QWidget*>(o)));
        if (bar && bar->IsWindowVisible())
            bar->OnUpdateCmdUI(this, m_bAutoMenuEnable);
    }
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    // A refusal, such as Cancel at the save prompt, leaves the frame open and unchanged.
    if (doc && !doc->CanCloseFrame(this))
        return;
    if (doc)
        doc->OnCloseDocument(); // destroys this frame
    else
        DestroyWindow();
}

BOOL CFrameWnd::DestroyWindow()
{
    if (!GetSafeWidget())
        return FALSE;
    // Cleared first, so that commands and title updates arriving during the teardown do not reach
    // a view being destroyed. The loop uses a copy because views may leave m_views as they go.
    m_pViewActive = nullptr;
    for (CView* v : std::vector<CView*>(m_views))
        v->DestroyWindow(); // each view deletes itself
    m_views.clear();
    // Has to be last: it leads to PostNcDestroy, which deletes the frame.
    return CWnd::DestroyWindow();
}

// Frames must therefore be created with new, and no pointer to one may be used after its window is
// destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }
