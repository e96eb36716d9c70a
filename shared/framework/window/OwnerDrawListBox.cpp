/*
 * A list box that keeps its page as an image and has an owner, or a plain fallback, draw single
 * items into it. Changes to the items, the font or the size mark parts of the image dirty and the
 * scroll range pending; paintPending redraws the dirty parts and paintEvent copies the image to
 * the screen. Selection and focus changes skip the dirty region and draw straight over the kept
 * pixels. The scroll bar counts items, not pixels, and heights are measured only when needed. A
 * prefix index for searches may be built on another thread, so indexReady must come before any
 * change to the items.
 */
#include "window/OwnerDrawListBox.h"
#include "window/OwnerDrawListBoxAccessible.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include "window/ParallelWork_p.h"

namespace {

constexpr int LB_ERR = -1;

QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QLocale collationLocale()
{
    // The C locale has no alphabet of its own; English stands in for it.
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

OwnerDrawListBox::OwnerDrawListBox(QWidget* parent) : QAbstractScrollArea(parent), m_collation(collationLocale())
{
    // Marked as stock so that no context frees the control's own font.
    m_fontObject.stock = true;
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Painting copies finished pixels from the image, so Qt need not erase the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    updateScrollRange();
    OwnerDrawListBoxAccessible::Attach(this);
}

OwnerDrawListBox::~OwnerDrawListBox()
{
    // The worker reads m_items and writes m_index, so it has to end before the members are
    // destroyed.
    indexReady();
    setOwnerDrawHandler(nullptr);
}

// Waits for a build still running on the worker. get() leaves the future invalid, so later calls
// pass straight through, and it rethrows whatever the build threw.
PrefixIndex& OwnerDrawListBox::indexReady() const
{
    if (m_indexBuild.valid())
        m_indexBuild.get();
    return m_index;
}

void OwnerDrawListBox::setOwnerDrawHandler(OwnerDrawHandler* handler)
{
    OwnerDrawHandler::Rebind(this, m_handler, handler);
    invalidateAll();
}

// Sets the flag only and does not reorder what the list holds. The binary search in sortedPosition
// relies on sorted items, so this belongs before the first one is added.
void OwnerDrawListBox::setSorted(bool sorted)
{
    m_sorted = sorted;
}

int OwnerDrawListBox::standardItemHeight() const
{
    return std::max(1, fontMetrics().height());
}

// Items

int OwnerDrawListBox::sortedPosition(const QString& text) const
{
    // Before the first item whose key is not less, by a binary search over
    // the list as it stands; the items' keys are made as the search meets them.
    const std::string key = m_collation.key(text);
    // Items before lo have smaller keys, those from hi on do not. With keys a, b, b, d a new b
    // narrows hi to 2, then 1, then raises lo to 1, ahead of both equal ones.
    int lo = 0;
    int hi = m_items.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_collation.key(toQString(m_items.text(mid))) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int OwnerDrawListBox::addString(const CString& text)
{
    return insertItem(m_sorted ? sortedPosition(toQString(text)) : m_items.size(), text);
}

void OwnerDrawListBox::addStrings(TextList texts)
{
    if (texts.empty())
        return;
    indexReady();
    // The bulk sort orders only the new texts among themselves, so a sorted list that already has
    // items takes them one at a time.
    if (m_sorted && m_items.size() > 0) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            addString(CString(texts[i]));
        return;
    }
    const int first = m_items.size();
    if (m_sorted)
        addSorted(std::move(texts));
    else
        m_items.append(std::move(texts), {});
    // Both ways of appending bypass the index, so what it knew no longer matches the items.
    m_index.clear();
    // The index is made once the list has been painted, or by the first search.
    m_indexAfterPaint = true;
    if (m_curSel >= first)
        m_curSel += m_items.size() - first;
    invalidateFrom(first);
    updateScrollRange();
}

void OwnerDrawListBox::addSorted(TextList texts)
{
    // Keys made on all cores, each part with a collator and a buffer of its
    // own; a key's first eight bytes, as a number, settle most comparisons.
    struct Entry {
        std::uint64_t head;
        std::string_view key;
        std::uint32_t order;
    };
    const std::size_t n = texts.size();
    const unsigned parts = parallel::partsFor(n);
    std::vector<std::string> buffers(parts);
    std::vector<Entry> entries(n);
    // Each part writes to its own buffer and to its own range of entries, so the parts need no
    // lock.
    parallel::forParts(n, parts, [&](std::size_t b, std::size_t e, unsigned part) {
        CollationKeyMaker collation(m_collation);
        std::string& buffer = buffers[part];
        std::size_t bytes = 0;
        for (std::size_t i = b; i < e; ++i)
            bytes += texts[i].size();
        buffer.reserve(bytes * 2 + (e - b) * 8);
        // Offsets rather than views, because the buffer may still grow and move. The views are cut
        // in the second loop, once the last key is in.
        std::vector<std::size_t> ends;
        ends.reserve(e - b);
        for (std::size_t i = b; i < e; ++i) {
            collation.appendKey(texts[i], buffer);
            ends.push_back(buffer.size());
        }
        std::size_t start = 0;
        for (std::size_t i = b; i < e; ++i) {
            const std::string_view key = std::string_view(buffer).substr(start, ends[i - b] - start);
            // The first byte ends up highest, so comparing numbers agrees with comparing bytes.
            // Short keys are filled with zeros: the bytes 41 42 give 0x4142000000000000. Equal
            // heads prove nothing and fall back to the full keys.
            std::uint64_t head = 0;
            for (std::size_t k = 0; k < 8; ++k)
                head = (head << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
            entries[i] = {head, key, static_cast<std::uint32_t>(i)};
            start = ends[i - b];
        }
    });
    // Added one by one, an item goes before the equal ones already there.
    parallel::sort(entries, [](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = a.key.compare(b.key);
        // Of two equal texts at places 3 and 7, the one from 7 comes first. As no two orders
        // match, the result does not depend on the sort being stable.
        return c != 0 ? c < 0 : a.order > b.order;
    });
    // The entries' key views end with the buffers; from here on only order is read.
    buffers.clear();
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = entries[i].order;
    entries = {};
    m_items.append(std::move(texts), order);
}

// Puts the text exactly where asked, even in a sorted list, with -1 meaning the end. An index
// equal to the count is valid and appends as well.
int OwnerDrawListBox::insertString(int index, const CString& text)
{
    if (index == -1)
        index = m_items.size();
    if (index < 0 || index > m_items.size())
        return LB_ERR;
    return insertItem(index, text);
}

int OwnerDrawListBox::insertItem(int index, const CString& text)
{
    // The build has to finish before the items change under it. The index is told after the
    // insertion, since it is handed the list with the new item in place.
    indexReady();
    m_items.insert(index, text);
    m_index.inserted(m_items, index);
    // The caret stays where it is unless it is on the selection.
    if (index <= m_curSel)
        ++m_curSel;
    // With a selection at 2, an insertion at 0, 1 or 2 moves selection and caret to 3; one at 3 or
    // later leaves the selection at 2.
    if (m_curSel >= 0)
        m_caret = m_curSel;
    invalidateFrom(index);
    updateScrollRange();
    return index;
}

// Returns the number of items left. Deleting the selected item clears the selection without a
// signal, and the caret stays at that index, now on the item that moved up.
int OwnerDrawListBox::deleteString(int index)
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    // The index is told while the item is still in the list, the reverse of the order used when
    // inserting.
    indexReady().erasing(index);
    m_items.erase(index);
    if (index == m_curSel)
        m_curSel = -1;
    else if (index < m_curSel)
        --m_curSel;
    if (m_curSel >= 0)
        m_caret = m_curSel;
    // Deleting the last item pulls the caret back by one; in an empty list it rests at 0.
    m_caret = std::clamp(m_caret, 0, std::max(0, m_items.size() - 1));
    invalidateFrom(index);
    updateScrollRange();
    return m_items.size();
}

void OwnerDrawListBox::resetContent()
{
    indexReady();
    m_items.clear();
    m_index.clear();
    m_curSel = -1;
    m_caret = 0;
    // The items are already gone, so if this moves the bar, scrollContentsBy takes one of its full
    // redraw exits and never asks for the height of a missing item.
    verticalScrollBar()->setValue(0);
    updateScrollRange();
    invalidateAll();
}

int OwnerDrawListBox::getText(int index, CString& text) const
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    text = CString(m_items.text(index));
    return static_cast<int>(text.size());
}

CString OwnerDrawListBox::text(int index) const
{
    CString s;
    getText(index, s);
    return s;
}

// A bad index gives LB_ERR converted to the unsigned type, all bits set, which is also what an
// item storing that value returns.
ULONG_PTR OwnerDrawListBox::itemData(int index) const
{
    if (index < 0 || index >= m_items.size())
        return static_cast<ULONG_PTR>(LB_ERR);
    return m_items.data(index);
}

int OwnerDrawListBox::setItemData(int index, ULONG_PTR data)
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    m_items.setData(index, data);
    return 0;
}

// An empty prefix is refused instead of matching every item. The search first waits for an index
// still being built.
int OwnerDrawListBox::findString(int startAfter, const CString& prefix) const
{
    if (prefix.empty())
        return LB_ERR;
    return indexReady().find(m_items, startAfter, prefix, PrefixIndex::Match::prefix);
}

int OwnerDrawListBox::findStringExact(int startAfter, const CString& text) const
{
    if (text.empty())
        return LB_ERR;
    return indexReady().find(m_items, startAfter, text, PrefixIndex::Match::whole);
}

// An empty list answers with the standard height whatever the index is. Otherwise this may call
// the owner to measure the item.
int OwnerDrawListBox::itemHeight(int index) const
{
    if (m_items.size() == 0)
        return standardItemHeight();
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    return heightOf(index);
}

// Measuring

void OwnerDrawListBox::measure(int index) const
{
    // Heights are a cache filled on demand from const queries, hence the cast.
    auto* self = const_cast<OwnerDrawListBox*>(this);
    // The owner measures against the client area: it must have its size,
    // and the scroll bar its place.
    self->layOutWhileHidden();
    // Working out the range measures the items of the last page, which may include this one; the
    // test below then avoids asking the owner twice.
    ensureScrollRange();
    if (m_items.height(index) > 0)
        return; // the scroll range measured it
    int height = standardItemHeight();
    if (m_variableHeight && m_handler) {
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = m_controlId;
        mis.itemID = static_cast<UINT>(index);
        mis.itemWidth = static_cast<UINT>(viewport()->width());
        mis.itemHeight = static_cast<UINT>(height);
        mis.itemData = 0;
        m_handler->MeasureItem(&mis);
        // A height of 0 would read as not yet measured, so an answer of 0 becomes 1. The upper
        // limit leaves room to add a height to a coordinate without overflowing int.
        height = static_cast<int>(std::min<UINT>(std::max<UINT>(mis.itemHeight, 1), INT_MAX / 4));
    }
    m_items.setHeight(index, height);
}

int OwnerDrawListBox::heightOf(int index) const
{
    if (m_items.height(index) == 0)
        measure(index);
    return m_items.height(index);
}

// Geometry and scrolling

namespace {
// Past this many items from the top, positions are estimated, not measured.
constexpr int kMeasuredReach = 4096;
} // namespace

// Items may have been deleted while the new range is still pending, so the bar's value can lie
// past the end. An empty list gives 0.
int OwnerDrawListBox::top() const
{
    return std::clamp(verticalScrollBar()->value(), 0, std::max(0, m_items.size() - 1));
}

// Distance in pixels from the top of the page to the item's upper edge, negative for items above.
// With the top at 10 and heights of 16 and 20, item 12 lies at 36. The sum is 64-bit because a
// long list can exceed int.
std::int64_t OwnerDrawListBox::offsetFromTop(int index) const
{
    const int first = top();
    const int page = viewport()->height();
    const int standard = standardItemHeight();
    auto heightFor = [&](int i, std::int64_t y) {
        // Items beyond the page or far off are not measured for this.
        const int known = m_items.height(i);
        if (known > 0)
            return known;
        // Only items within a page of the top are worth a call to the owner; farther ones count
        // with the standard height until something else measures them.
        return y >= -page && y < page ? heightOf(i) : standard;
    };
    std::int64_t y = 0;
    if (index >= first) {
        // For 5000 items at a standard height of 16 this returns 80000 without walking them.
        if (index - first > kMeasuredReach)
            return std::int64_t{index - first} * standard;
        for (int i = first; i < index; ++i)
            y += heightFor(i, y);
        return y;
    }
    if (first - index > kMeasuredReach)
        return -std::int64_t{first - index} * standard;
    for (int i = first - 1; i >= index; --i)
        y -= heightFor(i, y);
    return y;
}

// Exact position of an item that begins on the page, or -1 if it starts above the top or at or
// below the lower edge. The walk stops at that edge, so it measures no more than a page. With a
// page of 100 and heights of 40, the third item is at 80 and the fourth gives -1.
int OwnerDrawListBox::pageOffset(int index) const
{
    const int page = viewport()->height();
    int y = 0;
    for (int i = top(); i < index; ++i) {
        y += heightOf(i);
        if (y >= page)
            return -1;
    }
    return index < top() || y >= page ? -1 : y;
}

// Last item that fits completely when first is at the top. The first one counts even if it is
// taller than the page, so the result is never less than first. With a page of 100 and heights of
// 30, starting at 5 gives 7.
int OwnerDrawListBox::lastWholeFrom(int first) const
{
    const int page = viewport()->height();
    std::int64_t used = heightOf(first);
    int last = first;
    while (last + 1 < m_items.size() && used + heightOf(last + 1) <= page)
        used += heightOf(++last);
    return last;
}

// The mirror of lastWholeFrom: which item must be at the top for last to show completely at the
// bottom. With a page of 100 and heights of 30, ending at 9 gives 7.
int OwnerDrawListBox::firstWholeBefore(int last) const
{
    const int page = viewport()->height();
    std::int64_t used = heightOf(last);
    int first = last;
    while (first > 0 && used + heightOf(first - 1) <= page)
        used += heightOf(--first);
    return first;
}

int OwnerDrawListBox::itemAtY(int y) const
{
    // The item covering client pixel y, or count() below the last one.
    if (y < 0)
        return top();
    // An item's lower edge belongs to the next one: with heights of 20, y 19 is the first item and
    // y 20 the second.
    std::int64_t bottom = 0;
    for (int i = top(); i < m_items.size(); ++i) {
        bottom += heightOf(i);
        if (y < bottom)
            return i;
    }
    return m_items.size();
}

CRect OwnerDrawListBox::clientItemRect(int index) const
{
    const std::int64_t y = offsetFromTop(index);
    const int h = heightOf(index);
    // Held to half the int range so that adding the height below cannot overflow; such a rectangle
    // is far outside the page anyway.
    const auto t = static_cast<int>(std::clamp<std::int64_t>(y, INT_MIN / 2, INT_MAX / 2));
    return CRect(0, t, viewport()->width(), t + h);
}

int OwnerDrawListBox::itemRect(int index, CRect* rect) const
{
    if (!rect || index < 0 || index >= m_items.size())
        return LB_ERR;
    // Settling the range can move the top item and bring in the scroll bar, which narrows the
    // rectangle, so it comes before the geometry is read.
    ensureScrollRange();
    *rect = clientItemRect(index);
    return 0;
}

int OwnerDrawListBox::itemAt(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    ensureScrollRange();
    const int index = itemAtY(point.y());
    return index < m_items.size() ? index : -1;
}

int OwnerDrawListBox::topIndex() const
{
    if (m_items.size() == 0)
        return 0;
    ensureScrollRange();
    return top();
}

// The bar limits the value to the first item of the last full page: with 100 items and ten to a
// page, asking for 95 puts 90 at the top. The pending range is settled first, or an old maximum
// would limit it wrongly.
int OwnerDrawListBox::setTopIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    ensureScrollRange();
    verticalScrollBar()->setValue(index);
    return 0;
}

void OwnerDrawListBox::updateScrollRange()
{
    // Many items come one by one: the range follows once the event loop runs,
    // or before anything is measured, placed or scrolled.
    if (!m_rangePending) {
        // One queued call serves a whole run of changes. If the range is forced earlier, that call
        // finds the flag cleared and does nothing; if the list is destroyed first, Qt drops it.
        m_rangePending = true;
        QMetaObject::invokeMethod(this, [this] { ensureScrollRange(); }, Qt::QueuedConnection);
    }
}

void OwnerDrawListBox::layOutWhileHidden()
{
    // A hidden widget gets its resize event only when shown; the viewport
    // keeps its first size until then.
    if (!isVisible() && testAttribute(Qt::WA_PendingResizeEvent)) {
        // Cleared before the event goes out, so that measuring during the layout does not start
        // another one.
        setAttribute(Qt::WA_PendingResizeEvent, false);
        layOutNow();
    }
}

void OwnerDrawListBox::layOutNow()
{
    QResizeEvent resized(size(), size());
    QCoreApplication::sendEvent(this, &resized);
}

// Scrolls as little as possible. An item above becomes the top one, and one below or cut off at
// the lower edge becomes the last whole one: with ten to a page and the top at 0, item 12 brings
// the top to 3.
void OwnerDrawListBox::ensureVisible(int index)
{
    ensureScrollRange();
    const int first = top();
    if (index < first)
        verticalScrollBar()->setValue(index);
    else if (index > lastWholeFrom(first))
        verticalScrollBar()->setValue(firstWholeBefore(index));
}

void OwnerDrawListBox::scrollContentsBy(int, int dy)
{
    if (dy == 0)
        return;
    const int h = viewport()->height();
    // Moving rows pays only when one image row is one client row and the jump is short; otherwise
    // the page is redrawn.
    if (m_image.isNull() || std::abs(dy) > kMeasuredReach || m_image.devicePixelRatio() != 1.0) {
        invalidateAll();
        return;
    }
    // dy items came into view above (dy > 0) or left at the top (dy < 0):
    // the kept rows move by their height.
    const int now = top();
    // First of the items that were passed, in either direction. Going from top 5 to top 8 gives dy
    // = -3, so items 5 to 7 are summed; at 20 pixels each the kept rows move up by 60 and the
    // lowest 60 are exposed.
    const int from = dy > 0 ? now : now + dy;
    if (from < 0 || from + std::abs(dy) > m_items.size()) {
        invalidateAll(); // the items went with a reset
        return;
    }
    std::int64_t shift = 0;
    for (int i = from; i < from + std::abs(dy) && shift < h; ++i)
        shift += heightOf(i);
    // Nothing of the old page is left to keep.
    if (shift >= h) {
        invalidateAll();
        return;
    }
    const int px = static_cast<int>(dy > 0 ? shift : -shift);
    const qsizetype stride = m_image.bytesPerLine();
    uchar* bits = m_image.bits();
    // Source and target rows overlap, which is why memmove is used below.
    const int rows = m_image.height() - std::abs(px);
    if (px > 0)
        std::memmove(bits + px * stride, bits, static_cast<size_t>(rows) * stride);
    else
        std::memmove(bits, bits - px * stride, static_cast<size_t>(rows) * stride);
    // Parts not yet redrawn moved along with the pixels, so their marks have to move too before
    // the exposed strip is added.
    m_dirty.translate(0, px);
    m_dirty &= QRegion(viewport()->rect());
    const QRect exposed = px > 0 ? QRect(0, 0, viewport()->width(), px)
                                 : QRect(0, h + px, viewport()->width(), -px);
    m_dirty |= exposed;
    viewport()->update();
}

// Selection

UINT OwnerDrawListBox::itemState(int index) const
{
    // A selected item with the caret in a focused, enabled list gives 0x1 | 0x10 = 17. The caret
    // counts only while the list has the focus.
    UINT state = 0;
    if (index == m_curSel)
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (index == m_caret && hasFocus())
        state |= ODS_FOCUS;
    return state;
}

// Passing -1 clears the selection and returns LB_ERR, the same value as a bad index. The Program
// origin keeps selectionChanged from being emitted.
int OwnerDrawListBox::setCurSel(int index)
{
    if (index < -1 || index >= m_items.size())
        return LB_ERR;
    select(index, Origin::Program);
    return index == -1 ? LB_ERR : index;
}

// Moves selection and caret together, except that -1 clears the selection and leaves the caret.
// Drawing reads the members through itemState, so they are set before the draws that depend on
// them.
void OwnerDrawListBox::select(int index, Origin origin)
{
    const OwnerDrawListBoxAccessible::SelectionNotice notice(this);
    const int oldSel = m_curSel;
    const int oldCaret = m_caret;
    const bool focused = hasFocus();
    if (index >= 0) {
        m_caret = index;
        // Scrolls before the item draws below, which then place their rows from the new top.
        ensureVisible(index);
    }
    if (index == oldSel) {
        if (focused && m_caret != oldCaret) {
            drawItem(oldCaret, ODA_FOCUS);
            drawItem(m_caret, ODA_FOCUS);
        }
        // A click on the selected item still counts as the user's choice.
        if (origin == Origin::Click && index >= 0)
            emit selectionChanged();
        return;
    }
    // Set ahead of the draws so that the old item is drawn plain and the new one selected. In a
    // focused, enabled list going from 2 to 5, item 2 gets a select with state 0, then item 5 a
    // select and a focus, both with 17. A separate focus draw for the old caret is needed only if
    // it was not on the old selection.
    m_curSel = index;
    if (focused && m_caret != oldCaret && oldCaret != oldSel)
        drawItem(oldCaret, ODA_FOCUS);
    if (oldSel >= 0)
        drawItem(oldSel, ODA_SELECT);
    if (index >= 0)
        drawItem(index, ODA_SELECT);
    if (focused && index >= 0 && m_caret != oldCaret)
        drawItem(index, ODA_FOCUS);
    if (origin != Origin::Program)
        emit selectionChanged();
}

// Indices outside the list are ignored, so a click below the last item keeps the current
// selection.
void OwnerDrawListBox::userSelect(int index, Origin origin)
{
    if (index >= 0 && index < m_items.size())
        select(index, origin);
}

void OwnerDrawListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    userSelect(itemAt(event->position().toPoint()), Origin::Click);
}

void OwnerDrawListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_items.size() == 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging selects the item under the pointer and, above or below the
    // list, the next one in that direction.
    const int y = static_cast<int>(event->position().y());
    const int h = viewport()->height();
    ensureScrollRange();
    int index;
    // Outside the viewport a timer repeats the step every 50 ms, because a pointer held still
    // sends no more move events. Back inside, the step is 0 and the timer stops.
    m_autoScrollStep = y < 0 ? -1 : (y >= h ? 1 : 0);
    if (y < 0)
        index = std::max(0, top() - 1);
    else if (y >= h)
        index = std::min(m_items.size() - 1, itemAtY(h - 1) + 1);
    else
        index = std::min(m_items.size() - 1, itemAtY(y));
    userSelect(index);
    if (m_autoScrollStep != 0 && !m_autoScroll.isActive())
        m_autoScroll.start(50, this);
    else if (m_autoScrollStep == 0)
        m_autoScroll.stop();
}

void OwnerDrawListBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_autoScroll.stop();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void OwnerDrawListBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autoScroll.timerId())
        return QAbstractScrollArea::timerEvent(event);
    // The button may have been released, or the items or selection removed, without this list
    // hearing of it through a mouse event.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || m_items.size() == 0 || m_curSel < 0) {
        m_autoScroll.stop();
        return;
    }
    // At either end the clamp gives the current item again, so the selection stays there.
    userSelect(std::clamp(m_curSel + m_autoScrollStep, 0, m_items.size() - 1));
}

// Qt sends this in place of the second press, so the item is selected here too, before
// doubleClicked, and a receiver can read the selection.
void OwnerDrawListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const int index = itemAt(event->position().toPoint());
    userSelect(index, Origin::Click);
    if (index >= 0)
        emit doubleClicked();
}

void OwnerDrawListBox::keyPressEvent(QKeyEvent* event)
{
    const int n = m_items.size();
    if (n == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    // Keys move from the caret, which is there even with nothing selected. In that case Up and
    // Down select the caret's item instead of leaving it.
    const int from = std::clamp(m_caret, 0, n - 1);
    ensureScrollRange();
    switch (event->key()) {
    case Qt::Key_Up: userSelect(m_curSel < 0 ? from : std::max(0, from - 1)); return;
    case Qt::Key_Down: userSelect(m_curSel < 0 ? from : std::min(n - 1, from + 1)); return;
    case Qt::Key_Home: userSelect(0); return;
    case Qt::Key_End: userSelect(n - 1); return;
    case Qt::Key_PageDown: {
        // With ten whole items to a page, the caret goes from 0 to 9 and then to 18. If the item
        // fills the page alone, it still advances by one; Page Up does the same upwards.
        const int to = lastWholeFrom(from);
        userSelect(std::min(n - 1, to > from ? to : from + 1));
        return;
    }
    case Qt::Key_PageUp: {
        const int to = firstWholeBefore(from);
        userSelect(std::max(0, to < from ? to : from - 1));
        return;
    }
    default: break;
    }
    // A typed character selects the next item that begins with it.
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Searching onward from the caret lets a repeated letter step through the items that begin
        // with it. The key is used up even if none is found.
        const int found = findString(from, typed.toStdString());
        if (found >= 0)
            userSelect(found);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void OwnerDrawListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The base class has run and hasFocus() is already true, so the caret's item is drawn with the
    // focus bit. In an empty list the caret, 0, equals the count and nothing is drawn.
    if (m_caret < m_items.size())
        drawItem(m_caret, ODA_FOCUS);
}

void OwnerDrawListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // hasFocus() is already false here, so the same draw now shows the item without its focus bit.
    if (m_caret < m_items.size())
        drawItem(m_caret, ODA_FOCUS);
}

void OwnerDrawListBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        // The disabled bit is part of each item's state, so the whole page has to be redrawn.
        invalidateAll();
        break;
    case QEvent::FontChange:
        updateScrollRange();
        invalidateAll();
        break;
    default:
        break;
    }
}

void OwnerDrawListBox::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    updateScrollRange();
}

void OwnerDrawListBox::ensureScrollRange() const
{
    if (m_rangePending)
        const_cast<OwnerDrawListBox*>(this)->forceScrollRange();
}

void OwnerDrawListBox::forceScrollRange()
{
    // Cleared before measuring, since measure calls ensureScrollRange and would otherwise come
    // back here without end.
    m_rangePending = false;
    QScrollBar* bar = verticalScrollBar();
    const int n = m_items.size();
    if (n == 0) {
        bar->setRange(0, 0);
        return;
    }
    // In items: the last top item is the first of the last whole page.
    // When the items will plainly not fit, the bar takes its place first, so
    // that they are measured at the width they are drawn.
    layOutWhileHidden();
    if (bar->maximum() == 0 && std::int64_t{n} * standardItemHeight() > viewport()->height()
        && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        // A maximum above 0 makes an as-needed bar appear, and the layout narrows the viewport at
        // once. The true maximum follows below; if the items fit after all it is 0 and the bar
        // goes away.
        bar->setRange(0, 1);
        layOutNow();
    }
    // With 100 items and ten to a page this is 90. Setting the range may pull the bar's value
    // down, so the page step is worked out afterwards from the new top.
    const int last = firstWholeBefore(n - 1);
    bar->setRange(0, last);
    bar->setSingleStep(1);
    bar->setPageStep(std::max(1, lastWholeFrom(top()) - top() + 1));
}

void OwnerDrawListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    invalidateAll();
}

// Painting

void OwnerDrawListBox::invalidateAll()
{
    m_dirty = QRegion(viewport()->rect());
    viewport()->update();
}

void OwnerDrawListBox::invalidateFrom(int index)
{
    // Nothing kept yet: the first paint draws everything anyway.
    if (m_image.isNull() || !isVisible()) {
        m_dirty = QRegion(viewport()->rect());
        return;
    }
    const int h = viewport()->height();
    // A change above the top shifts what the page shows, so it is redrawn from 0. One below the
    // page gives -1 and needs no redraw.
    const int y = index < top() ? 0 : pageOffset(index);
    if (y < 0)
        return;
    const int top = y;
    // Everything down to the lower edge, because the items after the changed one have shifted.
    m_dirty |= QRect(0, top, viewport()->width(), h - top);
    viewport()->update();
}

bool OwnerDrawListBox::ensureImage()
{
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return false;
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    // A new image has undefined pixels, so all of it becomes dirty.
    if (m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        m_image = QImage(pixels, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(dpr);
        // Gives the image the viewport's logical resolution, so that text has the same size as on
        // the widget: 96 dpi becomes 3780 dots per metre.
        m_image.setDotsPerMeterX(qRound(viewport()->logicalDpiX() / 0.0254));
        m_image.setDotsPerMeterY(qRound(viewport()->logicalDpiY() / 0.0254));
        m_dirty = QRegion(viewport()->rect());
    }
    return true;
}

void OwnerDrawListBox::paintPending()
{
    // ensureImage has to run first, as it may itself mark everything dirty.
    if (!ensureImage() || m_dirty.isEmpty())
        return;
    // Taken over and emptied before drawing, so that anything invalidated meanwhile stays marked
    // for the next paint.
    const QRegion dirty = m_dirty;
    m_dirty = QRegion();
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QColor background = palette().color(QPalette::Base);
    for (const QRect& r : dirty)
        painter.fillRect(r, background);
    const QRect bounds = dirty.boundingRect();
    const int n = m_items.size();
    int y = 0;
    for (int i = top(); i < n && y <= bounds.bottom(); ++i) {
        const int h = heightOf(i);
        const CRect item(0, y, viewport()->width(), y + h);
        y += h;
        // Items that miss the dirty region still add their height to y but are not drawn. The clip
        // keeps an owner from drawing over neighbours that are not being repainted.
        const QRegion clip = dirty & item.toQRect();
        if (clip.isEmpty())
            continue;
        painter.setClipRegion(clip);
        drawItemInto(painter, i, ODA_DRAWENTIRE, item);
    }
    if (m_indexAfterPaint) {
        // Made beside the event loop: the page just drawn reaches the screen
        // and keys are taken meanwhile; the items only are read.
        m_indexAfterPaint = false;
        // A search since the items were added may already have made the index, hence the test
        // before starting a thread.
        try {
            if (!m_index.isBuilt())
                m_indexBuild = std::async(std::launch::async, [this] { m_index.build(m_items); });
        } catch (const std::system_error&) {
            // No thread to be had: the first search makes the index.
        }
    }
}

// Draws one item over its kept pixels at once, without clearing them. When the list is hidden or
// the image does not fit the viewport, nothing is drawn, because a full paint will show the
// current state.
void OwnerDrawListBox::drawItem(int index, UINT action)
{
    if (index < 0 || index >= m_items.size() || !isVisible() || m_image.isNull()
        || m_image.size() != (QSizeF(viewport()->size()) * m_image.devicePixelRatio()).toSize())
        return;
    const int y = pageOffset(index);
    if (y < 0)
        return;
    const CRect item(0, y, viewport()->width(), y + heightOf(index));
    // The last item on the page may reach past the lower edge; only its visible part is drawn and
    // updated.
    const QRect visible = item.toQRect() & viewport()->rect();
    if (visible.isEmpty())
        return;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(visible);
    drawItemInto(painter, index, action, item);
    viewport()->update(visible);
}

void OwnerDrawListBox::drawItemInto(QPainter& painter, int index, UINT action, const CRect& rect)
{
    CDC dc;
    dc.AttachPainter(&painter);
    // Refreshed for each item, since the widget's font may have changed after the last draw.
    m_fontObject.font = font();
    m_fontObject.logFont = gdi::toLogFont(font());
    dc.SelectObject(&m_fontObject);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(COLOR_WINDOW));

    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = m_controlId;
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = action;
    dis.itemState = itemState(index);
    dis.hwndItem = this;
    // The context lives on this stack frame, so the owner may use it only during DrawItem.
    dis.hDC = &dc;
    dis.rcItem = rect;
    dis.itemData = m_items.data(index);
    if (m_handler) {
        m_handler->DrawItem(&dis);
    } else {
        // Without an owner: the text, highlighted when selected.
        if (dis.itemState & ODS_SELECTED) {
            dc.FillSolidRect(&dis.rcItem, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc.FillSolidRect(&dis.rcItem, GetSysColor(COLOR_WINDOW));
        }
        dc.TextOut(dis.rcItem.left + 2, dis.rcItem.top, CString(m_items.text(index)));
        if (dis.itemState & ODS_FOCUS)
            dc.DrawFocusRect(&dis.rcItem);
    }
    // The painter belongs to the caller, which may go on to the next item with it.
    dc.Detach();
}

void OwnerDrawListBox::updateNow()
{
    // Brings the image up to date even when the widget is hidden and repaint() would not lead to a
    // paint event.
    paintPending();
    viewport()->repaint();
}

void OwnerDrawListBox::paintEvent(QPaintEvent* event)
{
    paintPending();
    // There is no image if the viewport has been empty so far.
    if (m_image.isNull())
        return;
    QPainter p(viewport());
    // The source rectangle is in image pixels: at a ratio of 1.5, client x 10 is read from column
    // 15.
    const qreal dpr = m_image.devicePixelRatio();
    for (const QRect& r : event->region())
        p.drawImage(r, m_image, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}
