#pragma once

// The word field shows a copied text shortened, so that a huge copy never
// slows the popup down, while the member keeps the whole text: reading the
// field back gives the whole text as long as the field still shows its
// shortened form.
#include "core/String.h"

class CDataExchange;

// At most kMaxShown characters, cut at a character boundary, with "…" after a cut.
inline constexpr int kMaxShownWordChars = 200;
CString ShortenForDisplay(const CString& text);

void DDX_WordText(CDataExchange* pDX, int nIDC, CString& value);
