/*
 * Builds Qt menus from templates and lets callers change their items by command id or position.
 * Build turns a template into QActions that carry their command id as a property; ItemAction later
 * finds one of them for the check, enable, text and picture functions. TrackPopupMenu runs a popup
 * and turns the chosen action back into its id. A CMenu deletes its QMenu or QMenuBar only when
 * m_owned is set, so sub-menu wrappers and a bar inside a parent leave that to others.
 */
#include "window/Menu.h"

#include <QAction>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>

#include "window/ClassicPicture_p.h"
#include "window/GdiObjects.h"
#include "window/Messages.h"
#include "window/Resources.h"
#include "window/Wnd.h"

namespace {
constexpr const char* kId = "afxCommand";
constexpr const char* kCheckPicture = "afxCheckPicture";
// The check state is kept apart from Qt's own because an item with a check picture is not
// checkable, so isChecked() cannot tell.
constexpr const char* kChecked = "afxChecked";
} // namespace

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

UINT CMenu::ActionId(const QAction* action) { return action ? action->property(kId).toUInt() : 0; }

void CMenu::Build(QWidget* container, const std::vector<MENUITEMTEMPLATE>& items)
{
    for (const MENUITEMTEMPLATE& item : items) {
        const QString text = QString::fromStdString(item.text);
        if (item.separator) {
            if (auto* m = qobject_cast<QMenu*>(container))
                m->addSeparator();
            else if (auto* b = qobject_cast<QMenuBar*>(container))
                b->addSeparator();
            continue;
        }
        if (item.popup) {
            // The container is made the parent because addMenu does not take ownership of the
            // sub-menu; this way it is deleted with its container.
            auto* sub = new QMenu(text, container);
            Build(sub, item.items);
            if (auto* m = qobject_cast<QMenu*>(container))
                m->addMenu(sub);
            else if (auto* b = qobject_cast<QMenuBar*>(container))
                b->addMenu(sub);
            continue;
        }
        auto* a = new QAction(text, container);
        a->setProperty(kId, item.id);
        a->setEnabled(!item.grayed);
        // This sets Qt's check state but not the afxChecked property, so code that reads the state
        // has to look at both.
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        container->addAction(a);
    }
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    // The template is looked up before DestroyMenu, so an unknown id leaves the current menu in
    // place.
    const MENUTEMPLATE* t = AfxFindMenuTemplate(nIDResource);
    if (!t)
        return FALSE;
    DestroyMenu();
    m_menu = new QMenu;
    m_owned = true;
    Build(m_menu, t->items);
    return TRUE;
}

BOOL CMenu::LoadMenuBar(UINT nIDResource, QWidget* parent)
{
    const MENUTEMPLATE* t = AfxFindMenuTemplate(nIDResource);
    if (!t)
        return FALSE;
    DestroyMenu();
    m_bar = new QMenuBar(parent);
    // With a parent, Qt deletes the bar along with it, and DestroyMenu merely forgets the pointer.
    m_owned = parent == nullptr;
    Build(m_bar, t->items);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    // Pointers handed out by GetSubMenu end here. The wrappers do not own their QMenu, so dropping
    // them deletes no Qt menu.
    m_subMenus.clear();
    if (m_owned) {
        delete m_menu;
        delete m_bar;
    }
    const bool had = m_menu || m_bar;
    m_menu = nullptr;
    m_bar = nullptr;
    m_owned = false;
    return had;
}

QList<QAction*> CMenu::Actions() const
{
    if (m_menu)
        return m_menu->actions();
    if (m_bar)
        return m_bar->actions();
    return {};
}

// Separators count as positions too, since they are actions in the same list.
QAction* CMenu::ActionAt(int nPos) const
{
    const QList<QAction*> a = Actions();
    return nPos >= 0 && nPos < a.size() ? a.at(nPos) : nullptr;
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    QAction* a = ActionAt(nPos);
    if (!a || !a->menu())
        return nullptr;
    // Wrappers are matched by QMenu and not by position, so inserting an item before a popup does
    // not mix them up. Each is held through a unique_ptr, so earlier results stay valid as the
    // vector grows.
    for (const auto& sub : m_subMenus)
        if (sub->m_menu == a->menu())
            return sub.get();
    auto sub = std::make_unique<CMenu>();
    sub->m_menu = a->menu();
    m_subMenus.push_back(std::move(sub));
    return m_subMenus.back().get();
}

// Walks the menus with a stack, so the result is not in menu order: a bar with popups File and
// Edit lists Edit's items first. If an id occurs twice, FindAction takes the first in this order.
std::vector<QAction*> CMenu::commandActions() const
{
    std::vector<QAction*> out;
    std::vector<QList<QAction*>> stack{Actions()};
    while (!stack.empty()) {
        const QList<QAction*> list = stack.back();
        stack.pop_back();
        for (QAction* a : list) {
            if (a->menu())
                stack.push_back(a->menu()->actions());
            else if (!a->isSeparator())
                out.push_back(a);
        }
    }
    return out;
}

QAction* CMenu::FindAction(UINT nID) const
{
    for (QAction* a : commandActions())
        if (ActionId(a) == nID)
            return a;
    return nullptr;
}

QAction* CMenu::ItemAction(UINT nItem, UINT nFlags) const
{
    // MF_BYCOMMAND is 0, so lookup by id is what happens whenever MF_BYPOSITION is absent. A popup
    // can be reached by position only, because commandActions leaves popups out.
    return (nFlags & MF_BYPOSITION) ? ActionAt(static_cast<int>(nItem)) : FindAction(nItem);
}

void CMenu::SetActionCheck(QAction* a, bool checked)
{
    a->setProperty(kChecked, checked);
    const QVariant picture = a->property(kCheckPicture);
    // The picture is shown as the item's icon while checked; turning checkable off keeps the
    // style's own tick from appearing as well.
    if (picture.isValid()) {
        a->setCheckable(false);
        a->setIcon(checked ? picture.value<QIcon>() : QIcon());
        return;
    }
    // An item becomes checkable on its first check and stays so, while clearing one that was never
    // checked leaves it plain. This has to precede setChecked, since an action that is not
    // checkable does not count as checked.
    a->setCheckable(checked || a->isCheckable());
    a->setChecked(checked);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    QAction* a = ItemAction(nIDCheckItem, nCheck);
    if (!a)
        return static_cast<UINT>(-1);
    // Read before the change, as the caller gets the old state back; an item that is not found
    // gives all bits set.
    const UINT previous = a->property(kChecked).toBool() || a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    SetActionCheck(a, (nCheck & MF_CHECKED) != 0);
    return previous;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    QAction* a = ItemAction(nIDEnableItem, nEnable);
    if (!a)
        return static_cast<UINT>(-1);
    const UINT previous = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    // MF_ENABLED is 0, so enabling means that neither MF_GRAYED nor MF_DISABLED is set. Both bits
    // have the same effect here.
    a->setEnabled(!(nEnable & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap*, const CBitmap* pBmpChecked)
{
    QAction* a = ItemAction(nPosition, nFlags);
    if (!a)
        return FALSE;
    if (pBmpChecked && !pBmpChecked->image().isNull()) {
        // The picture's light grey (the classic menu face) lets the menu show through.
        QIcon icon;
        classic_picture::AddCrisp(icon, classic_picture::WithoutFace(pBmpChecked->image()));
        a->setProperty(kCheckPicture, QVariant::fromValue(icon));
    } else {
        a->setProperty(kCheckPicture, QVariant());
    }
    // Applies the current check state again, so an item that is already checked shows its new
    // picture at once.
    SetActionCheck(a, a->property(kChecked).toBool() || a->isChecked());
    return TRUE;
}

BOOL CMenu::ModifyMenuText(UINT nPosition, UINT nFlags, const CString& text)
{
    QAction* a = ItemAction(nPosition, nFlags);
    if (!a)
        return FALSE;
    a->setText(QString::fromStdString(text));
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT nIDNewItem, const CString& text)
{
    QWidget* container = m_menu ? static_cast<QWidget*>(m_menu) : static_cast<QWidget*>(m_bar);
    if (!container)
        return FALSE;
    // A position of -1 or an item that is not found leaves before null, and insertAction then
    // appends.
    QAction* before = (nPosition == static_cast<UINT>(-1)) ? nullptr : ItemAction(nPosition, nFlags);
    auto* a = new QAction(QString::fromStdString(text), container);
    if (nFlags & MF_SEPARATOR)
        a->setSeparator(true);
    a->setProperty(kId, nIDNewItem);
    a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    container->insertAction(before, a);
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const void*)
{
    if (!m_menu)
        return FALSE;
    // exec blocks until the menu closes and returns null when nothing was chosen, which ActionId
    // turns into 0. An id of 0 therefore sends no command, and with TPM_RETURNCMD it is the result
    // for a dismissed menu.
    QAction* chosen = m_menu->exec(QPoint(x, y));
    const UINT id = ActionId(chosen);
    if (nFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    if (id != 0 && pWnd)
        pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return id != 0;
}
