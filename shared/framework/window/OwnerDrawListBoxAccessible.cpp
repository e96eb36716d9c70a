/*
 * Presents an owner-drawn list to assistive technology as a parent with one child object per item.
 * Child objects are created on request, registered with Qt and cached by index; each keeps the
 * text it was created with, and that text decides whether it still stands for its item. Names and
 * descriptions come from the list's handler where it offers them. Announcements take two paths: an
 * event filter reports the caret item when focus enters, and a scope object compares selection and
 * caret before and after a change.
 */
#include "window/OwnerDrawListBoxAccessible.h"

#include <QEvent>
#include <QScrollBar>

#include "window/AccessibleFactory_p.h"
#include "window/OwnerDrawListBox.h"

namespace {

QString toQString(const CString& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A cross-cast at run time: null when the list has no handler or its handler doesn't implement
// AccessibleItemText, so callers test the result.
const AccessibleItemText* itemTextOf(const OwnerDrawListBox* list)
{
    return dynamic_cast<const AccessibleItemText*>(list->ownerDrawHandler());
}

void announce(OwnerDrawListBox* list, QAccessible::Event type, int index)
{
    // Callers pass indexes unchecked, so -1 for no selection ends here: going from no selection to
    // item 3 announces only the selection of 3.
    if (index < 0 || index >= list->count())
        return;
    QAccessibleEvent event(list, type);
    event.setChild(index);
    afx::announceAccessibility(event);
}

// Focus entering the list: the widget announces itself first, then the item
// with the caret is announced as the one that has the focus.
class FocusFollower : public QObject {
public:
    // The cast relies on Attach installing this filter on OwnerDrawListBox objects only. Returning
    // false lets the list handle the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && afx::accessibilityListening()) {
            QPointer<OwnerDrawListBox> list = static_cast<OwnerDrawListBox*>(watched);
            // A filter runs before the widget sees the event, so the announcement is queued to
            // come after the widget's own. By then the list may be gone or have lost the focus,
            // hence the QPointer and the second hasFocus check.
            QMetaObject::invokeMethod(
                list,
                [list] {
                    if (list && list->hasFocus())
                        announce(list, QAccessible::Focus, list->caretIndex());
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

CString AccessibleItemText::GetAccessibleItemName(int) const
{
    return {};
}

CString AccessibleItemText::GetAccessibleItemDescription(int) const
{
    return {};
}

// One item: the position it stands at and the text it had when it was made.
class OwnerDrawListBoxAccessible::Item : public QAccessibleInterface {
public:
    Item(OwnerDrawListBox* list, int index) : m_list(list), m_index(index), m_text(list->text(index)) {}

    bool stillAt(int index) const { return m_index == index && isValid(); }

    // QAccessibleInterface
    bool isValid() const override
    {
        // Identity is position plus text. In a, b, b, deleting item 1 moves the other b there, and
        // the object for 1 stays valid.
        return m_list && m_index < m_list->count() && m_list->text(m_index) == m_text;
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: return itemName(m_list, m_index);
        case QAccessible::Description: return itemDescription(m_list, m_index);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        CRect r;
        if (!isValid() || m_list->itemRect(m_index, &r) < 0)
            return {};
        // itemRect answers in viewport coordinates, so the viewport, not the list with its frame,
        // does the mapping to the screen.
        return QRect(m_list->viewport()->mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height()));
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_list->curSel() == m_index;
        s.focused = m_list->hasFocus() && m_list->caretIndex() == m_index;
        s.disabled = !m_list->isEnabled();
        CRect r;
        m_list->itemRect(m_index, &r);
        if (!m_list->isVisible() || !m_list->viewport()->rect().intersects(r.toQRect())) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

private:
    QPointer<OwnerDrawListBox> m_list;
    int m_index;
    CString m_text;
};

OwnerDrawListBoxAccessible::OwnerDrawListBoxAccessible(OwnerDrawListBox* list)
    : QAccessibleWidget(list, QAccessible::List)
{
}

OwnerDrawListBoxAccessible::~OwnerDrawListBoxAccessible()
{
    // Items have no QObject whose destruction would remove them from Qt's registry, so each is
    // deleted here by its id.
    for (const auto& [index, id] : m_items)
        QAccessible::deleteAccessibleInterface(id);
}

void OwnerDrawListBoxAccessible::Attach(OwnerDrawListBox* list)
{
    afx::installAccessibleFactory();
    // One filter serves all lists, as it keeps no state of its own.
    static FocusFollower* follower = new FocusFollower;
    list->installEventFilter(follower);
}

OwnerDrawListBox* OwnerDrawListBoxAccessible::list() const
{
    return static_cast<OwnerDrawListBox*>(widget());
}

// The handler's name wins; an empty one falls back to the item's text.
QString OwnerDrawListBoxAccessible::itemName(const OwnerDrawListBox* list, int index)
{
    if (const AccessibleItemText* text = itemTextOf(list)) {
        const CString name = text->GetAccessibleItemName(index);
        if (!name.empty())
            return toQString(name);
    }
    return toQString(list->text(index));
}

QString OwnerDrawListBoxAccessible::itemDescription(const OwnerDrawListBox* list, int index)
{
    if (const AccessibleItemText* text = itemTextOf(list))
        return toQString(text->GetAccessibleItemDescription(index));
    return {};
}

int OwnerDrawListBoxAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface* OwnerDrawListBoxAccessible::child(int index) const
{
    if (index < 0 || index >= list()->count())
        return nullptr;
    if (auto it = m_items.find(index); it != m_items.end()) {
        // After an insertion at 0 the object cached for 0 holds the text of the item now at 1.
        // Unless both texts are equal, stillAt fails and the object is replaced.
        QAccessibleInterface* cached = QAccessible::accessibleInterface(it->second);
        if (cached && static_cast<Item*>(cached)->stillAt(index))
            return cached;
        // Another item stands there now: readers get a new object for it.
        QAccessible::deleteAccessibleInterface(it->second);
        m_items.erase(it);
    }
    auto* item = new Item(list(), index);
    // Registering hands the object to Qt, which gives back the id used later to find or delete it.
    m_items.emplace(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int OwnerDrawListBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    // Only objects made by child() can match, and the cast to Item follows the match. One whose
    // text has left its position yields -1.
    for (const auto& [index, id] : m_items)
        if (QAccessible::accessibleInterface(id) == child)
            return static_cast<const Item*>(child)->stillAt(index) ? index : -1;
    return -1;
}

QAccessibleInterface* OwnerDrawListBoxAccessible::childAt(int x, int y) const
{
    const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const int index = list()->itemAt(local);
    return index >= 0 ? child(index) : nullptr;
}

QAccessibleInterface* OwnerDrawListBoxAccessible::focusChild() const
{
    if (!list()->hasFocus())
        return nullptr;
    // In an empty list the caret may still be 0; child() then returns null.
    return child(list()->caretIndex());
}

// Selection changes

OwnerDrawListBoxAccessible::SelectionNotice::SelectionNotice(OwnerDrawListBox* list)
    : m_list(list), m_selected(list->curSel()), m_caret(list->caretIndex()), m_focused(list->hasFocus())
{
}

// Moving the selection from 2 to 5 in a focused list announces removal of 2, selection of 5, then
// focus on 5. Clicking the selected item again changes nothing and stays silent.
OwnerDrawListBoxAccessible::SelectionNotice::~SelectionNotice()
{
    if (!afx::accessibilityListening())
        return;
    const int selected = m_list->curSel();
    const int caret = m_list->caretIndex();
    if (selected != m_selected) {
        announce(m_list, QAccessible::SelectionRemove, m_selected);
        announce(m_list, QAccessible::Selection, selected);
    }
    // Focus must have been there at both ends of the scope; focus that arrives in between is left
    // to FocusFollower.
    if (m_focused && m_list->hasFocus() && (caret != m_caret || selected != m_selected))
        announce(m_list, QAccessible::Focus, caret);
}
