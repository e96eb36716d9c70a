#pragma once

// CMenu: a menu made from a menu table (Resources.h), shown as a pop-up at
// a point. Items are addressed by command id or, with MF_BYPOSITION, by
// position. TrackPopupMenu runs the menu until it closes and then sends the
// chosen item's command to the owner as WM_COMMAND.
#include <memory>
#include <vector>

#include "Resources.h"
#include "Types.h"

class CWnd;
class QMenu;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_POPUP = 0x0010;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The menu table nID of the program; FALSE when there is none.
    BOOL LoadMenu(UINT nID);
    BOOL DestroyMenu();
    BOOL IsLoaded() const { return m_loaded; }

    // The pop-up at position nPos, or nullptr.
    CMenu* GetSubMenu(int nPos);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    // The previous state (MF_CHECKED or MF_UNCHECKED), or 0xFFFFFFFF for no such item.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    // The previous state (MF_ENABLED, MF_GRAYED), or 0xFFFFFFFF for no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    CString GetMenuString(UINT nID, UINT nFlags) const;

    // Shows this menu with its top left at (x, y) in screen coordinates and
    // runs it until it closes. With TPM_RETURNCMD returns the chosen id and
    // sends nothing; otherwise sends the choice to pWnd and returns TRUE
    // when an item was chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd);

    // Test hook: called with the Qt menu once it is shown, instead of a person.
    using PopupHook = void (*)(QMenu* menu);
    static void SetPopupHook(PopupHook hook);

private:
    struct Item {
        MENUITEMTEMPLATE item;
        std::unique_ptr<CMenu> popup;
    };
    void Fill(const std::vector<MENUITEMTEMPLATE>& items);
    Item* Find(UINT nID, UINT nFlags);
    const Item* Find(UINT nID, UINT nFlags) const;

    std::vector<Item> m_items;
    bool m_loaded = false;
};
