#pragma once

// The editor's one view: the search and edit form (template 131). For now
// an empty form: its controls come from the template and nothing is bound.
#include "KeyboardLayout.h"
#include "View.h"

// The keyboard layouts the form's fields switch to; the program defines them.
extern HKL g_hklEnglish;
extern HKL g_hklRussian;

class CDictionarySrchView : public CFormView {
    DECLARE_DYNCREATE(CDictionarySrchView)
public:
    CDictionarySrchView();

    // Empties the term list and fills it again from the document.
    void RefillTermList();

    // CView
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;

protected:
    DECLARE_MESSAGE_MAP()
};
