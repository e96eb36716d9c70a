#pragma once

// A push button painted entirely from one bitmap strip of three equal
// frames: normal, pressed and hover. It tracks the pointer itself: while
// hovering it holds the mouse capture, so that it notices the pointer leave.
#include "window/Button.h"
#include "window/DC.h"
#include "window/GdiObjects.h"
#include "window/OwnerDraw.h"

class CHoverBitmapButton : public CButton {
public:
    enum Frame { kNormal = 0, kPressed = 1, kHover = 2 };

    CHoverBitmapButton(UINT nBitmapId, CSize frameSize);
    ~CHoverBitmapButton() override;

    // CWnd
    void PreSubclassWindow() override;
    // CButton
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // Enters or leaves the hover state.
    virtual void SetHover(BOOL bInside);

    int GetFrame() const { return m_nFrame; }
    BOOL IsHovering() const { return m_bHover; }
    BOOL HasCapture() const { return m_bCapture; }

protected:
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    LRESULT OnNcHitTest(CPoint point);
    // The capture of hover tracking: Qt tells a widget when the pointer
    // leaves it, which is the move outside that the capture would deliver.
    LRESULT OnMouseLeave(WPARAM, LPARAM);

    void SetCapture();
    void ReleaseCapture();
    // Invalidates the whole button with erasing: it is drawn again in full.
    void Redraw();

    int m_nFrame = kNormal;
    BYTE m_bHover = FALSE;
    CSize m_size;
    CDC m_dcMemory;
    CBitmap m_bmpFrames;

private:
    BOOL m_bCapture = FALSE;

    DECLARE_MESSAGE_MAP()
};
