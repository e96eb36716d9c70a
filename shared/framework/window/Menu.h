#pragma once

// CMenu: a menu bar or popup menu made from a menu template (Resources.h)
// over QMenuBar / QMenu, with items addressed by command id or position.
// A chosen item is sent as WM_COMMAND (CN_COMMAND) to the window the menu
// belongs to (the frame for its menu bar, TrackPopupMenu's window for a
// popup); the frame first runs the item's command-state update, and a
// disabled item is not carried out.
//
// A check-mark picture set with SetMenuItemBitmaps stands in for the
// style's tick: the item shows the picture while it is checked.
#include <memory>

#include <QList>
#include <vector>

#include "core/String.h"
#include "core/Types.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class CBitmap;
class CWnd;
struct MENUTEMPLATE;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // A popup menu of the template's items (a template with one popup on top
    // is the usual context-menu form: GetSubMenu(0) is that popup).
    BOOL LoadMenu(UINT nIDResource);
    // The frame's menu bar from the template, inside parent.
    BOOL LoadMenuBar(UINT nIDResource, QWidget* parent);
    BOOL DestroyMenu();
    BOOL IsLoaded() const { return m_menu || m_bar; }

    // Sub-menu at a position, or nullptr; owned by this menu.
    CMenu* GetSubMenu(int nPos) const;
    // Command id at a position; -1 for a popup, 0 for a separator.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    BOOL SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap* pBmpUnchecked, const CBitmap* pBmpChecked);
    BOOL ModifyMenuText(UINT nPosition, UINT nFlags, const CString& text);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT nIDNewItem, const CString& text);

    // Shows the menu at (x, y) (screen) and runs it until it closes; then
    // sends the chosen command to pWnd as WM_COMMAND and returns TRUE when
    // an item was chosen. With TPM_RETURNCMD returns the chosen id instead.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const void* lpRect = nullptr);

    QMenu* menu() const { return m_menu; }
    QMenuBar* menuBar() const { return m_bar; }
    // Every command item, at any depth.
    std::vector<QAction*> commandActions() const;
    // The item with command id nID, at any depth, or nullptr.
    QAction* FindAction(UINT nID) const;
    // The action at a position (its sub-menu's action for a popup).
    QAction* ActionAt(int nPos) const;

    // Sets a command action's check state, drawing a set check picture.
    static void SetActionCheck(QAction* action, bool checked);
    static UINT ActionId(const QAction* action);

private:
    void Build(QWidget* container, const std::vector<struct MENUITEMTEMPLATE>& items);
    QList<QAction*> Actions() const;
    QAction* ItemAction(UINT nItem, UINT nFlags) const;

    QMenu* m_menu = nullptr;
    QMenuBar* m_bar = nullptr;
    bool m_owned = false;
    mutable std::vector<std::unique_ptr<CMenu>> m_subMenus;
};
