#pragma once

// AfxMessageBox and the one seam every message box goes through. The window
// layer installs a sink that shows a real dialog with the program's title;
// tests install one that records the text and answers instead of a person.
#include <functional>
#include <vector>

#include "core/String.h"
#include "core/Types.h"

// Buttons (low nibble of the style).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_TYPEMASK = 0x0000000F;

// Icons (second nibble).
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Pressed button ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows text with the buttons and icon of nType; returns the pressed button.
using MessageBoxSink = std::function<int(const CString& text, UINT nType, UINT nIDHelp)>;

// Installs sink (an empty one restores the default, which writes the text to
// stderr and answers IDOK) and returns the one it replaces.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

int AfxMessageBox(const CString& text, UINT nType = MB_OK, UINT nIDHelp = 0);

// Boxes the default sink answered (it also wrote them to stderr), oldest
// first, at most the first 32; taking them empties the list. A program whose
// settings store warns during static initialisation, before its dialogs can
// be shown, shows these once its application object exists.
struct EarlyMessageBox {
    CString text;
    UINT nType = MB_OK;
    UINT nIDHelp = 0;
};
std::vector<EarlyMessageBox> TakeEarlyMessageBoxes();
