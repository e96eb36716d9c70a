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

void CEdit::SetLimitText(UINT nMax)
{
    if (QWidget* w = GetSafeWidget())
        afx::setTypingLimit(w, static_cast<int>(nMax));
}

UINT CEdit::GetLimitText() const
{
    QWidget* w = GetSafeWidget();
    return w ? static_cast<UINT>(afx::typingLimit(w)) : 0;
}

void CEdit::SetSel(int nStart, int nEnd, BOOL)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget())) {
        const int len = static_cast<int>(e->text().size());
        if (nStart < 0) {
            e->deselect();
            return;
        }
        if (nEnd < 0 || nEnd > len)
            nEnd = len;
        e->setSelection(nStart, nEnd - nStart);
    } else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget())) {
        QTextCursor c = t->textCursor();
        const int len = static_cast<int>(t->toPlainText().size());
        c.setPosition(qBound(0, nStart, len));
        c.setPosition(nEnd < 0 ? len : qBound(0, nEnd, len), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}

void CEdit::GetSel(int& nStart, int& nEnd) const
{
    nStart = nEnd = 0;
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget())) {
        if (e->hasSelectedText()) {
            nStart = e->selectionStart();
            nEnd = nStart + static_cast<int>(e->selectedText().size());
        } else {
            nStart = nEnd = e->cursorPosition();
        }
    } else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget())) {
        nStart = t->textCursor().selectionStart();
        nEnd = t->textCursor().selectionEnd();
    }
}

void CEdit::ReplaceSel(const CString& text, BOOL)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget()))
        e->insert(QString::fromStdString(text));
    else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget()))
        t->insertPlainText(QString::fromStdString(text));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget()))
        e->setReadOnly(bReadOnly);
    else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget()))
        t->setReadOnly(bReadOnly);
    else
        return FALSE;
    return TRUE;
}

void CEdit::Clear()
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget()))
        e->del();
    else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget()))
        t->textCursor().removeSelectedText();
}

void CEdit::Copy()
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget()))
        e->copy();
    else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget()))
        t->copy();
}

void CEdit::Cut()
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget()))
        e->cut();
    else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget()))
        t->cut();
}

void CEdit::Paste()
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget()))
        e->paste();
    else if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget()))
        t->paste();
}

BOOL CEdit::Undo()
{
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeWidget())) {
        const bool can = e->isUndoAvailable();
        e->undo();
        return can;
    }
    if (auto* t = qobject_cast<QTextEdit*>(GetSafeWidget())) {
        t->undo();
        return TRUE;
    }
    return FALSE;
}

// ---- CButton ----------------------------------------------------------------

int CButton::GetCheck() const
{
    if (auto* c = qobject_cast<QCheckBox*>(GetSafeWidget()))
        return c->checkState() == Qt::Checked ? BST_CHECKED : c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget()))
        return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck)
{
    if (auto* c = qobject_cast<QCheckBox*>(GetSafeWidget())) {
        if (nCheck == BST_INDETERMINATE)
            c->setTristate(true);
        c->setCheckState(nCheck == BST_CHECKED ? Qt::Checked : nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget())) {
        if (b->isCheckable())
            b->setChecked(nCheck == BST_CHECKED);
    }
}

UINT CButton::GetState() const
{
    UINT s = static_cast<UINT>(GetCheck());
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget())) {
        if (b->isDown())
            s |= BST_PUSHED;
        if (b->hasFocus())
            s |= BST_FOCUS;
    }
    return s;
}

void CButton::SetState(BOOL bHighlight)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget()))
        b->setDown(bHighlight != FALSE);
}

UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFF; }

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw)
{
    ModifyStyle(0xFF, nStyle & 0xFF);
    if (auto* p = qobject_cast<QPushButton*>(GetSafeWidget()))
        p->setDefault((nStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (bRedraw)
        Invalidate();
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

void CButton::OnAttachWidget()
{
    if (auto* b = qobject_cast<OwnerDrawButton*>(GetSafeWidget()))
        b->setOwnerDrawHandler(this);
}

void CButton::OnDetachWidget()
{
    if (auto* b = qobject_cast<OwnerDrawButton*>(GetSafeWidget()); b && b->ownerDrawHandler() == this)
        b->setOwnerDrawHandler(nullptr);
}

void CButton::Click()
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget()))
        b->click();
}

// ---- CListBox ---------------------------------------------------------------

namespace {
QListWidget* listOf(const CWnd* w) { return qobject_cast<QListWidget*>(w->GetSafeWidget()); }
OwnerDrawListBox* drawnOf(const CWnd* w) { return qobject_cast<OwnerDrawListBox*>(w->GetSafeWidget()); }
} // namespace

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

int CListBox::SetItemHeight(int nIndex, UINT cy)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->setItemHeight(nIndex, static_cast<int>(cy));
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return LB_ERR;
    l->item(nIndex)->setSizeHint(QSize(-1, static_cast<int>(cy)));
    return 0;
}

int CListBox::GetItemRect(int nIndex, CRect* r) const
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->itemRect(nIndex, r);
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

void CListBox::AddStrings(std::vector<CString> texts)
{
    if (OwnerDrawListBox* o = drawnOf(this)) {
        o->addStrings(std::move(texts));
        return;
    }
    for (const CString& text : texts)
        AddString(text);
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
    const QSignalBlocker block(l);
    l->insertItem(index, t);
    return index;
}

int CListBox::InsertString(int nIndex, const CString& text)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->insertString(nIndex, text);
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
    const int selected = GetCurSel();
    delete l->takeItem(static_cast<int>(nIndex));
    // Deleting the selected item leaves no selection.
    if (selected == static_cast<int>(nIndex)) {
        l->clearSelection();
        l->setCurrentItem(nullptr, QItemSelectionModel::Clear);
    }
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
    text = l->item(nIndex)->text().toStdString();
    return static_cast<int>(text.size());
}

int CListBox::GetTextLen(int nIndex) const
{
    CString t;
    return GetText(nIndex, t);
}

namespace {
int findIn(const QListWidget* l, int nStartAfter, const QString& text, bool exact)
{
    const int n = l->count();
    if (n == 0)
        return LB_ERR;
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
    return l->item(nIndex)->data(Qt::UserRole).value<qulonglong>();
}

int CListBox::SetItemData(int nIndex, std::uintptr_t data)
{
    if (OwnerDrawListBox* o = drawnOf(this))
        return o->setItemData(nIndex, data);
    QListWidget* l = listOf(this);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return LB_ERR;
    l->item(nIndex)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

// Text arguments are NUL-terminated UTF-8 (const char*); LB_GETTEXT takes a CString*.
LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto text = [lParam] { return CString(lParam ? reinterpret_cast<const char*>(lParam) : ""); };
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
    case LB_GETITEMDATA: return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case LB_SETITEMDATA: return SetItemData(static_cast<int>(wParam), static_cast<std::uintptr_t>(lParam));
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
