#pragma once

// CListBox: a list of strings (QListWidget) or an owner-drawn list.
// Answers the list messages (LB_ADDSTRING, LB_FINDSTRING, ...) through
// SendMessage as well as through the member functions. With LBS_SORT,
// AddString places an item in case-insensitive order; InsertString keeps
// the index it is given. LBN_SELCHANGE reaches the parent only when the
// user changes the selection, never for SetCurSel.
#include "Wnd.h"

class CListBox : public CWnd {
    DECLARE_DYNCREATE(CListBox)
public:
    int GetCount() const;
    int AddString(const CString& text);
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

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
