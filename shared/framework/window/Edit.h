#pragma once

// CEdit: an edit field (QLineEdit, or QTextEdit for ES_MULTILINE).
// Notifications to the parent: EN_UPDATE then EN_CHANGE on every text
// change (also a program's SetWindowText of a different text), EN_SETFOCUS,
// EN_KILLFOCUS. The typing limit (DDV_MaxChars) stops typing
// and pasting beyond it but never cuts a text the program sets, like the
// platform's limit.
#include "window/Wnd.h"

class CEdit : public CWnd {
    DECLARE_DYNCREATE(CEdit)
public:
    UINT GetLimitText() const;
};
