#pragma once

// The editor's elliptic push button: an owner-drawn button control painted
// as nested ellipses (raised face, pressed look, dotted focus ring) with the
// control's caption in the middle. It holds no state between draws: each
// request is drawn from its item action and item state alone, the states
// compared as whole values.
#include "window/Button.h"
#include "window/GdiObjects.h"

class CRoundButton : public CButton {
    DECLARE_DYNAMIC(CRoundButton)
public:
    // Reads the three system colours once and makes the six drawing objects.
    CRoundButton();
    ~CRoundButton() override;

    // CWnd
    void PreSubclassWindow() override;
    // CButton
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    void DrawFace(CDC* pDC, const CRect& rect);
    void DrawFocus(CDC* pDC, LPDRAWITEMSTRUCT lpDrawItemStruct);

    // Destroyed in reverse order: the pens first, then the brushes.
    CBrush m_brushShadow;
    CBrush m_brushHighlight;
    CBrush m_brushFace;
    CPen m_penShadow;
    CPen m_penHighlight;
    CPen m_penFace;
};
