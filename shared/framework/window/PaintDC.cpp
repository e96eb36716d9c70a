/*
 * Opens a QPainter on the window's widget for the context's lifetime, detaching it before it is
 * destroyed.
 */
#include "window/PaintDC.h"

#include <QPainter>
#include <QWidget>

#include "window/Wnd.h"

CPaintDC::CPaintDC(CWnd* pWnd)
{
    QWidget* w = pWnd ? pWnd->GetSafeWidget() : nullptr;
    if (w) {
        m_painter = std::make_unique<QPainter>(w);
        AttachPainter(m_painter.get());
    }
}

CPaintDC::~CPaintDC()
{
    Detach();
    m_painter.reset();
}
