/*
 * Runs a modal tabbed dialog whose pages get their windows only when first shown. DoModal builds
 * the dialog with an empty container per page, activates the start page and blocks in exec. Tab
 * changes by the user reach SetActivePage through OnTabChanging; the buttons, Enter, Esc and the
 * close box reach PressOK or PressCancel, which end exec through EndSheet. m_pDialog and m_pTabs
 * are set only while DoModal runs, and the other methods test them to see whether the sheet is
 * open.
 */
#include "window/PropertySheet.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MessageBox.h"
#include "window/PropertyPage.h"
#include "window/Resources.h"
#include "window/WinThread.h"

namespace {

// The sheet's window: OK and Cancel, Enter, Esc and the close box all come
// through accept and reject, which ask the sheet.
class SheetDialog : public QDialog {
public:
    SheetDialog(CPropertySheet* sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {}
    void accept() override { m_sheet->PressOK(); }
    void reject() override { m_sheet->PressCancel(); }
    // Closes through QDialog::done directly, because accept and reject would lead back to the
    // sheet.
    void finish(int result) { QDialog::done(result); }

private:
    CPropertySheet* m_sheet;
};

// Centres the sheet over its owner (or the screen), kept inside the screen
// with room for the title bar: a sheet taller than the space above the
// owner's centre would otherwise lose its caption above the screen's top.
void PlaceOverOwner(QWidget* sheet, QWidget* owner)
{
    sheet->adjustSize();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const int titleBar = sheet->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QRect r(QPoint(0, 0), sheet->size());
    r.moveCenter(owner ? owner->frameGeometry().center() : avail.center());
    // The left and top limits come last, so they win when the sheet is larger than the screen. A
    // top edge at -100 moves to 30 with a 30-pixel title bar and a screen that starts at 0.
    r.moveRight(std::min(r.right(), avail.right()));
    r.moveBottom(std::min(r.bottom(), avail.bottom()));
    r.moveLeft(std::max(r.left(), avail.left()));
    r.moveTop(std::max(r.top(), avail.top() + titleBar));
    sheet->move(r.topLeft());
}

void FocusFirstControl(QWidget* page)
{
    // The focus chain is a ring that also runs through widgets outside the page, hence the
    // ancestor test and the stop on coming back to the page.
    for (QWidget* c = page->nextInFocusChain(); c && c != page; c = c->nextInFocusChain()) {
        if (page->isAncestorOf(c) && c->isEnabled() && c->isVisibleTo(page) && (c->focusPolicy() & Qt::TabFocus)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet(const CString& caption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(caption)
    , m_pParentWnd(pParentWnd)
    , m_nStartPage(iSelectPage)
{
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // Null is dropped here, so the loops over m_pages need no test.
    if (pPage)
        m_pages.push_back(pPage);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<std::size_t>(nPage)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_nActive); }

INT_PTR CPropertySheet::DoModal()
{
    // Also -1 when the sheet is already open.
    if (m_pages.empty() || GetSafeWidget())
        return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* ownerWidget = owner && owner->GetSafeWidget() ? owner->GetSafeWidget()->window() : nullptr;

    auto* dialog = new SheetDialog(this, ownerWidget);
    m_pDialog = dialog;
    Attach(dialog, Ownership::Owned);
    dialog->setWindowTitle(QString::fromStdString(m_strCaption));
    dialog->setFont(AfxDialogFont("MS Sans Serif", 8));

    // every tab as large as the largest page
    QSize pageSize;
    // Width and height are maximised separately: templates of 200 x 100 and 160 x 120 dialog units
    // give 300 x 195 pixels.
    for (CPropertyPage* page : m_pages)
        if (const DLGTEMPLATE* t = AfxFindDialogTemplate(page->m_psp.pszTemplate))
            pageSize = pageSize.expandedTo(QSize(AfxDluToPixelsX(t->size.cx), AfxDluToPixelsY(t->size.cy)));

    m_pTabs = new QTabWidget;
    m_pTabs->setObjectName(QStringLiteral("sheetTabs"));
    for (CPropertyPage* page : m_pages) {
        auto* container = new QWidget;
        container->setFixedSize(pageSize);
        const QString caption = QString::fromStdString(page->GetCaption());
        if ((page->m_psp.dwFlags & PSP_USEHICON) && page->m_psp.hIcon)
            m_pTabs->addTab(container, *page->m_psp.hIcon, caption);
        else
            m_pTabs->addTab(container, caption);
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("sheetOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("sheetCancel"));
    // accept and reject are virtual, so these connections end in SheetDialog's overrides.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // With no active page, SetActivePage asks nobody to leave and cannot mistake the start page
    // for the current one.
    m_nActive = -1;
    // A start page out of range falls back to the first.
    const int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
    {
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(start);
    }
    SetActivePage(start);
    // Connected only now, so that setting up the start page does not come through OnTabChanging.
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, dialog, [this](int index) { OnTabChanging(index); });

    dialog->setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
    PlaceOverOwner(dialog, ownerWidget);
    const int result = dialog->exec();
    // Cleared before the window is destroyed, so that calls made during the teardown find the
    // sheet closed.
    m_pDialog = nullptr;
    m_pTabs = nullptr;
    m_nActive = -1;
    DestroyWindow();
    return result == IDOK ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    CPropertyPage* page = GetPage(nPage);
    if (!page || !m_pTabs)
        return FALSE;
    if (nPage == m_nActive)
        return TRUE;
    // The current page is asked before anything changes, and m_nActive moves only once the new
    // page has a window. A failure therefore leaves the old page active.
    CPropertyPage* current = GetActivePage();
    if (current && !current->OnKillActive())
        return FALSE;
    // Leaving by Ctrl+Tab takes the keyboard along into the new page; a
    // click on a tab leaves the focus on the tabs.
    QWidget* focus = QApplication::focusWidget();
    // Found out before CreatePage and the tab change, as both can move the focus.
    const bool focusInPage = current && current->GetSafeWidget() && focus && current->GetSafeWidget()->isAncestorOf(focus);
    if (!page->GetSafeWidget() && !page->CreatePage(m_pTabs->widget(nPage)))
        return FALSE;
    m_nActive = nPage;
    // After a click Qt has already switched the tab; only a call from code has to move it, with
    // signals blocked so that it does not come back through OnTabChanging.
    if (m_pTabs->currentIndex() != nPage) {
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(nPage);
    }
    if (focusInPage)
        FocusFirstControl(page->GetSafeWidget());
    page->OnSetActive();
    return TRUE;
}

void CPropertySheet::OnTabChanging(int index)
{
    // Page handlers run during a switch and may cause another tab change, which is ignored until
    // the first is finished.
    if (m_bSwitching)
        return;
    m_bSwitching = true;
    // On failure m_nActive still names the old page while Qt already shows the new tab, so the tab
    // is set back.
    if (!SetActivePage(index)) {
        // the page being left refused (its data did not pass): stay on it
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(m_nActive);
    }
    m_bSwitching = false;
}

void CPropertySheet::PressOK()
{
    if (!m_pDialog)
        return;
    // The current page's data is taken first, since the loop below asks for no transfer.
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<std::size_t>(i)];
        // The first refusal stops the round and the sheet stays open. If page 1 of 0, 1, 2
        // refuses, page 0 has already been applied and page 2 has not been asked.
        if (page->GetSafeWidget() && !page->OnApply()) {
            SetActivePage(i);
            return;
        }
    }
    EndSheet(IDOK);
}

void CPropertySheet::PressCancel()
{
    if (!m_pDialog)
        return;
    // Unlike OK, cancelling cannot be refused: OnReset returns nothing.
    for (CPropertyPage* page : m_pages)
        if (page->GetSafeWidget())
            page->OnReset();
    EndSheet(IDCANCEL);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (!m_pDialog || pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_RETURN)
        return FALSE;
    auto* key = static_cast<const QKeyEvent*>(pMsg->event);
    // Enter with Ctrl, Alt or Meta is left to the normal handling.
    if (key && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return FALSE;
    // Page buttons are no default buttons: without this, Enter on "Browse"
    // would confirm the whole sheet.
    auto* button = qobject_cast<QPushButton*>(pMsg->hwnd ? pMsg->hwnd->GetSafeWidget() : QApplication::focusWidget());
    // Only enabled buttons inside the tabs count; OK and Cancel lie outside them and are left to
    // the dialog.
    if (!button || !m_pTabs || !m_pTabs->isAncestorOf(button) || !button->isEnabled())
        return FALSE;
    button->click();
    // TRUE reports the key as handled, so the default button is not pressed as well.
    return TRUE;
}

// The cast holds because DoModal stores nothing but a SheetDialog in m_pDialog. The dialog is only
// finished here; DoModal destroys it after exec returns.
void CPropertySheet::EndSheet(int result)
{
    if (m_pDialog)
        static_cast<SheetDialog*>(m_pDialog)->finish(result);
}
