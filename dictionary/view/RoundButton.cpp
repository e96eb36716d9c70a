/*
 * Paints an owner-drawn button as overlapping filled ellipses whose uncovered rims look like a
 * raised or sunken edge. The brushes and pens are made once, in the constructor, and keep the
 * system colours of that moment, while text colours other than the pressed one are asked for at
 * each drawing. DrawItem chooses by action and state what to paint, puts the caption on top and
 * gives the context back its brush and pen.
 */
#include "RoundButton.h"

IMPLEMENT_DYNAMIC(CRoundButton, CButton)

namespace {
// Caption: centred both ways on one line.
constexpr UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE; // 37
constexpr COLORREF kPressedText = RGB(0, 0, 150);
} // namespace

CRoundButton::CRoundButton()
{
    const COLORREF shadow = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    m_brushShadow.CreateSolidBrush(shadow);
    m_brushHighlight.CreateSolidBrush(highlight);
    m_brushFace.CreateSolidBrush(face);
    // Width 0 gives a pen one pixel wide.
    m_penShadow.CreatePen(PS_SOLID, 0, shadow);
    m_penHighlight.CreatePen(PS_SOLID, 0, highlight);
    m_penFace.CreatePen(PS_SOLID, 0, face);
}

CRoundButton::~CRoundButton() = default;

void CRoundButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
}

void CRoundButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType != ODT_BUTTON)
        return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    // Remembered because the drawing below leaves this button's own brushes and pens selected.
    const HGDIOBJ oldBrush = pDC->GetCurrentObject(OBJ_BRUSH);
    const HGDIOBJ oldPen = pDC->GetCurrentObject(OBJ_PEN);
    CString caption;
    GetWindowText(caption);

    // A reference into the draw structure: the shift for the pressed caption changes rcItem
    // itself.
    CRect& rect = lpDrawItemStruct->rcItem;
    const UINT state = lpDrawItemStruct->itemState;
    switch (lpDrawItemStruct->itemAction) {
    case ODA_DRAWENTIRE:
        DrawFace(pDC, rect);
        // Comes after DrawFace, which sets the normal text colour. The comparison is with the
        // whole state, so a further flag beside ODS_DISABLED keeps the normal colour.
        if (state == ODS_DISABLED)
            pDC->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        break;
    case ODA_SELECT:
        if (state == ODS_FOCUS) {
            DrawFace(pDC, rect);
            DrawFocus(pDC, lpDrawItemStruct);
        } else if (state == (ODS_FOCUS | ODS_SELECTED)) {
            // Pressed: a dark crescent at the top left, the face sunk into it.
            pDC->SelectObject(&m_brushShadow);
            pDC->SelectObject(&m_penShadow);
            pDC->Ellipse(rect.left, rect.top, rect.right, rect.bottom);
            pDC->SelectObject(&m_brushFace);
            pDC->SelectObject(&m_penFace);
            // In a 40 by 40 button the face spans 3 to 39, leaving 3 pixels of shadow at the top
            // left and 1 at the bottom right.
            pDC->Ellipse(rect.left + 3, rect.top + 3, rect.right - 1, rect.bottom - 1);
            pDC->SetTextColor(kPressedText);
            // The caption moves with the face.
            rect.left += 1;
            rect.top += 1;
        }
        break;
    case ODA_FOCUS:
        DrawFocus(pDC, lpDrawItemStruct);
        pDC->SetTextColor(GetSysColor(COLOR_ACTIVECAPTION));
        break;
    default:
        break;
    }

    // Drawn last, since the filled ellipses of the face and of the focus ring cover the caption.
    pDC->DrawText(caption, &rect, kCaptionFormat);
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
}

void CRoundButton::DrawFace(CDC* pDC, const CRect& rect)
{
    // Shadow at the bottom right, highlight at the top left, face between.
    pDC->SelectObject(&m_brushShadow);
    pDC->SelectObject(&m_penShadow);
    // The order matters, as later ellipses cover earlier ones. In a 40 by 40 button the shadow
    // spans 2 to 40, the highlight 0 to 38 and the face 2 to 38, so a 2 pixel rim of each edge
    // colour stays visible.
    pDC->Ellipse(rect.left + 2, rect.top + 2, rect.right, rect.bottom);
    pDC->SelectObject(&m_brushHighlight);
    pDC->SelectObject(&m_penHighlight);
    pDC->Ellipse(rect.left, rect.top, rect.right - 2, rect.bottom - 2);
    pDC->SelectObject(&m_brushFace);
    pDC->SelectObject(&m_penFace);
    pDC->Ellipse(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
    pDC->SetTextColor(GetSysColor(COLOR_ACTIVECAPTION));
}

void CRoundButton::DrawFocus(CDC* pDC, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CPen dotted;
    // Black dots appear just when focus is the sole state flag; other combinations erase the ring.
    if (lpDrawItemStruct->itemState == ODS_FOCUS) {
        pDC->SelectObject(&m_brushFace);
        dotted.CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    } else {
        // Covers the ring in the face colour; the context's brush fills it.
        dotted.CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNFACE));
    }
    CPen* oldPen = pDC->SelectObject(&dotted);
    const CRect& r = lpDrawItemStruct->rcItem;
    pDC->Ellipse(r.left + 3, r.top + 3, r.right - 4, r.bottom - 4);
    // The pen is local and has to be out of the context before it is deleted.
    pDC->SelectObject(oldPen);
    dotted.DeleteObject();
}
