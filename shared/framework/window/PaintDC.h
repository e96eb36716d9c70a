#pragma once

// CPaintDC: the drawing context of one WM_PAINT of a window, valid inside
// its OnPaint handler only.
#include <memory>

#include "window/DC.h"

class CWnd;
class QPainter;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

private:
    std::unique_ptr<QPainter> m_painter;
};
