#pragma once

// A single-selection list box drawn by its owner, with items of their own
// heights. It scrolls by whole items: the scroll bar's value is the top item,
// so the arrows, the wheel and the keys never leave an item cut at the top.
// An item is measured once, when it is first needed (drawn, scrolled to,
// asked for its height), not when it enters, so a list of a million items
// fills at once. It keeps an image of its client area: a full
// paint (first show, resize, new items, items scrolled into view) clears the
// affected area and asks for draw-entire; selection and focus changes ask for
// just the items concerned, drawing over what is there:
//   the user selects n (the list has the focus): old item selection change
//     with state 0, then n selection change 17 and focus change 17;
//   the program selects n while another control has the focus: old 0, new 1;
//   focus entering or leaving: focus change for the caret item.
// Scrolling moves the kept pixels and draws the newly exposed items in full.
//
// Sorted lists place added items in the case-insensitive collation order of
// the user's locale (English for the C locale); insertString keeps its index.
// selectionChanged (LBN_SELCHANGE) follows only the user's own selection,
// by mouse or keyboard; a click reports it even on the selected item. After
// a reset the caret is on item 0; inserts move it only with the selection.
// Searches go through an index of the case-folded texts. Indexes and results follow the platform's list
// messages: LB_ERR (-1) for a bad index or nothing found.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QImage>
#include <QRegion>

#include <future>
#include <vector>

#include "window/CollationKey_p.h"
#include "window/ListItemStore_p.h"
#include "window/OwnerDraw.h"
#include "window/PrefixIndex_p.h"

class OwnerDrawListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OwnerDrawListBox(QWidget* parent = nullptr);
    ~OwnerDrawListBox() override;

    void setOwnerDrawHandler(OwnerDrawHandler* handler);
    OwnerDrawHandler* ownerDrawHandler() const { return m_handler; }
    void setControlId(UINT id) { m_controlId = id; }
    UINT controlId() const { return m_controlId; }
    // LBS_SORT: addString places items in order.
    void setSorted(bool sorted);
    // LBS_OWNERDRAWVARIABLE: each item is measured when first needed;
    // otherwise every item has the standard height.
    void setVariableHeight(bool variable) { m_variableHeight = variable; }

    // LB_ADDSTRING: the new item's index.
    int addString(const CString& text);
    // LB_ADDSTRING for each text in turn, in one go: the items end where
    // adding them one by one would put them.
    void addStrings(TextList texts);
    // LB_INSERTSTRING: at index (-1: at the end), never sorted.
    int insertString(int index, const CString& text);
    // LB_DELETESTRING: the number of items left.
    int deleteString(int index);
    // LB_RESETCONTENT
    void resetContent();
    // LB_GETCOUNT
    int count() const { return m_items.size(); }
    // LB_GETTEXT / LB_GETTEXTLEN (bytes of UTF-8)
    int getText(int index, CString& text) const;
    CString text(int index) const;
    // LB_GETITEMDATA / LB_SETITEMDATA
    ULONG_PTR itemData(int index) const;
    int setItemData(int index, ULONG_PTR data);
    // LB_FINDSTRING: the first item after startAfter (-1: from the top),
    // wrapping around, whose text begins with prefix, ignoring case.
    int findString(int startAfter, const CString& prefix) const;
    // LB_FINDSTRINGEXACT: the same with the whole text.
    int findStringExact(int startAfter, const CString& text) const;
    // LB_GETCURSEL
    int curSel() const { return m_curSel; }
    // LB_SETCURSEL: selects and scrolls into view, without a notification;
    // -1 clears the selection (and answers LB_ERR).
    int setCurSel(int index);
    // LB_GETTOPINDEX / LB_SETTOPINDEX
    int topIndex() const;
    int setTopIndex(int index);
    // LB_GETCARETINDEX
    int caretIndex() const { return m_caret; }
    // LB_GETITEMHEIGHT / LB_SETITEMHEIGHT
    int itemHeight(int index) const;
    // LB_GETITEMRECT, in client (viewport) coordinates. Far from the page,
    // unmeasured items count with the standard height.
    int itemRect(int index, CRect* rect) const;
    // The item under a client point, or -1.
    int itemAt(QPoint point) const;
    // The height an item is proposed before it is measured.
    int standardItemHeight() const;

    // The state bits of an item as its owner sees them now.
    UINT itemState(int index) const;
    // The kept pixels of the client area.
    const QImage& image() const { return m_image; }
    // Marks the whole client area for a full paint (InvalidateRect).
    void invalidate() { invalidateAll(); }
    // Paints what is pending now, as updating the window does.
    void updateNow();

signals:
    void selectionChanged();
    void doubleClicked();

protected:
    // QAbstractScrollArea
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Click: the user's click, reported even when it selects the selected item.
    enum class Origin { Program, User, Click };

    int insertItem(int index, const CString& text);
    int sortedPosition(const QString& text) const;
    void addSorted(TextList texts);
    void select(int index, Origin origin);
    void ensureVisible(int index);
    void drawItem(int index, UINT action);
    void drawItemInto(QPainter& painter, int index, UINT action, const CRect& rect);
    void invalidateFrom(int index);
    void invalidateAll();
    void paintPending();
    bool ensureImage();
    void updateScrollRange();
    void forceScrollRange();
    void layOutWhileHidden();
    void layOutNow();
    void ensureScrollRange() const;
    int top() const;
    // The item's height, measured by the owner the first time it is needed.
    int heightOf(int index) const;
    void measure(int index) const;
    // y of an item's top relative to the top item.
    std::int64_t offsetFromTop(int index) const;
    // y of an item that begins on the page, else -1.
    int pageOffset(int index) const;
    // The last item that fits whole on a page beginning at first.
    int lastWholeFrom(int first) const;
    // The first item of a page that ends whole with last.
    int firstWholeBefore(int last) const;
    int itemAtY(int y) const;
    CRect clientItemRect(int index) const;
    void userSelect(int index, Origin origin = Origin::User);

    // The search index, once a build on its own thread (after a batch
    // fill's first page) has ended: whatever reads or changes the index, or
    // changes the items, takes it from here.
    PrefixIndex& indexReady() const;

    // Heights are filled in as items are measured, also from const calls.
    mutable ListItemStore m_items;
    mutable PrefixIndex m_index;
    // A batch fill's index is made after the first page is drawn.
    bool m_indexAfterPaint = false;
    mutable std::future<void> m_indexBuild;
    CollationKeyMaker m_collation;
    OwnerDrawHandler* m_handler = nullptr;
    UINT m_controlId = 0;
    bool m_sorted = false;
    bool m_variableHeight = true;
    int m_curSel = -1;
    int m_caret = 0;
    QImage m_image;
    QRegion m_dirty;
    bool m_rangePending = false;
    // Dragging above or below the list keeps selecting in that direction.
    QBasicTimer m_autoScroll;
    int m_autoScrollStep = 0;
    gdi::Font m_fontObject;
};
