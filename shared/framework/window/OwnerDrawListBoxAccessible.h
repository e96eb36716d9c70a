#pragma once

// What assistive technology (AT-SPI, through Qt's accessibility) learns of an
// owner-drawn list box, whose pixels say nothing to a screen reader: a List
// whose children are ListItems named by their text, selectable and focusable,
// the selected one marked selected and, while the list has the focus, focused
// too. Selection and focus changes are announced as they happen.
//
// The window that draws the items may say more about them: when the list's
// owner-draw handler also is an AccessibleItemText, its name and description
// of an item are used (a term list names an item by its term and describes it
// by the translation drawn beneath).
#include <QAccessibleWidget>
#include <QPointer>

#include <unordered_map>

#include "core/String.h"

class OwnerDrawListBox;

class AccessibleItemText {
public:
    virtual ~AccessibleItemText() = default;
    // The name an item is read by; empty: the item's text.
    virtual CString GetAccessibleItemName(int nIndex) const;
    // What is said after the name; empty: nothing.
    virtual CString GetAccessibleItemDescription(int nIndex) const;
};

class OwnerDrawListBoxAccessible : public QAccessibleWidget {
public:
    explicit OwnerDrawListBoxAccessible(OwnerDrawListBox* list);
    ~OwnerDrawListBoxAccessible() override;

    // Called by every list when it is made: installs the layer's accessible
    // interfaces and lets the focus, entering the list, reach its item.
    static void Attach(OwnerDrawListBox* list);

    // Made on the stack while a list changes its selection or caret; going
    // out of scope it announces what changed.
    class SelectionNotice {
    public:
        explicit SelectionNotice(OwnerDrawListBox* list);
        ~SelectionNotice();
        SelectionNotice(const SelectionNotice&) = delete;
        SelectionNotice& operator=(const SelectionNotice&) = delete;

    private:
        OwnerDrawListBox* m_list;
        int m_selected;
        int m_caret;
        bool m_focused;
    };

    OwnerDrawListBox* list() const;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // An item's name and description as the list's owner gives them.
    static QString itemName(const OwnerDrawListBox* list, int index);
    static QString itemDescription(const OwnerDrawListBox* list, int index);

private:
    class Item;
    // Items are made when asked for and kept while their text stays at
    // their position, so that a reader sees the same object again.
    mutable std::unordered_map<int, QAccessible::Id> m_items;
};
