/*
 * Shortens long text for the word field and, on reading back, replaces the stored value only when
 * the field no longer shows its shortened form.
 */
#include "WordField.h"

#include "window/DataExchange.h"

CString ShortenForDisplay(const CString& text)
{
    int chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Count the first byte of each UTF-8 sequence.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == kMaxShownWordChars)
            return text.substr(0, i) + "\u2026";
    }
    return text;
}

void DDX_WordText(CDataExchange* pDX, int nIDC, CString& value)
{
    if (!pDX->m_bSaveAndValidate) {
        CString shown = ShortenForDisplay(value);
        DDX_Text(pDX, nIDC, shown);
        return;
    }
    CString shown;
    DDX_Text(pDX, nIDC, shown);
    if (shown != ShortenForDisplay(value))
        value = shown;
}
