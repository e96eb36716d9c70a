// CEdit, CStatic, CButton and CListBox over their Qt widgets.
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

#include "window/Button.h"
#include "window/Edit.h"
#include "window/ListBox.h"
#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawListBox.h"
#include "window/Static.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"

IMPLEMENT_DYNCREATE(CEdit, CWnd)
IMPLEMENT_DYNCREATE(CStatic, CWnd)
IMPLEMENT_DYNCREATE(CButton, CWnd)
IMPLEMENT_DYNCREATE(CListBox, CWnd)

// ---- CEdit ------------------------------------------------------------------

UINT CEdit::GetLimitText() const
{
    // Returns 0 both for no limit and for no widget.
    QWidget* w = GetSafeWidget();
    return w ? static_cast<UINT>(afx::typingLimit(w)) : 0;
}

// ---- CButton ----------------------------------------------------------------

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// The widget keeps a plain pointer to this wrapper and calls it to draw, so OnDetachWidget must
// take it back before the wrapper goes away.
void CButton::OnAttachWidget()
{
    if (auto* b = qobject_cast<OwnerDrawButton*>(GetSafeWidget()))
        b->setOwnerDrawHandler(this);
}

// Another wrapper may have become the handler in the meantime; the comparison leaves that one in
// place.
void CButton::OnDetachWidget()
{
    if (auto* b = qobject_cast<OwnerDrawButton*>(GetSafeWidget()); b && b->ownerDrawHandler() == this)
        b->setOwnerDrawHandler(nullptr);
}

void CButton::Click()
{
    // click() emits clicked like a real press, so the parent gets BN_CLICKED. A disabled button
    // ignores it.
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget()))
        b->click();
}

// ---- CListBox ---------------------------------------------------------------

namespace {
// The CListBox methods try drawnOf first and then listOf. Each returns null when no widget is
// attached or it is of another kind, and most methods answer that with LB_ERR.
QListWidget* listOf(const CWnd* w) { return qobject_cast<QListWidget*>(w->GetSafeWidget()); }
OwnerDrawListBox* drawnOf(const CWnd* w) { return qobject_cast<OwnerDrawListBox*>(w->GetSafeWidget()); }
} // namespace

// These defaults do nothing; a class with an owner-drawn list overrides them. CompareItem's 0
// ranks all items as equal.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(COMPAREITEMSTRUCT*) { return 0; }

void CListBox::OnAttachWidget()
{
    if (OwnerDrawListBox* o = drawnOf(this))
        o->setOwnerDrawHandler(this);
}

void CListBox::OnDetachWidget()
{
    if (OwnerDrawListBox* o = drawnOf(this); o && o->ownerDrawHandler() == this)
        o->setOwnerDrawHandler(nullptr);
}

// An empty plain list accepts any index and answers with the font height, so a caller can size
// rows before adding items.
int CListBox::GetItemHeight(int nIndex) const
{
    OwnerDrawListBox* o = drawnOf(this);
    if (o)
        return o->itemHeight(nIndex);
    QListWidget* l = listOf(this);
    if (!l || (l->count() && (nIndex < 0 || nIndex >= l->count())))
        return LB_ERR;
    return l->count() ? l->visualItemRect(l->item(nIndex)).height() : l->fontMetrics().height();
}

int CListBox::GetItemRect(int nIndex, CRect* r) const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->itemRect(nIndex, r);
    // The rectangle is relative to the list's viewport, so a row scrolled out of view lies outside
    // the visible area. On LB_ERR here, *r is left untouched.
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return LB_ERR;
    *r = CRect(l->visualItemRect(l->item(nIndex)));
    return 0;
}

int CListBox::GetCount() const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->count();
    QListWidget* l = listOf(this);
    return l ? l->count() : LB_ERR;
}

void CListBox::AddStrings(TextList texts)
{
    if (OwnerDrawListBox* o = drawnOf(this)) {
        o->addStrings(std::move(texts));
        return;
    }
    // A plain list takes the texts one by one through AddString, so LBS_SORT still places each of
    // them.
    for (std::size_t i = 0; i < texts.size(); ++i)
        AddString(CString(texts[i]));
}

int CListBox::AddString(const CString& text)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->addString(text);
    QListWidget* l = listOf(this);
    if (!l)
        return LB_ERR;
    const QString t = QString::fromStdString(text);
    int index = l->count();
    // The search needs a list already in this order, which InsertString does not keep. Adding
    // "pear" to "apple", "Pear", "plum": mid 1 is equal, so lo becomes 2; mid 2 is greater, so hi
    // becomes 2; the new item goes to index 2, behind its equal. The comparison ignores case but
    // follows no locale.
    if (GetStyle() & LBS_SORT) {
        // After the last item that does not sort after the new one.
        int lo = 0, hi = l->count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (QString::compare(l->item(mid)->text(), t, Qt::CaseInsensitive) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        index = lo;
    }
    // Blocks the list's own signals, so the change sends no LBN_SELCHANGE; the view still updates,
    // as its model's signals are not blocked.
    const QSignalBlocker block(l);
    l->insertItem(index, t);
    return index;
}

int CListBox::InsertString(int nIndex, const CString& text)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->insertString(nIndex, text);
    // An index equal to the count appends and a negative one does too, while a larger one is
    // refused. LBS_SORT is not consulted.
    QListWidget* l = listOf(this);
    if (!l || nIndex > l->count())
        return LB_ERR;
    if (nIndex < 0)
        nIndex = l->count();
    const QSignalBlocker block(l);
    l->insertItem(nIndex, QString::fromStdString(text));
    return nIndex;
}

int CListBox::DeleteString(UINT nIndex)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->deleteString(static_cast<int>(nIndex));
    QListWidget* l = listOf(this);
    if (!l || static_cast<int>(nIndex) >= l->count())
        return LB_ERR;
    const QSignalBlocker block(l);
    // Read before the item is taken, because removing the current row can make Qt move on to a
    // neighbour.
    const int selected = GetCurSel();
    // takeItem hands ownership to the caller, so the item must be deleted here.
    delete l->takeItem(static_cast<int>(nIndex));
    // Deleting the selected item leaves no selection.
    if (selected == static_cast<int>(nIndex)) {
        l->clearSelection();
        l->setCurrentItem(nullptr, QItemSelectionModel::Clear);
    }
    // On success the result is the number of items left, not an index.
    return l->count();
}

void CListBox::ResetContent()
{
    if (OwnerDrawListBox* o = drawnOf(this)) {
        o->resetContent();
        return;
    }
    if (QListWidget* l = listOf(this)) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

int CListBox::GetCurSel() const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->curSel();
    QListWidget* l = listOf(this);
    if (!l)
        return LB_ERR;
    // The selection is asked, not the current row: after SetCurSel(-1) a row can still be current
    // without being selected. For a multiple selection this is just the first entry of Qt's list.
    const auto selected = l->selectedItems();
    return selected.isEmpty() ? LB_ERR : l->row(selected.first());
}

int CListBox::SetCurSel(int nSelect)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->setCurSel(nSelect);
    QListWidget* l = listOf(this);
    if (!l)
        return LB_ERR;
    const QSignalBlocker block(l);
    // Any index out of range clears the selection, but only -1 counts as a request to do so and
    // returns 0; the others return LB_ERR.
    if (nSelect < 0 || nSelect >= l->count()) {
        l->clearSelection();
        return nSelect == -1 ? 0 : LB_ERR;
    }
    l->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(nSelect));
    return nSelect;
}

int CListBox::GetText(int nIndex, CString& text) const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->getText(nIndex, text);
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return LB_ERR;
    // The length counts UTF-8 bytes, not characters: "é" gives 2. On LB_ERR here, text keeps its
    // old value.
    text = l->item(nIndex)->text().toStdString();
    return static_cast<int>(text.size());
}

int CListBox::GetTextLen(int nIndex) const
{
    // Goes through GetText, so length and error result agree with it for both kinds of list.
    CString t;
    return GetText(nIndex, t);
}

namespace {
int findIn(const QListWidget* l, int nStartAfter, const QString& text, bool exact)
{
    const int n = l->count();
    if (n == 0)
        return LB_ERR;
    // The search starts behind nStartAfter and wraps round, testing that item last: with 5 items
    // and nStartAfter 3 the order is 4, 0, 1, 2, 3. An index out of range, such as -1, starts at
    // item 0. Each item is tested once, so a search without a match ends.
    const int start = (nStartAfter < 0 || nStartAfter >= n) ? 0 : nStartAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const QString item = l->item(i)->text();
        if (exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return LB_ERR;
}
} // namespace

int CListBox::FindString(int nStartAfter, const CString& prefix) const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->findString(nStartAfter, prefix);
    QListWidget* l = listOf(this);
    return l ? findIn(l, nStartAfter, QString::fromStdString(prefix), false) : LB_ERR;
}

int CListBox::FindStringExact(int nStartAfter, const CString& text) const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->findStringExact(nStartAfter, text);
    QListWidget* l = listOf(this);
    return l ? findIn(l, nStartAfter, QString::fromStdString(text), true) : LB_ERR;
}

int CListBox::GetTopIndex() const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->topIndex();
    QListWidget* l = listOf(this);
    if (!l || l->count() == 0)
        return 0;
    // Asks for the item just inside the viewport's top left corner. If none lies there, the answer
    // is 0, the same as for an empty list.
    QListWidgetItem* top = l->itemAt(QPoint(1, 1));
    return top ? l->row(top) : 0;
}

int CListBox::SetTopIndex(int nIndex)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->setTopIndex(nIndex);
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return LB_ERR;
    // The list cannot scroll past its end, so for one of the last items GetTopIndex may afterwards
    // return a smaller index.
    l->scrollToItem(l->item(nIndex), QAbstractItemView::PositionAtTop);
    return 0;
}

std::uintptr_t CListBox::GetItemData(int nIndex) const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->itemData(nIndex);
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return static_cast<std::uintptr_t>(LB_ERR);
    // An item whose data was never set has an empty variant and yields 0. A stored value equal to
    // the cast LB_ERR above cannot be told from an error.
    return l->item(nIndex)->data(Qt::UserRole).value<qulonglong>();
}

int CListBox::SetItemData(int nIndex, std::uintptr_t data)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->setItemData(nIndex, data);
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return LB_ERR;
    // Stored as qulonglong, the type GetItemData reads back, which holds a pointer-sized value in
    // full.
    l->item(nIndex)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

// Text arguments are NUL-terminated UTF-8 (const char*); LB_GETTEXT takes a CString*.
LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A lambda, so lParam is read as a string only by messages that carry one; for LB_SETITEMDATA
    // it is a plain number and for LB_GETTEXT a CString to fill.
    const auto text = [lParam] { return CString(lParam ? reinterpret_cast<const char*>(lParam) : ""); };
    // Each list message calls the matching method, so messages and direct calls share the same
    // range checks, return values and blocked signals. Anything else goes to CWnd.
    switch (message) {
    case LB_ADDSTRING: return AddString(text());
    case LB_INSERTSTRING: return InsertString(static_cast<int>(wParam), text());
    case LB_DELETESTRING: return DeleteString(static_cast<UINT>(wParam));
    case LB_RESETCONTENT: ResetContent(); return 0;
    case LB_SETCURSEL: return SetCurSel(static_cast<int>(wParam));
    case LB_GETCURSEL: return GetCurSel();
    case LB_GETCOUNT: return GetCount();
    case LB_GETTEXT: return lParam ? GetText(static_cast<int>(wParam), *reinterpret_cast<CString*>(lParam)) : LB_ERR;
    case LB_GETTEXTLEN: return GetTextLen(static_cast<int>(wParam));
    case LB_FINDSTRING: return FindString(static_cast<int>(wParam), text());
    case LB_FINDSTRINGEXACT: return FindStringExact(static_cast<int>(wParam), text());
    case LB_SETTOPINDEX: return SetTopIndex(static_cast<int>(wParam));
    case LB_GETTOPINDEX: return GetTopIndex();
    // The unsigned data is cast to the signed result type, and the caller casts it back.
    case LB_GETITEMDATA: return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case LB_SETITEMDATA: return SetItemData(static_cast<int>(wParam), static_cast<std::uintptr_t>(lParam));
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
