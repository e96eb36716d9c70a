#pragma once

// CButton: push button, check box, radio button (QAbstractButton) or an
// owner-drawn button (BS_OWNERDRAW: an OwnerDrawButton, which asks the
// CButton bound to it to DrawItem). Notifications: BN_CLICKED (also for a
// program's click), BN_SETFOCUS, BN_KILLFOCUS.
#include "window/OwnerDraw.h"
#include "window/Wnd.h"


class CButton : public CWnd, public OwnerDrawHandler {
    DECLARE_DYNCREATE(CButton)
public:
    // OwnerDrawHandler: called for a BS_OWNERDRAW button; draws nothing here.
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // Presses the button as a click would (BN_CLICKED follows).
    void Click();

protected:
    void OnAttachWidget() override;
    void OnDetachWidget() override;
};
