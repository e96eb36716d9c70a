#pragma once

// The term list of the search and edit view: each item is an English term
// in the configured term font and colour, with its Russian translation
// word-wrapped beneath it in the list's own font. The list control keeps
// only the item texts; the translations live in m_translations, looked up
// by an item's text, and are stored there before the item is added. The
// control measures an item when it is first shown, so a translation that
// replaces another has the items of its term measured first.
#include <memory>
#include <optional>

#include "core/MapStringToString.h"
#include "window/DC.h"
#include "window/GdiObjects.h"
#include "window/ListBox.h"
#include "window/OwnerDrawListBoxAccessible.h"

class CTermListBox : public CListBox, public AccessibleItemText {
    DECLARE_DYNAMIC(CTermListBox)
public:
    CTermListBox();
    ~CTermListBox() override;

    // Removes every item and rebuilds the term font, the colours and the
    // line height from the settings store.
    void ResetTerms();
    // Stores the translation, then adds the term at its sorted place.
    int AddTerm(const CString& term, const CString& translation);
    // AddTerm for every term of terms, in one go. Into an empty list the
    // translations are not copied: the list reads them from terms, which
    // must outlive its items (the document's map), and keeps its own copy
    // only of what AddTerm, InsertTerm and KeepTranslation give it.
    void AddTerms(const CMapStringToString& terms);
    // The term is about to leave the map AddTerms read: items of it that
    // stay in the list keep their translation.
    void KeepTranslation(const CString& term);
    // The map AddTerms read is about to be emptied: the items go with it.
    void ForgetTerms();
    // Stores the translation, then inserts the term at nIndex, unsorted.
    int InsertTerm(int nIndex, const CString& term, const CString& translation);

    // CWnd
    void PreSubclassWindow() override;
    // CListBox
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;

    // The text of the item at nIndex.
    virtual CString GetTerm(int nIndex);
    // The first item after nStartAfter (wrapping) whose text is exactly term; LB_ERR when none.
    int FindTerm(const CString& term, int nStartAfter = -1);

    // AccessibleItemText: an item is read as its term, then its translation.
    CString GetAccessibleItemDescription(int nIndex) const override;

protected:
    CString TranslationOf(const CString& term) const;
    std::optional<CString> StoredTranslation(const CString& term) const;
    // Stores a translation; items of the term that are not measured yet are
    // measured first, with the translation they entered with.
    void StoreTranslation(const CString& term, const CString& translation);

    // Term -> translation for every text added or inserted since the last
    // AddTerms into an empty list, before m_pShared.
    CMapStringToString m_translations;
    const CMapStringToString* m_pShared = nullptr;
    int m_nLineHeight = 0;
    COLORREF m_crSelected = RGB(0, 0, 250);
    // Black until "EnglishFontColor" was read once.
    COLORREF m_crFont = RGB(0, 0, 0);
    // Kept from one draw to the next.
    COLORREF m_crDraw = RGB(0, 0, 0);
    // Owned, unless it is the stock system font.
    HFONT m_hFont = nullptr;

private:
    // The list window's measuring context, kept like a window's own context
    // so that a refill of many items does not take one per item; nothing is
    // ever selected into it.
    CDC* MeasuringContext();
    std::unique_ptr<CDC> m_pMeasureDC;
    const QWidget* m_pMeasureWindow = nullptr;
};
