/*
 * Keeps a menu as a tree of items copied from a resource table and builds a new Qt menu from it
 * each time it is shown. Loading fills the tree, with a CMenu of its own behind each pop-up item;
 * lookups by id or position then read or change the checked and grayed flags in place.
 * TrackPopupMenu copies the items with these flags into a QMenu, blocks until it closes, and
 * returns or sends the chosen id.
 */
#include "Menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "Messages.h"
#include "Wnd.h"

namespace {
CMenu::PopupHook g_popupHook = nullptr;
constexpr UINT kNoItem = 0xFFFFFFFF;
} // namespace

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

void CMenu::SetPopupHook(PopupHook hook) { g_popupHook = hook; }

BOOL CMenu::LoadMenu(UINT nID)
{
    // The table is looked up before the old items are cleared, so a failed load leaves the present
    // menu as it was.
    const MENUTEMPLATE* tmpl = AfxFindMenuTemplate(nID);
    if (!tmpl)
        return FALSE;
    m_items.clear();
    Fill(tmpl->items);
    m_loaded = true;
    return TRUE;
}

void CMenu::Fill(const std::vector<MENUITEMTEMPLATE>& items)
{
    for (const MENUITEMTEMPLATE& t : items) {
        Item item{t, nullptr};
        // An entry with children counts as a pop-up even when its popup flag is not set; one with
        // the flag but no children gets an empty CMenu.
        if (t.popup || !t.items.empty()) {
            item.popup = std::make_unique<CMenu>();
            item.popup->Fill(t.items);
            item.popup->m_loaded = true;
        }
        m_items.push_back(std::move(item));
    }
}

BOOL CMenu::DestroyMenu()
{
    const BOOL had = m_loaded;
    m_items.clear();
    m_loaded = false;
    return had;
}

// The result belongs to this menu and dies with its items, on DestroyMenu or the next successful
// LoadMenu.
CMenu* CMenu::GetSubMenu(int nPos)
{
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(nPos)].popup.get();
}

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(m_items.size()); }

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size()))
        return kNoItem;
    const Item& i = m_items[static_cast<size_t>(nPos)];
    return i.popup ? kNoItem : (i.item.separator ? 0 : i.item.id);
}

CMenu::Item* CMenu::Find(UINT nID, UINT nFlags)
{
    return const_cast<Item*>(static_cast<const CMenu*>(this)->Find(nID, nFlags));
}

// By position, only this level is searched. By id, the search goes depth first through the pop-ups
// and returns the first match; separators and pop-up items themselves are passed over.
const CMenu::Item* CMenu::Find(UINT nID, UINT nFlags) const
{
    if (nFlags & MF_BYPOSITION)
        return nID < m_items.size() ? &m_items[nID] : nullptr;
    for (const Item& i : m_items) {
        if (!i.popup && !i.item.separator && i.item.id == nID)
            return &i;
        if (i.popup)
            if (const Item* found = i.popup->Find(nID, nFlags))
                return found;
    }
    return nullptr;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    // nCheck carries both the way to look up the item and the new state in one value.
    Item* i = Find(nIDCheckItem, nCheck);
    if (!i)
        return kNoItem;
    const UINT before = i->item.checked ? MF_CHECKED : MF_UNCHECKED;
    i->item.checked = (nCheck & MF_CHECKED) != 0;
    return before;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    Item* i = Find(nIDEnableItem, nEnable);
    if (!i)
        return kNoItem;
    const UINT before = i->item.grayed ? MF_GRAYED : MF_ENABLED;
    i->item.grayed = (nEnable & (MF_GRAYED | MF_DISABLED)) != 0;
    return before;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    const Item* i = Find(nID, nFlags);
    if (!i)
        return kNoItem;
    return (i->item.checked ? MF_CHECKED : 0) | (i->item.grayed ? MF_GRAYED : 0) |
           (i->item.separator ? MF_SEPARATOR : 0) | (i->popup ? MF_POPUP : 0);
}

CString CMenu::GetMenuString(UINT nID, UINT nFlags) const
{
    const Item* i = Find(nID, nFlags);
    return i ? i->item.text : CString();
}

namespace {

void addItems(QMenu& menu, const std::vector<MENUITEMTEMPLATE>& items)
{
    for (const MENUITEMTEMPLATE& t : items) {
        if (t.separator) {
            menu.addSeparator();
        } else if (t.popup || !t.items.empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(t.text));
            addItems(*sub, t.items);
        } else {
            QAction* a = menu.addAction(QString::fromStdString(t.text));
            a->setData(t.id);
            a->setCheckable(t.checked);
            a->setChecked(t.checked);
            a->setEnabled(!t.grayed);
        }
    }
}

} // namespace

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd)
{
    std::vector<MENUITEMTEMPLATE> items;
    for (const Item& i : m_items) {
        MENUITEMTEMPLATE t = i.item;
        if (i.popup) {
            // The children in the copied table entry still have their loaded states; the pop-up's
            // own items have the current flags, so they replace them.
            t.items.clear();
            for (const Item& sub : i.popup->m_items)
                t.items.push_back(sub.item);
        }
        items.push_back(std::move(t));
    }
    QMenu menu;
    addItems(menu, items);
    if (g_popupHook) {
        QPointer<QMenu> shown(&menu);
        // The timer fires once the loop inside exec runs, when the menu is already up.
        QTimer::singleShot(0, &menu, [shown] {
            if (shown)
                g_popupHook(shown.data());
        });
    }
    QAction* chosen = menu.exec(QPoint(x, y));
    // A menu closed without a choice gives 0, so an item whose id is 0 looks the same as no
    // choice.
    const UINT id = chosen ? chosen->data().toUInt() : 0;
    if (nFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    if (id && pWnd)
        pWnd->SendMessage(WM_COMMAND, id, 0);
    return id != 0;
}
