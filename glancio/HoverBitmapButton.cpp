/*
 * Paints a button from a strip of frames and changes the frame as the pointer moves and clicks.
 * The mouse handlers set m_nFrame and call Redraw; DrawItem later copies that frame from
 * m_dcMemory, which PreSubclassWindow has to set up first. SetCapture and ReleaseCapture here only
 * set and clear m_bCapture, which decides whether a leave message ends the hover.
 */
#include "HoverBitmapButton.h"

#include <QWidget>


#include "window/OwnerDrawButton.h"

BEGIN_MESSAGE_MAP(CHoverBitmapButton, CButton)
    OnWmMouseMove(&CHoverBitmapButton::OnMouseMove),
    OnWmLButtonDown(&CHoverBitmapButton::OnLButtonDown),
    OnWmLButtonUp(&CHoverBitmapButton::OnLButtonUp),
    OnWmNcHitTest(&CHoverBitmapButton::OnNcHitTest),
    OnMessage(WM_MOUSELEAVE, &CHoverBitmapButton::OnMouseLeave),
END_MESSAGE_MAP()

CHoverBitmapButton::CHoverBitmapButton(UINT nBitmapId, CSize frameSize)
    : m_size(frameSize)
{
    m_bmpFrames.LoadBitmap(nBitmapId);
}

CHoverBitmapButton::~CHoverBitmapButton() = default;

void CHoverBitmapButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    CDC dc;
    dc.AttachWindow(widget());
    m_dcMemory.CreateCompatibleDC(&dc);
    if (m_bmpFrames.GetSafeHandle())
        m_dcMemory.SelectObject(&m_bmpFrames);
    // SWP_NOMOVE makes the two zeros count for nothing: the button keeps its place and takes the
    // size of one frame.
    SetWindowPos(&wndTop, 0, 0, m_size.cx, m_size.cy, SWP_NOMOVE);

    if (QWidget* w = widget()) {
        // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
        // go unnoticed.
        w->setMouseTracking(true);
        w->setCursor(Qt::ArrowCursor);
    }
}

void CHoverBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // The frame alone decides the picture; the item state is not looked at.
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    // The source x is frame number times frame width: with frames 50 wide, kHover (2) is copied
    // from x = 100.
    dc->BitBlt(0, 0, m_size.cx, m_size.cy, &m_dcMemory, m_nFrame * m_size.cx, 0, SRCCOPY);
}

void CHoverBitmapButton::SetHover(BOOL bInside)
{
    // Only a change of state acts, so further moves inside the button cause no redraw.
    if (!m_bHover && bInside) {
        m_nFrame = kHover;
        m_bHover = TRUE;
        SetCapture();
        Redraw();
    } else if (m_bHover && !bInside) {
        m_nFrame = kNormal;
        m_bHover = FALSE;
        ReleaseCapture();
        Redraw();
    }
}

void CHoverBitmapButton::OnMouseMove(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    SetHover(client.PtInRect(point));
    Default();
}

LRESULT CHoverBitmapButton::OnMouseLeave(WPARAM, LPARAM)
{
    // A press clears the flag, so a leave straight after it keeps the pressed frame.
    if (m_bCapture)
        SetHover(FALSE);
    Default();
    return 0;
}

void CHoverBitmapButton::OnLButtonDown(UINT, CPoint)
{
    // The press takes the capture over from hover tracking.
    m_bHover = FALSE;
    m_bCapture = FALSE;
    m_nFrame = kPressed;
    Redraw();
    Default();
}

void CHoverBitmapButton::OnLButtonUp(UINT, CPoint)
{
    m_nFrame = kHover;
    Redraw();
    Default();
}

LRESULT CHoverBitmapButton::OnNcHitTest(CPoint point)
{
    return CButton::OnNcHitTest(point);
}

void CHoverBitmapButton::SetCapture()
{
    m_bCapture = TRUE;
}

void CHoverBitmapButton::ReleaseCapture()
{
    m_bCapture = FALSE;
}

void CHoverBitmapButton::Redraw()
{
    Invalidate(TRUE);
    if (auto* button = qobject_cast<OwnerDrawButton*>(widget()))
        button->redrawEntire();
}
