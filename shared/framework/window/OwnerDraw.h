#pragma once

// Owner drawing: the records an owner-drawn control hands to its owner, and
// the interface through which the owner (a framework window object bound to
// the control) receives them. Item states are compared as whole values by
// the programs, so the controls set exactly the bits listed here.
#include <QPointer>
#include <QWidget>

#include <vector>

#include "window/DC.h"
#include "window/Gdi.h"

// Control types.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_BUTTON = 4;

// Item actions.
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;

// Item states.
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;          // item index; UINT(-1) for none
    UINT itemAction = 0;
    UINT itemState = 0;
    QWidget* hwndItem = nullptr;
    HDC hDC = nullptr;        // draws into the control's retained image
    CRect rcItem;             // in the control's client coordinates
    ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;      // proposed on entry, the item's height on return
    ULONG_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// Installed on an owner-drawn control, which does not own it; a handler that
// goes away first takes itself off its controls.
class OwnerDrawHandler {
public:
    OwnerDrawHandler() = default;
    OwnerDrawHandler(const OwnerDrawHandler&) = delete;
    OwnerDrawHandler& operator=(const OwnerDrawHandler&) = delete;
    virtual ~OwnerDrawHandler();
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem) = 0;
    // Asked when an item enters a list with variable item heights.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

private:
    friend class OwnerDrawButton;
    friend class OwnerDrawListBox;
    // Takes control off the handler it has and puts it on next.
    static void Rebind(QWidget* control, OwnerDrawHandler*& handler, OwnerDrawHandler* next);

    std::vector<QPointer<QWidget>> m_controls;
};
