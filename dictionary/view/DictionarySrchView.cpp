/*
 * Keeps the document's term map, the list box and the edit fields in step. The editing handlers
 * read the fields with UpdateData(TRUE), change list and map together, mark the document modified
 * and write the cleared fields back with UpdateData(FALSE). Changes from outside arrive in
 * OnUpdate as hints and lead to a refill. The handlers also switch the buttons by hand: selecting
 * a term enables Delete and Edit, Edit leaves Insert as the way to finish, and Insert brings Add
 * back.
 */
#include "DictionarySrchView.h"

#include <algorithm>

#include "DictionaryDoc.h"
#include "core/MessageBox.h"
#include "window/DataExchange.h"

IMPLEMENT_DYNCREATE(CDictionarySrchView, CFormView)

BEGIN_MESSAGE_MAP(CDictionarySrchView, CFormView)
    // The search runs on the update notification; the change one is not handled.
    OnEnUpdate(IDC_SEARCH_WORD, &CDictionarySrchView::OnUpdateSearchWord),
    OnEnSetFocus(IDC_SEARCH_WORD, &CDictionarySrchView::OnSetFocusEnglish),
    OnEnSetFocus(IDC_ENGLISH_TERM, &CDictionarySrchView::OnSetFocusEnglish),
    OnEnSetFocus(IDC_RUSSIAN_TERM, &CDictionarySrchView::OnSetFocusRussian),
    OnBnClicked(IDC_ADD_TERM, &CDictionarySrchView::OnAddTerm),
    OnBnClicked(IDC_DELETE_TERM, &CDictionarySrchView::OnDeleteTerm),
    OnBnClicked(IDC_EDIT_TERM, &CDictionarySrchView::OnEditTerm),
    OnBnClicked(IDC_INSERT_TERM, &CDictionarySrchView::OnInsertTerm),
    OnLbnSelChange(IDC_TERM_LIST, &CDictionarySrchView::OnSelChangeTermList),
    OnWmRButtonUp(&CDictionarySrchView::OnRButtonUp),
    OnEnChange(IDC_ENGLISH_TERM, &CDictionarySrchView::OnChangeTermFields),
    OnEnChange(IDC_RUSSIAN_TERM, &CDictionarySrchView::OnChangeTermFields),
    OnBnClicked(IDC_SUGGESTION, &CDictionarySrchView::OnUseSuggestion),
END_MESSAGE_MAP()

namespace {
constexpr int kSearchLimit = 50;
const char kNothingToAdd[] = "Нечего добавлять!";
const char kNothingToInsert[] = "Нечего вставлять!";
} // namespace

CDictionarySrchView::CDictionarySrchView() : CFormView(IDD) {}

CDictionarySrchView::~CDictionarySrchView() = default;

CDictionaryDoc* CDictionarySrchView::GetDocument() const
{
    // Unchecked cast: it relies on the view being attached to a CDictionaryDoc.
    return static_cast<CDictionaryDoc*>(m_pDocument);
}

void CDictionarySrchView::DoDataExchange(CDataExchange* pDX)
{
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INSERT_TERM, m_btnInsert);
    DDX_Control(pDX, IDC_EDIT_TERM, m_btnEdit);
    DDX_Control(pDX, IDC_DELETE_TERM, m_btnDelete);
    DDX_Control(pDX, IDC_ADD_TERM, m_btnAdd);
    DDX_Control(pDX, IDC_TERM_LIST, m_termList);
    DDX_Control(pDX, IDC_SUGGESTION, m_suggestion);
    DDX_Text(pDX, IDC_SEARCH_WORD, m_strSearch);
    // A DDV call belongs directly after the DDX call of the field it checks.
    DDV_MaxChars(pDX, m_strSearch, kSearchLimit);
    DDX_Text(pDX, IDC_ENGLISH_TERM, m_strEnglish);
    DDX_Text(pDX, IDC_RUSSIAN_TERM, m_strRussian);
}

void CDictionarySrchView::OnInitialUpdate()
{
    // Binds the controls first: the refill talks to the bound list. The
    // fields and the buttons keep what they showed for the last document.
    CFormView::OnInitialUpdate();
    RefillTermList();
    UpdateData(FALSE);
}

// Other hints change nothing here; the first fill comes from OnInitialUpdate.
void CDictionarySrchView::OnUpdate(CView*, LPARAM lHint, void*)
{
    // A save or the file's new version took in terms another program wrote.
    if (lHint == kHintTermsMerged || lHint == kHintTermsFollowed)
        RefillKeepingPlace();
    // The list reads the document's translations: they are about to go.
    if (lHint == kHintTermsEmptied)
        m_termList.ForgetTerms();
}

void CDictionarySrchView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CDictionarySrchView::OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd)
{
    CFormView::OnActivateFrame(nState, pFrameWnd);
}

void CDictionarySrchView::RefillTermList()
{
    m_termList.ResetTerms();
    // In the map's own order; the list sorts the items itself.
    m_termList.AddTerms(GetDocument()->m_terms);
}

void CDictionarySrchView::RefillKeepingPlace()
{
    const int selected = m_termList.GetCurSel();
    const int top = m_termList.GetTopIndex();
    // The term is remembered by its text, since terms merged in can shift its index.
    const CString term = selected != LB_ERR ? m_termList.GetTerm(selected) : CString();
    RefillTermList();
    const int count = m_termList.GetCount();
    const int found = selected != LB_ERR ? m_termList.FindTerm(term) : LB_ERR;
    if (found == LB_ERR) {
        // Nothing was selected or the term is gone, so just the scroll position is kept, cut to
        // the last item: with top 90 and 60 items left, item 59 is asked for.
        if (count > 0)
            m_termList.SetTopIndex(std::min(top, count - 1));
        return;
    }
    // Keeps the term on the same row of the page. With top 10 and selection 14 it stood 4 rows
    // down; found again at 20, the new top is 16. Found at 2, the result would be -2, so it is
    // raised to 0.
    m_termList.SetTopIndex(std::max(0, found - (selected - top)));
    m_termList.SetCurSel(found);
}

BOOL CDictionarySrchView::FindAndSelectTerm(const CString& text)
{
    // From item 0 on: items 1, 2, ... are tried first, item 0 last.
    const int index = static_cast<int>(m_termList.SendMessage(LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (index == LB_ERR)
        return FALSE;
    m_termList.SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index));
    m_termList.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index));
    // Writes all the fields from the members, so the caller has to read them with UpdateData(TRUE)
    // first, or text just typed would be lost.
    UpdateData(FALSE);
    return TRUE;
}

void CDictionarySrchView::OnUpdateSearchWord()
{
    UpdateData(TRUE);
    const bool empty = m_strSearch.empty();
    // The search runs for an empty field too, but then the selection goes to the first item
    // whatever was found. A text without a match also selects the first item.
    if (!FindAndSelectTerm(m_strSearch) || empty)
        m_termList.SendMessage(LB_SETCURSEL, 0);
}

void CDictionarySrchView::OnSetFocusEnglish()
{
    ActivateKeyboardLayout(g_hklEnglish, KLF_REORDER);
}

void CDictionarySrchView::OnSetFocusRussian()
{
    ActivateKeyboardLayout(g_hklRussian, KLF_REORDER);
}

void CDictionarySrchView::OnAddTerm()
{
    UpdateData(TRUE);
    if (m_strEnglish.empty() || m_strRussian.empty()) {
        AfxMessageBox(kNothingToAdd, MB_OK);
        return;
    }
    m_termList.AddTerm(m_strEnglish, m_strRussian);
    // A term already in the map gets its translation replaced.
    GetDocument()->m_terms[m_strEnglish] = m_strRussian;
    GetDocument()->SetModifiedFlag(TRUE);
    m_strEnglish.clear();
    m_strRussian.clear();
    UpdateData(FALSE);
}

void CDictionarySrchView::OnDeleteTerm()
{
    const int selected = static_cast<int>(m_termList.SendMessage(LB_GETCURSEL));
    if (selected == LB_ERR)
        return;
    // Taken before the deletion: the map is keyed by text, and afterwards the index no longer
    // stands for this item.
    const CString term = m_termList.GetTerm(selected);
    // Another item of the same text keeps showing the translation.
    m_termList.KeepTranslation(term);
    // Has to follow KeepTranslation, because the list reads translations from the map and this
    // entry now goes.
    GetDocument()->m_terms.RemoveKey(term);
    GetDocument()->SetModifiedFlag(TRUE);
    m_termList.SendMessage(LB_DELETESTRING, static_cast<WPARAM>(selected));
    m_btnAdd.EnableWindow(TRUE);
    // The selected item is gone, so these two wait for the next selection.
    m_btnDelete.EnableWindow(FALSE);
    m_btnEdit.EnableWindow(FALSE);
}

void CDictionarySrchView::OnEditTerm()
{
    // Insert is the one button left on, to finish the edit; selecting a list item enables the
    // other three again.
    m_btnAdd.EnableWindow(FALSE);
    m_btnDelete.EnableWindow(FALSE);
    m_btnEdit.EnableWindow(FALSE);
    m_btnInsert.EnableWindow(TRUE);
    const int selected = static_cast<int>(m_termList.SendMessage(LB_GETCURSEL));
    if (selected == LB_ERR) {
        m_strEnglish.clear();
        m_strRussian.clear();
    } else {
        m_strEnglish = m_termList.GetTerm(selected);
        // A term the map lacks gives an empty translation and adds nothing.
        m_strRussian.clear();
        GetDocument()->m_terms.Lookup(m_strEnglish, m_strRussian);
    }
    UpdateData(FALSE);
}

void CDictionarySrchView::OnInsertTerm()
{
    UpdateData(TRUE);
    if (m_strEnglish.empty() || m_strRussian.empty()) {
        AfxMessageBox(kNothingToInsert, MB_OK);
        return;
    }
    const int selected = static_cast<int>(m_termList.SendMessage(LB_GETCURSEL));
    // Without a selection there is no item to replace, and the fields keep what was typed.
    if (selected == LB_ERR)
        return;
    const CString old = m_termList.GetTerm(selected);
    m_termList.KeepTranslation(old);
    // The old key goes before the new one is written. When just the translation was changed, both
    // keys are equal, and removing afterwards would delete the new entry.
    GetDocument()->m_terms.RemoveKey(old);
    m_termList.SendMessage(LB_DELETESTRING, static_cast<WPARAM>(selected));
    // In the old item's place, unsorted until the next refill.
    m_termList.InsertTerm(selected, m_strEnglish, m_strRussian);
    GetDocument()->m_terms[m_strEnglish] = m_strRussian;
    GetDocument()->SetModifiedFlag(TRUE);
    m_strEnglish.clear();
    m_strRussian.clear();
    m_btnAdd.EnableWindow(TRUE);
    m_btnDelete.EnableWindow(FALSE);
    m_btnEdit.EnableWindow(FALSE);
    m_btnInsert.EnableWindow(FALSE);
    UpdateData(FALSE);
}

void CDictionarySrchView::OnSelChangeTermList()
{
    if (m_termList.SendMessage(LB_GETCURSEL) == LB_ERR)
        return;
    m_btnAdd.EnableWindow(TRUE);
    m_btnDelete.EnableWindow(TRUE);
    m_btnEdit.EnableWindow(TRUE);
}

void CDictionarySrchView::OnRButtonUp(UINT nFlags, CPoint point)
{
    // Default processing only: the view has no context menu.
    CFormView::OnRButtonUp(nFlags, point);
}

void CDictionarySrchView::OnChangeTermFields()
{
    // The controls' texts, not the members: this also runs while UpdateData
    // writes the fields one by one.
    m_suggestion.Update(GetDlgItemText(IDC_ENGLISH_TERM), GetDlgItemText(IDC_RUSSIAN_TERM));
}

void CDictionarySrchView::OnUseSuggestion()
{
    // Reads the typed English term first; otherwise the write-back below would put an older member
    // value over it.
    UpdateData(TRUE);
    m_strRussian = m_suggestion.Suggestion();
    UpdateData(FALSE);
    // Moving the focus also switches to the Russian keyboard layout, through OnSetFocusRussian.
    GetDlgItem(IDC_RUSSIAN_TERM)->SetFocus();
}

void CDictionarySrchView::OfferWord(const CString& word)
{
    // The map tells quickly whether the word is a term; the list is then walked with an exact
    // comparison, since a search by beginning could stop at "cart" when "car" is wanted.
    if (GetDocument()->m_terms.Find(word)) {
        for (int i = 0; i < m_termList.GetCount(); ++i)
            if (m_termList.GetTerm(i) == word) {
                m_termList.SetTopIndex(i);
                m_termList.SetCurSel(i);
                // Selecting from code sends no selection notification, so the handler that enables
                // the buttons is called directly.
                OnSelChangeTermList();
                m_termList.SetFocus();
                return;
            }
    }
    // Also reached when the map has the word but no list item has exactly that text. Reading the
    // fields first keeps the search text through the write-back.
    UpdateData(TRUE);
    m_strEnglish = word;
    m_strRussian.clear();
    UpdateData(FALSE);
    GetDlgItem(IDC_RUSSIAN_TERM)->SetFocus();
}
