#pragma once

// CListBox: a list of strings (QListWidget) or an owner-drawn list
// (LBS_OWNERDRAWFIXED / LBS_OWNERDRAWVARIABLE: an OwnerDrawListBox, which
// asks the CListBox bound to it to MeasureItem and DrawItem).
// Answers the list messages (LB_ADDSTRING, LB_FINDSTRING, ...) through
// SendMessage as well as through the member functions. With LBS_SORT,
// AddString places an item in case-insensitive order; InsertString keeps
// the index it is given. LBN_SELCHANGE reaches the parent only when the
// user changes the selection, never for SetCurSel.
#include <vector>

#include "core/TextList.h"
#include "window/OwnerDraw.h"
#include "window/Wnd.h"

struct COMPAREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    QWidget* hwndItem = nullptr;
    UINT itemID1 = 0;
    ULONG_PTR itemData1 = 0;
    UINT itemID2 = 0;
    ULONG_PTR itemData2 = 0;
};
using LPCOMPAREITEMSTRUCT = COMPAREITEMSTRUCT*;

class CListBox : public CWnd, public OwnerDrawHandler {
    DECLARE_DYNCREATE(CListBox)
public:
    // OwnerDrawHandler, for owner-drawn lists; they draw nothing here.
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    // Asked by lists without strings; a sorted list of strings never asks.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);

    int GetCount() const;
    int AddString(const CString& text);
    // AddString for each text in turn, in one go (owner-drawn lists).
    void AddStrings(TextList texts);
    int InsertString(int nIndex, const CString& text);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetText(int nIndex, CString& text) const;
    int GetTextLen(int nIndex) const;
    // First item after nStartAfter (wrapping around; -1 searches from the top)
    // whose text begins with prefix, ignoring case; LB_ERR when none.
    int FindString(int nStartAfter, const CString& prefix) const;
    int FindStringExact(int nStartAfter, const CString& text) const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    std::uintptr_t GetItemData(int nIndex) const;
    int SetItemData(int nIndex, std::uintptr_t data);

    int GetItemHeight(int nIndex) const;
    int GetItemRect(int nIndex, CRect* lpRect) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnAttachWidget() override;
    void OnDetachWidget() override;
};
