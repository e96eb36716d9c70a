#pragma once

// CStatic: a label (QLabel) or, for a BS_GROUPBOX button, a group frame.
#include "window/Wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNCREATE(CStatic)
};
