#include "DictionarySrchView.h"

IMPLEMENT_DYNCREATE(CDictionarySrchView, CFormView)

BEGIN_MESSAGE_MAP(CDictionarySrchView, CFormView)
END_MESSAGE_MAP()

CDictionarySrchView::CDictionarySrchView() : CFormView(131) {}

void CDictionarySrchView::RefillTermList() {}

void CDictionarySrchView::OnUpdate(CView*, LPARAM, void*)
{
    // The document changed under the view (a save took in the spy's words).
    RefillTermList();
}
