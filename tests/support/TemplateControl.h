#pragma once

// One control of a dialog template written inline in a test, in dialog units.
#include "window/Resources.h"
#include "window/Styles.h"

namespace test {

inline DLGITEMTEMPLATE control(UINT id, const char* cls, const char* text, int x, int y, int w, int h, DWORD style = 0)
{
    DLGITEMTEMPLATE item;
    item.id = id;
    item.className = cls;
    item.text = text;
    item.rect = CRect(x, y, x + w, y + h);
    item.style = style | WS_VISIBLE;
    return item;
}

} // namespace test
