#pragma once

// The editor's one view: the search and edit form (template 131). The user
// finds a term by typing its beginning into the search field, and changes
// the document through the English and Russian fields and four round
// buttons. Every change goes into the document's term map and into the
// term list, and marks the document modified.
#include "RoundButton.h"
#include "SuggestionLine.h"
#include "TermListBox.h"
#include "docview/View.h"
#include "platform/KeyboardLayout.h"

class CDictionaryDoc;

// The keyboard layouts the form's fields switch to; the program defines them.
extern HKL g_hklEnglish;
extern HKL g_hklRussian;

// The controls of the form's template.
constexpr UINT IDC_RUSSIAN_TERM = 1005;
constexpr UINT IDC_ENGLISH_TERM = 1008;
constexpr UINT IDC_ADD_TERM = 1009;
constexpr UINT IDC_DELETE_TERM = 1010;
constexpr UINT IDC_EDIT_TERM = 1011;
constexpr UINT IDC_INSERT_TERM = 1012;
constexpr UINT IDC_TERM_LIST = 1016;
constexpr UINT IDC_SEARCH_WORD = 1020;
constexpr UINT IDC_SUGGESTION = 1021;

class CDictionarySrchView : public CFormView {
    DECLARE_DYNCREATE(CDictionarySrchView)
public:
    enum { IDD = 131 }; // the form's template

    CDictionarySrchView();
    ~CDictionarySrchView() override;

    CDictionaryDoc* GetDocument() const;

    // Empties the term list and fills it again from the document, with the
    // term font and colour as the settings now hold them.
    void RefillTermList();

    // A word chosen elsewhere (the lookup history): a term of the dictionary
    // is selected in the list as if the user had clicked it; any other word
    // goes into the English field, ready for its translation.
    void OfferWord(const CString& word);
    // Refills, keeping the selected term selected where it still is, at the
    // same place on the page.
    void RefillKeepingPlace();

    CRoundButton m_btnInsert;
    CRoundButton m_btnEdit;
    CRoundButton m_btnDelete;
    CRoundButton m_btnAdd;
    CTermListBox m_termList;
    CString m_strSearch;  // at most 50 characters
    CString m_strEnglish;
    CString m_strRussian;
    CSuggestionLine m_suggestion; // a translation offered for the English field

    // CWnd
    void DoDataExchange(CDataExchange* pDX) override;
    // CView
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) override;

protected:
    // Selects the first item, after item 0, that begins with text; TRUE when found.
    BOOL FindAndSelectTerm(const CString& text);

    void OnUpdateSearchWord();
    void OnSetFocusEnglish();
    void OnSetFocusRussian();
    void OnAddTerm();
    void OnDeleteTerm();
    void OnEditTerm();
    void OnInsertTerm();
    void OnSelChangeTermList();
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnChangeTermFields();
    void OnUseSuggestion();

    DECLARE_MESSAGE_MAP()
};
