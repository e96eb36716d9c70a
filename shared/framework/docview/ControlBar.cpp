/*
 * Builds a frame's toolbar and status bar out of Qt widgets and keeps their items in step with the
 * commands they stand for. Create() has to come first, because LoadToolBar() and SetIndicators()
 * return FALSE until there is a widget to fill. Both then record their items in vectors whose
 * positions serve as the item indices. OnUpdateCmdUI() walks these vectors and hands each command
 * to the target through a small command-state object, which writes the answer back to the button
 * or pane.
 */
#include "docview/ControlBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include "docview/CmdUI_p.h"
#include "docview/FrameWnd.h"
#include "window/ClassicPicture_p.h"
#include "window/CommandIds.h"
#include "window/Menu.h"
#include "window/ResourcePath.h"
#include "window/Resources.h"
#include "window/WidgetProperties_p.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// A toolbar picture cut from the strip; the strip's light grey (the classic
// button face) shows the bar's own background.
QIcon toolIcon(const QImage& strip, int index, QSize size)
{
    // The pictures lie side by side in the strip, so the index picks a slice: with buttons 16
    // wide, index 2 copies the columns 32 to 47.
    const QImage img = classic_picture::WithoutFace(strip.copy(index * size.width(), 0, size.width(), size.height()));
    QIcon icon;
    classic_picture::AddCrisp(icon, img);
    // Disabled look from the same pixels, greyed.
    QImage grey = img;
    // Dark pixels become mid-grey and light ones transparent, while pixels already transparent are
    // skipped. Pure red has a qGray of 87 and turns grey; pure yellow has 215 and vanishes. The
    // cast to QRgb needs an image of 32 bits per pixel. scanLine() detaches grey from the data it
    // shares with img, so the normal picture keeps its colours.
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x)
            if (qAlpha(line[x]))
                line[x] = qGray(line[x]) < 128 ? qRgb(128, 128, 128) : qRgba(255, 255, 255, 0);
    }
    classic_picture::AddCrisp(icon, grey, QIcon::Disabled);
    return icon;
}

// Routes a handler's answer to one pane, chosen by m_nIndex, which must therefore be set before
// each DoUpdate(). Going through the bar rather than the label lets a disabled pane remember a new
// text without showing it.
class PaneCmdUI : public CCmdUI {
public:
    explicit PaneCmdUI(CStatusBar* bar) : m_bar(bar) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_bar->EnablePane(static_cast<int>(m_nIndex), bOn);
    }
    void SetText(const CString& text) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), text); }

private:
    CStatusBar* m_bar;
};

// The first match wins, in the order bottom, left, right, and top is the default. CBRS_BOTTOM
// (0x8200) gives the bottom area, and so does CBRS_ALIGN_ANY, since it includes the bottom bit.
Qt::ToolBarArea areaOf(DWORD style)
{
    if (style & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (style & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

} // namespace

// ---- CControlBar ------------------------------------------------------------

void CControlBar::SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

// The style is recorded for any bar, but only a QToolBar acts on it. With no alignment bit set,
// the areas stay empty and the toolbar can be neither moved nor floated.
void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
    if (auto* tb = qobject_cast<QToolBar*>(GetSafeWidget())) {
        Qt::ToolBarAreas areas;
        if (dwDockStyle & CBRS_ALIGN_TOP)
            areas |= Qt::TopToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_BOTTOM)
            areas |= Qt::BottomToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_LEFT)
            areas |= Qt::LeftToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_RIGHT)
            areas |= Qt::RightToolBarArea;
        tb->setAllowedAreas(areas);
        tb->setMovable(areas != Qt::NoToolBarArea);
        tb->setFloatable(areas != Qt::NoToolBarArea);
    }
}

// ---- CToolBar ---------------------------------------------------------------

CToolBar::~CToolBar() = default;

QToolBar* CToolBar::toolBar() const { return qobject_cast<QToolBar*>(GetSafeWidget()); }

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, CRect(), nID); }

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID)
{
    // A bar gets its widget once: a second call fails and leaves the first widget in place.
    if (GetSafeWidget() || !pParentWnd || !pParentWnd->GetSafeWidget())
        return FALSE;
    auto* tb = new QToolBar(pParentWnd->GetSafeWidget());
    tb->setObjectName(QStringLiteral("toolbar"));
    // The bar stays fixed until EnableDocking() allows it some area.
    tb->setMovable(false);
    Attach(tb, Ownership::Owned);
    StampWidget(nID, "ToolbarWindow32", dwStyle, 0);
    // Only the low 16 bits are kept, which hold all the CBRS_ flags: CBRS_TOP, 0x2800, survives
    // whole, while WS_VISIBLE is used below from dwStyle itself.
    m_dwStyle = dwStyle & 0xFFFF;
    // Under a parent that is not a QMainWindow the toolbar remains a plain child widget, without a
    // docking area.
    if (auto* main = qobject_cast<QMainWindow*>(pParentWnd->GetSafeWidget()))
        main->addToolBar(areaOf(dwStyle), tb);
    tb->setVisible(dwStyle & WS_VISIBLE);
    return TRUE;
}

// Replaces the buttons by those of the resource. Widget, template and bitmap are all checked
// before anything is cleared, so a failed call leaves the present buttons working.
BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    QToolBar* tb = toolBar();
    const TOOLBARTEMPLATE* t = AfxFindToolBarTemplate(nIDResource);
    if (!tb || !t)
        return FALSE;
    const QImage strip(framework::resourcePath(QStringLiteral("bitmap"), t->bitmapId, QStringLiteral("bmp")));
    if (strip.isNull())
        return FALSE;
    const QSize size = t->buttonSize.toQSize();
    tb->clear();
    m_items = t->items;
    m_actions.clear();
    tb->setIconSize(size);
    // Counts pictures, not items, because separators have none in the strip: for button,
    // separator, button the pictures used are 0 and 1.
    int picture = 0;
    for (UINT id : m_items) {
        if (id == ID_SEPARATOR) {
            tb->addSeparator();
            // The null entry keeps m_actions parallel to m_items, so that one index fits both.
            m_actions.push_back(nullptr);
            continue;
        }
        auto* a = new QAction(tb);
        a->setProperty("afxCommand", id);
        a->setIcon(toolIcon(strip, picture++, size));
        a->setObjectName(QStringLiteral("command%1").arg(id));
        tb->addAction(a);
        // The frame is looked up at the click, not now, and a click under any other kind of parent
        // does nothing. With tb as context object, the connection ends when the toolbar is
        // destroyed.
        QObject::connect(a, &QAction::triggered, tb, [this, id] {
            if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent()))
                frame->ExecuteCommand(id);
        });
        m_actions.push_back(a);
    }
    ApplyTips();
    return TRUE;
}

void CToolBar::SetBarStyle(DWORD dwStyle)
{
    CControlBar::SetBarStyle(dwStyle);
    ApplyTips();
}

// Splits each command's string into status text (field 0) and tooltip (field 1): "Save the
// document\nSave" gives the tip "Save". It runs after loading and after each style change, as both
// the strings and the CBRS_ flags decide the result. A button without a tip takes the status text
// as its text.
void CToolBar::ApplyTips()
{
    for (size_t i = 0; i < m_actions.size(); ++i) {
        QAction* a = m_actions[i];
        if (!a)
            continue;
        CString prompt;
        AfxLoadString(m_items[i], prompt);
        const QString tip = QString::fromStdString(AfxExtractSubString(prompt, 1));
        const QString status = QString::fromStdString(AfxExtractSubString(prompt, 0));
        a->setToolTip((m_dwStyle & CBRS_TOOLTIPS) ? tip : QString());
        a->setText(tip.isEmpty() ? status : tip);
        a->setStatusTip((m_dwStyle & CBRS_FLYBY) ? status : QString());
    }
    // Without tooltips the buttons must not fall back to their texts.
    if (QToolBar* tb = toolBar())
        tb->setToolTipDuration((m_dwStyle & CBRS_TOOLTIPS) ? -1 : 0);
}

// Returns nullptr for a separator as well as for an index out of range, so callers must test the
// result.
QAction* CToolBar::ActionAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < static_cast<int>(m_actions.size()) ? m_actions[nIndex] : nullptr;
}

// Each button gets a fresh state object, as ActionCmdUI takes its action and command id at
// construction. The index passed on counts separators too, and so can be given to ActionAt().
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (!m_actions[i])
            continue;
        ActionCmdUI ui(m_actions[i]);
        ui.m_nIndex = static_cast<UINT>(i);
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- CStatusBar -------------------------------------------------------------

QStatusBar* CStatusBar::statusBar() const { return qobject_cast<QStatusBar*>(GetSafeWidget()); }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (GetSafeWidget() || !pParentWnd || !pParentWnd->GetSafeWidget())
        return FALSE;
    auto* sb = new QStatusBar(pParentWnd->GetSafeWidget());
    sb->setObjectName(QStringLiteral("statusbar"));
    Attach(sb, Ownership::Owned);
    StampWidget(nID, "msctls_statusbar32", dwStyle, 0);
    m_dwStyle = dwStyle & 0xFFFF;
    if (auto* main = qobject_cast<QMainWindow*>(pParentWnd->GetSafeWidget()))
        main->setStatusBar(sb);
    sb->setVisible(dwStyle & WS_VISIBLE);
    return TRUE;
}

// Replaces all panes. A missing string makes the result FALSE but does not stop the loop: that
// pane is still created, so the indices continue to match lpIDArray.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* sb = statusBar();
    if (!sb)
        return FALSE;
    // Deleting a label also takes it out of the status bar; clearing the vector alone would leave
    // it on display.
    for (Pane& p : m_panes)
        delete p.label;
    m_panes.clear();
    bool ok = true;
    for (int i = 0; i < nIDCount; ++i) {
        Pane p;
        p.id = lpIDArray[i];
        if (p.id != ID_SEPARATOR && !AfxLoadString(p.id, p.text))
            ok = false;
        p.label = new QLabel(sb);
        p.label->setObjectName(QStringLiteral("pane%1").arg(i));
        p.label->setTextFormat(Qt::PlainText);
        p.label->setText(QString::fromStdString(p.text));
        // Pane 0 (the message pane) is as wide as the bar allows until set.
        if (i == 0) {
            p.style = SBPS_NOBORDERS | SBPS_STRETCH;
            // A negative width tells ApplyPane() to set no fixed width.
            p.width = -1;
        } else {
            // Measured from the initial text, so a longer text set later needs SetPaneInfo() to
            // make room.
            p.width = p.label->fontMetrics().horizontalAdvance(QString::fromStdString(p.text));
        }
        sb->addWidget(p.label, 0);
        m_panes.push_back(std::move(p));
    }
    // The panes keep their places on the left; the rest of the bar stays empty.
    sb->addWidget(new QWidget(sb), 1);
    for (Pane& p : m_panes)
        ApplyPane(p);
    // Puts the idle message into a leading message pane, which has no string of its own.
    if (!m_panes.empty() && m_panes[0].id == ID_SEPARATOR)
        SetMessageText(CString());
    return ok;
}

// Brings the label in line with the pane's style, width and text. Frame shape and line width are
// set before frameWidth() is read, because the result depends on them.
void CStatusBar::ApplyPane(Pane& p)
{
    QLabel* l = p.label;
    const bool border = !(p.style & SBPS_NOBORDERS);
    l->setFrameShape(border ? QFrame::Panel : QFrame::NoFrame);
    l->setFrameShadow(QFrame::Sunken);
    l->setLineWidth(1);
    l->setMargin(1);
    const int frame = border ? 2 * l->frameWidth() : 0;
    // p.width is the room for the text alone. A width of 50 becomes 58 with a frame 1 wide (50 + 2
    // + 2 + 4) and 56 without borders.
    if (p.width >= 0)
        l->setFixedWidth(p.width + frame + 2 * l->margin() + 4);
    else
        l->setMinimumWidth(0), l->setMaximumWidth(QWIDGETSIZE_MAX);
    // Only the label goes blank; p.text keeps the text for when the pane is enabled again.
    l->setText((p.style & SBPS_DISABLED) ? QString() : QString::fromStdString(p.text));
}

// nStyle replaces the old style entirely, including SBPS_DISABLED, so a style without that bit
// makes a hidden text reappear.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    Pane& p = m_panes[nIndex];
    p.id = nID;
    p.style = nStyle;
    p.width = cxWidth;
    ApplyPane(p);
}

// A bad index leaves the three outputs untouched, so callers should initialise them.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    nID = m_panes[nIndex].id;
    nStyle = m_panes[nIndex].style;
    cxWidth = m_panes[nIndex].width;
}

// Returns the first pane with this id, which matters when several share ID_SEPARATOR.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == nIDFind)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < static_cast<int>(m_panes.size()) ? m_panes[nIndex].id : 0;
}

BOOL CStatusBar::SetPaneText(int nIndex, const CString& text, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return FALSE;
    Pane& p = m_panes[nIndex];
    // Unchanged text returns early, which spares repeated idle updates a needless repaint.
    if (p.text == text)
        return TRUE;
    p.text = text;
    if (!(p.style & SBPS_DISABLED))
        p.label->setText(QString::fromStdString(text));
    // repaint() draws at once, so the text shows even if the caller stays busy and does not return
    // to the event loop.
    if (bUpdate)
        p.label->repaint();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < static_cast<int>(m_panes.size()) ? m_panes[nIndex].text : CString();
}

QLabel* CStatusBar::PaneLabel(int nIndex) const
{
    return nIndex >= 0 && nIndex < static_cast<int>(m_panes.size()) ? m_panes[nIndex].label : nullptr;
}

// Changes the disabled bit only: style 0x0100 becomes 0x04000100 and back. The width stays, so
// neighbouring panes do not shift as an indicator comes and goes.
void CStatusBar::EnablePane(int nIndex, BOOL bOn)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return;
    Pane& p = m_panes[nIndex];
    const UINT style = bOn ? (p.style & ~SBPS_DISABLED) : (p.style | SBPS_DISABLED);
    if (style == p.style)
        return;
    p.style = style;
    p.label->setText(bOn ? QString::fromStdString(p.text) : QString());
}

// Writes to the first ID_SEPARATOR pane, wherever it stands; without one the text is dropped.
void CStatusBar::SetMessageText(const CString& text)
{
    const int i = CommandToIndex(ID_SEPARATOR);
    if (i < 0)
        return;
    SetPaneText(i, text.empty() ? AfxFrameworkString(AFX_IDS_IDLEMESSAGE) : text);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    // One object serves all panes, so id and index must both be set on every turn. Message panes
    // are skipped, as their text comes through SetMessageText().
    PaneCmdUI ui(this);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR)
            continue;
        ui.m_nID = m_panes[i].id;
        ui.m_nIndex = static_cast<UINT>(i);
        // Status panes without a handler keep their state.
        ui.DoUpdate(pTarget, FALSE);
    }
}
