#pragma once

// Resource tables as data, addressed by numeric id.
//
// Each program embeds its tables under one Qt resource root (ResourcePath.h,
// ":/dictionary", ":/glancio") in JSON:
//   <root>/dialog/<id>.json       a dialog template (below)
//   <root>/menu/<id>.json         {"items": [{"text": "Файл", "items": [
//                                    {"text": "Новый", "id": 57600},
//                                    {"separator": true},
//                                    {"text": "Recent File", "id": 57616, "grayed": true}]},
//                                  {"text": "Установки...", "id": 32791}]}
//   <root>/accelerator/<id>.json  {"keys": [{"key": "Ctrl+N", "id": 57600}, ...]}
//   <root>/toolbar/<id>.json      {"bitmap": 128, "button": [17, 15],
//                                  "items": [57600, 57601, 57603, 0, 57664]}   (0: separator)
//   <root>/string/<name>.json     {"57600": "Создать ...\nНовый", ...}  (all files merged)
//
// A dialog template:
//   {"style": ["WS_POPUP", "WS_CAPTION", "DS_SETFONT"], "exstyle": [],
//    "size": [258, 278], "font": ["MS Sans Serif", 8], "caption": "",
//    "controls": [
//      {"id": 1016, "class": "LISTBOX", "rect": [7, 45, 244, 145],
//       "style": ["LBS_SORT", "LBS_OWNERDRAWVARIABLE", "WS_TABSTOP"], "exstyle": []},
//      {"class": "BUTTON", "text": "Интерфейс поиска", "rect": [7, 5, 244, 35], "style": ["BS_GROUPBOX"]}]}
// Controls are in tab order; "id" defaults to -1 (0xFFFF, a static);
// geometry is in dialog units, converted with base units 6 x 13. Classes:
// BUTTON, EDIT, STATIC, LISTBOX. "NOT WS_VISIBLE" hides a control.
#include <map>
#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"
#include "core/Types.h"

class QFont;

struct DLGITEMTEMPLATE {
    UINT id = 0xFFFF;
    CString className; // "BUTTON", "EDIT", "STATIC", "LISTBOX"
    CString text;
    CRect rect; // dialog units: left, top, right, bottom
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = true;
};

struct DLGTEMPLATE {
    UINT id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CSize size; // dialog units
    CString caption;
    CString fontName = "MS Sans Serif";
    int pointSize = 8;
    std::vector<DLGITEMTEMPLATE> controls;
};

struct MENUITEMTEMPLATE {
    CString text;
    UINT id = 0;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::vector<MENUITEMTEMPLATE> items; // a popup when not empty or popup set
    bool popup = false;
};

struct MENUTEMPLATE {
    std::vector<MENUITEMTEMPLATE> items;
};

struct ACCELENTRY {
    CString key; // QKeySequence portable text, "Ctrl+N"
    UINT id = 0;
};

struct TOOLBARTEMPLATE {
    UINT bitmapId = 0;
    CSize buttonSize{16, 15};
    std::vector<UINT> items; // ID_SEPARATOR (0) for a gap
};

// The loaded tables of the current resource root; loaded on first use and
// again after the root changes.
const DLGTEMPLATE* AfxFindDialogTemplate(UINT nID);
const MENUTEMPLATE* AfxFindMenuTemplate(UINT nID);
const std::vector<ACCELENTRY>* AfxFindAcceleratorTable(UINT nID);
const TOOLBARTEMPLATE* AfxFindToolBarTemplate(UINT nID);
// Forgets loaded tables (a test that switches roots calls it).
void AfxResetResourceCache();

// String table: TRUE and the string, or FALSE with rString unchanged.
BOOL AfxLoadString(UINT nID, CString& rString);
// A framework text: the program's string nID, else the built-in default.
CString AfxFrameworkString(UINT nID);
// Replaces %1 (and %2) in format.
CString AfxFormatString1(const CString& format, const CString& arg1);
CString AfxFormatString2(const CString& format, const CString& arg1, const CString& arg2);
// The part of a "prompt\ntip" string: 0 the status prompt, 1 the tooltip.
CString AfxExtractSubString(const CString& full, int index, char separator = '\n');

// Style names of the tables -> bits; 0 and false for an unknown name.
std::optional<DWORD> AfxStyleFromName(const CString& name);

// Dialog units -> pixels (base units 6 x 13, rounded like MulDiv).
int AfxDluToPixelsX(int dlu);
int AfxDluToPixelsY(int dlu);
int MulDiv(int number, int numerator, int denominator);

// The font for a template's face and point size: "MS Sans Serif" 8 is
// Liberation Sans of 11 pixels, which has the metrics the templates were
// laid out for.
QFont AfxDialogFont(const CString& faceName, int pointSize);
