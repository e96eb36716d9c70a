/*
 * Fills, measures and paints a list whose items hold terms while their translations are kept
 * beside it. Measuring and drawing both go from an item's index to its text and from there to the
 * translation, first in m_translations and then in the map behind m_pShared. ResetTerms must run
 * before items are measured or drawn, as it makes the font and the line height that both steps
 * use. Since a translation belongs to a text and not to an index, items with the same text share
 * one.
 */
#include "TermListBox.h"

#include "RegistrySettings.h"
#include "window/Messages.h"

IMPLEMENT_DYNAMIC(CTermListBox, CListBox)

namespace {
// Measuring: compute the rectangle, breaking words.
constexpr UINT kMeasureFormat = DT_CALCRECT | DT_WORDBREAK; // 0x410
// Drawing: left and top aligned, breaking words.
constexpr UINT kTranslationFormat = DT_WORDBREAK | DT_LEFT | DT_TOP; // 16
constexpr int kTermIndent = 10;
constexpr int kTranslationIndent = 15;
constexpr int kTranslationGap = 2;
// The measuring width leaves this much on the right.
constexpr int kMeasureRightMargin = 10;
} // namespace

CTermListBox::CTermListBox() = default;

CTermListBox::~CTermListBox()
{
    if (m_hFont)
        DeleteObject(m_hFont);
}

void CTermListBox::PreSubclassWindow()
{
    CListBox::PreSubclassWindow();
}

void CTermListBox::ResetTerms()
{
    SendMessage(LB_RESETCONTENT);
    if (m_hFont) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }

    CString faceName;
    // No stored height: the platform's default height.
    LONG height = 0;
    theSettings.ReadString("EnglishFontName", faceName);
    theSettings.ReadDword("EnglishFontHeight", &height);
    theSettings.ReadDword("EnglishFontColor", &m_crFont);

    // The settings hold no weight: the terms are semi-bold.
    m_hFont = CreateFont(height, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, faceName.c_str());
    if (!m_hFont)
        m_hFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    m_crSelected = RGB(0, 0, 250);

    CDC dc;
    dc.AttachWindow(GetSafeWidget());
    // The term font is selected just long enough to read its height, and the old font goes back
    // before the context lets go of the window.
    const HGDIOBJ oldFont = dc.SelectObject(m_hFont);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    m_nLineHeight = tm.tmHeight;
    dc.SelectObject(oldFont);
    dc.Detach();
}

void CTermListBox::StoreTranslation(const CString& term, const CString& translation)
{
    const std::optional<CString> before = StoredTranslation(term);
    if (before && *before != translation) {
        // GetItemHeight is called for its effect: it has the item measured while the old
        // translation is still stored. FindTerm wraps, so meeting the first match again ends the
        // loop: with the term at 2 and 5 it visits 2, then 5, gets 2 and stops.
        for (int i = FindTerm(term), first = i; i != LB_ERR;) {
            GetItemHeight(i);
            i = FindTerm(term, i);
            if (i == first)
                break;
        }
    }
    m_translations[term] = translation;
}

int CTermListBox::AddTerm(const CString& term, const CString& translation)
{
    StoreTranslation(term, translation);
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(term.c_str())));
}

void CTermListBox::AddTerms(const CMapStringToString& terms)
{
    if (GetCount() > 0) {
        // The list already has items, so each term goes through StoreTranslation, and a changed
        // translation has the older items measured first.
        for (const auto& [term, translation] : terms)
            AddTerm(term, translation);
        return;
    }
    // An empty list: its items are the map's, whatever it held before.
    m_translations.RemoveAll();
    // Set before the items are added, because measuring one of them reads its translation through
    // this pointer.
    m_pShared = &terms;
    AddStrings(terms.GetKeys());
}

int CTermListBox::InsertTerm(int nIndex, const CString& term, const CString& translation)
{
    StoreTranslation(term, translation);
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(term.c_str())));
}

CString CTermListBox::GetTerm(int nIndex)
{
    CString term;
    GetText(nIndex, term);
    return term;
}

int CTermListBox::FindTerm(const CString& term, int nStartAfter)
{
    // The search ignores case, the text does not.
    for (int i = FindStringExact(nStartAfter, term), first = i; i != LB_ERR;) {
        // With "Cat" at 0 and "cat" at 1, a search for "cat" meets 0, rejects it and returns 1. If
        // only "Cat" is there, the search wraps back to 0 and the result is LB_ERR.
        if (GetTerm(i) == term)
            return i;
        i = FindStringExact(i, term);
        if (i == first)
            break;
    }
    return LB_ERR;
}

CString CTermListBox::GetAccessibleItemDescription(int nIndex) const
{
    CString term;
    if (GetText(nIndex, term) < 0)
        return {};
    return TranslationOf(term);
}

std::optional<CString> CTermListBox::StoredTranslation(const CString& term) const
{
    // The list's own copy wins over the shared map, so a translation given by AddTerm or
    // InsertTerm hides the map's for the same term.
    if (std::optional<CString> own = m_translations.Find(term))
        return own;
    return m_pShared ? m_pShared->Find(term) : std::nullopt;
}

CString CTermListBox::TranslationOf(const CString& term) const
{
    return StoredTranslation(term).value_or(CString());
}

void CTermListBox::KeepTranslation(const CString& term)
{
    // An own translation already takes precedence, so it is not overwritten with the shared one.
    if (!m_translations.Find(term))
        if (const std::optional<CString> shared = m_pShared ? m_pShared->Find(term) : std::nullopt)
            m_translations.SetAt(term, *shared);
}

void CTermListBox::ForgetTerms()
{
    // The items go before the pointer does, so none is left that would need the map for its
    // translation.
    SendMessage(LB_RESETCONTENT);
    m_pShared = nullptr;
}

void CTermListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->itemID == static_cast<UINT>(-1))
        return;
    const CString translation = TranslationOf(GetTerm(static_cast<int>(lpMeasureItemStruct->itemID)));

    // No font is selected: the translation is measured in the context's
    // default font, not in the list's own font that drawing uses.
    CDC* pDC = MeasuringContext();
    CRect rect;
    GetClientRect(&rect);
    rect.left = 0;
    rect.right -= kMeasureRightMargin;
    // With DT_CALCRECT nothing is painted; the call returns the height of the wrapped text. A
    // client width of 200 wraps it at 190.
    const int translationHeight = pDC->DrawText(translation, &rect, kMeasureFormat);
    // Added to the height that came in, not set: a line height of 16 and a translation of 32 add
    // 48.
    lpMeasureItemStruct->itemHeight += static_cast<UINT>(m_nLineHeight + translationHeight);
}

CDC* CTermListBox::MeasuringContext()
{
    // A context belongs to one window, so it is made anew when the control has another widget than
    // last time.
    if (!m_pMeasureDC || m_pMeasureWindow != GetSafeWidget()) {
        m_pMeasureDC = std::make_unique<CDC>();
        m_pMeasureWindow = GetSafeWidget();
        m_pMeasureDC->AttachWindow(m_pMeasureWindow);
    }
    return m_pMeasureDC.get();
}

void CTermListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->itemID == static_cast<UINT>(-1))
        return;
    const int index = static_cast<int>(lpDrawItemStruct->itemID);
    // The selected colour survives for an ODA_SELECT request whose state is exactly ODS_SELECTED;
    // with ODS_FOCUS added the value differs and m_crFont is used. A full redraw uses m_crFont
    // even for the selected item.
    const int selected = static_cast<int>(SendMessage(LB_GETCURSEL));
    if (selected != LB_ERR && selected == index)
        m_crDraw = m_crSelected;
    // Whole state values: only exactly "selected" keeps the colour above.
    if (lpDrawItemStruct->itemAction == ODA_DRAWENTIRE
        || (lpDrawItemStruct->itemAction == ODA_SELECT && lpDrawItemStruct->itemState != ODS_SELECTED))
        m_crDraw = m_crFont;

    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect& item = lpDrawItemStruct->rcItem;
    const CString term = GetTerm(index);
    const HGDIOBJ oldFont = pDC->SelectObject(m_hFont);
    pDC->SetTextColor(m_crDraw);
    pDC->TextOut(item.left + kTermIndent, item.top, term);
    // Putting back the context's own font and black here is what sets the translation apart from
    // the term above it.
    pDC->SelectObject(oldFont);
    pDC->SetTextColor(RGB(0, 0, 0));

    // For an item at left 0 and top 40 with a line height of 16, the translation starts at x 15
    // and y 58.
    CRect rect(item.left + kTranslationIndent, item.top + m_nLineHeight + kTranslationGap,
               item.right - kTranslationIndent, item.bottom);
    pDC->DrawText(TranslationOf(term), &rect, kTranslationFormat);
}

int CTermListBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    // The same answer for any pair, so no order by text comes from here.
    return 1;
}
