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

namespace {

constexpr int LB_ERR = -1;

QString toQString(const CString& s)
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
    m_fontObject.stock = true;
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    updateScrollRange();
    OwnerDrawListBoxAccessible::Attach(this);
}

OwnerDrawListBox::~OwnerDrawListBox()
{
    setOwnerDrawHandler(nullptr);
}

void OwnerDrawListBox::setOwnerDrawHandler(OwnerDrawHandler* handler)
{
    if (m_handler)
        std::erase(m_handler->m_controls, QPointer<QWidget>(this));
    m_handler = handler;
    if (handler)
        handler->m_controls.emplace_back(this);
    invalidateAll();
}

void OwnerDrawListBox::setSorted(bool sorted)
{
    m_sorted = sorted;
    // Items added before sorting was asked for get their keys now.
    if (sorted)
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).key.empty())
                m_items.setKey(i, m_collation.key(toQString(m_items.at(i).text)));
}

int OwnerDrawListBox::standardItemHeight() const
{
    return std::max(1, fontMetrics().height());
}

// Items

int OwnerDrawListBox::addString(const CString& text)
{
    if (!m_sorted)
        return insertItem(m_items.size(), text, {});
    std::string key = m_collation.key(toQString(text));
    const int index = m_items.sortedPosition(key);
    return insertItem(index, text, std::move(key));
}

int OwnerDrawListBox::insertString(int index, const CString& text)
{
    if (index == -1)
        index = m_items.size();
    if (index < 0 || index > m_items.size())
        return LB_ERR;
    return insertItem(index, text, {});
}

int OwnerDrawListBox::insertItem(int index, const CString& text, std::string key)
{
    // The owner measures against the client area: it must have its size.
    layOutWhileHidden();
    ListItemStore::Item item;
    item.text = text;
    item.key = std::move(key);
    if (item.key.empty() && m_sorted)
        item.key = m_collation.key(toQString(text));
    m_items.insert(index, std::move(item), standardItemHeight());
    if (index <= m_curSel)
        ++m_curSel;
    if (index <= m_caret && m_items.size() > 1)
        ++m_caret;
    // The item is in the list while its owner measures it, so that the owner
    // can read its text.
    if (m_variableHeight && m_handler) {
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = m_controlId;
        mis.itemID = static_cast<UINT>(index);
        mis.itemWidth = static_cast<UINT>(viewport()->width());
        mis.itemHeight = static_cast<UINT>(standardItemHeight());
        mis.itemData = 0;
        m_handler->MeasureItem(&mis);
        m_items.setHeight(index, static_cast<int>(std::min<UINT>(std::max<UINT>(mis.itemHeight, 1), INT_MAX / 4)));
    }
    invalidateFrom(index);
    updateScrollRange();
    return index;
}

int OwnerDrawListBox::deleteString(int index)
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    m_items.erase(index);
    if (index == m_curSel)
        m_curSel = -1;
    else if (index < m_curSel)
        --m_curSel;
    if (index < m_caret)
        --m_caret;
    m_caret = std::clamp(m_caret, 0, std::max(0, m_items.size() - 1));
    invalidateFrom(index);
    updateScrollRange();
    return m_items.size();
}

void OwnerDrawListBox::resetContent()
{
    m_items.clear();
    m_curSel = -1;
    m_caret = 0;
    verticalScrollBar()->setValue(0);
    updateScrollRange();
    invalidateAll();
}

int OwnerDrawListBox::getText(int index, CString& text) const
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    text = m_items.at(index).text;
    return static_cast<int>(text.size());
}

CString OwnerDrawListBox::text(int index) const
{
    CString s;
    getText(index, s);
    return s;
}

int OwnerDrawListBox::textLength(int index) const
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    return static_cast<int>(m_items.at(index).text.size());
}

ULONG_PTR OwnerDrawListBox::itemData(int index) const
{
    if (index < 0 || index >= m_items.size())
        return static_cast<ULONG_PTR>(LB_ERR);
    return m_items.at(index).data;
}

int OwnerDrawListBox::setItemData(int index, ULONG_PTR data)
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    m_items.at(index).data = data;
    return 0;
}

int OwnerDrawListBox::findString(int startAfter, const CString& prefix) const
{
    if (prefix.empty())
        return LB_ERR;
    return m_items.find(startAfter, toQString(prefix), false);
}

int OwnerDrawListBox::findStringExact(int startAfter, const CString& text) const
{
    if (text.empty())
        return LB_ERR;
    return m_items.find(startAfter, toQString(text), true);
}

int OwnerDrawListBox::itemHeight(int index) const
{
    if (m_items.size() == 0)
        return standardItemHeight();
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    return m_items.height(index);
}

int OwnerDrawListBox::setItemHeight(int index, int height)
{
    if (index < 0 || index >= m_items.size() || height <= 0)
        return LB_ERR;
    m_items.setHeight(index, height);
    invalidateFrom(index);
    updateScrollRange();
    return 0;
}

// Geometry and scrolling

int OwnerDrawListBox::scrollY() const
{
    return verticalScrollBar()->value();
}

CRect OwnerDrawListBox::clientItemRect(int index) const
{
    const std::int64_t y = m_items.yOf(index) - scrollY();
    const int h = m_items.height(index);
    const auto top = static_cast<int>(std::clamp<std::int64_t>(y, INT_MIN / 2, INT_MAX / 2));
    return CRect(0, top, viewport()->width(), top + h);
}

int OwnerDrawListBox::itemRect(int index, CRect* rect) const
{
    if (!rect || index < 0 || index >= m_items.size())
        return LB_ERR;
    *rect = clientItemRect(index);
    return 0;
}

int OwnerDrawListBox::itemAt(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    const int index = m_items.indexAtY(std::int64_t{scrollY()} + point.y());
    return index < m_items.size() ? index : -1;
}

int OwnerDrawListBox::topIndex() const
{
    if (m_items.size() == 0)
        return 0;
    return std::min(m_items.indexAtY(scrollY()), m_items.size() - 1);
}

int OwnerDrawListBox::setTopIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return LB_ERR;
    ensureScrollRange();
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::int64_t>(m_items.yOf(index), INT_MAX)));
    return 0;
}

void OwnerDrawListBox::updateScrollRange()
{
    // Many items come one by one: the range follows once the event loop runs
    // (or at the first show or scroll), except when the scroll bar comes or
    // goes: that changes the client width, which the owner measures new items
    // against, so it happens at once.
    const bool needed = m_items.totalHeight() > viewport()->height();
    const bool shown = verticalScrollBar()->maximum() > 0;
    if (needed != shown && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        forceScrollRange();
        layOutNow();
        return;
    }
    if (!m_rangePending) {
        m_rangePending = true;
        QMetaObject::invokeMethod(this, [this] { ensureScrollRange(); }, Qt::QueuedConnection);
    }
}

void OwnerDrawListBox::layOutWhileHidden()
{
    // A hidden widget gets its resize event only when shown; the viewport
    // keeps its first size until then.
    if (!isVisible() && testAttribute(Qt::WA_PendingResizeEvent)) {
        setAttribute(Qt::WA_PendingResizeEvent, false);
        layOutNow();
    }
}

void OwnerDrawListBox::layOutNow()
{
    QResizeEvent resized(size(), size());
    QCoreApplication::sendEvent(this, &resized);
}

void OwnerDrawListBox::ensureVisible(int index)
{
    ensureScrollRange();
    const std::int64_t y = m_items.yOf(index);
    const std::int64_t bottom = y + m_items.height(index);
    const int page = viewport()->height();
    const int top = scrollY();
    if (y < top)
        verticalScrollBar()->setValue(static_cast<int>(y));
    else if (bottom > top + page)
        verticalScrollBar()->setValue(static_cast<int>(std::min(y, bottom - page)));
}

void OwnerDrawListBox::scrollContentsBy(int, int dy)
{
    if (dy == 0)
        return;
    const int h = viewport()->height();
    if (m_image.isNull() || std::abs(dy) >= h || m_image.devicePixelRatio() != 1.0) {
        invalidateAll();
        return;
    }
    // Move the kept rows and leave the uncovered strip for a full paint.
    const qsizetype stride = m_image.bytesPerLine();
    uchar* bits = m_image.bits();
    const int rows = m_image.height() - std::abs(dy);
    if (dy > 0)
        std::memmove(bits + dy * stride, bits, static_cast<size_t>(rows) * stride);
    else
        std::memmove(bits, bits - dy * stride, static_cast<size_t>(rows) * stride);
    m_dirty.translate(0, dy);
    m_dirty &= QRegion(viewport()->rect());
    const QRect exposed = dy > 0 ? QRect(0, 0, viewport()->width(), dy)
                                 : QRect(0, h + dy, viewport()->width(), -dy);
    m_dirty |= exposed;
    viewport()->update();
}

// Selection

UINT OwnerDrawListBox::itemState(int index) const
{
    UINT state = 0;
    if (index == m_curSel)
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (index == m_caret && hasFocus())
        state |= ODS_FOCUS;
    return state;
}

int OwnerDrawListBox::setCurSel(int index)
{
    if (index < -1 || index >= m_items.size())
        return LB_ERR;
    select(index, Origin::Program);
    return index == -1 ? LB_ERR : index;
}

void OwnerDrawListBox::select(int index, Origin origin)
{
    const OwnerDrawListBoxAccessible::SelectionNotice notice(this);
    const int oldSel = m_curSel;
    const int oldCaret = m_caret;
    const bool focused = hasFocus();
    if (index >= 0) {
        m_caret = index;
        ensureVisible(index);
    }
    if (index == oldSel) {
        if (focused && m_caret != oldCaret) {
            drawItem(oldCaret, ODA_FOCUS);
            drawItem(m_caret, ODA_FOCUS);
        }
        return;
    }
    m_curSel = index;
    if (focused && m_caret != oldCaret && oldCaret != oldSel)
        drawItem(oldCaret, ODA_FOCUS);
    if (oldSel >= 0)
        drawItem(oldSel, ODA_SELECT);
    if (index >= 0)
        drawItem(index, ODA_SELECT);
    if (focused && index >= 0 && m_caret != oldCaret)
        drawItem(index, ODA_FOCUS);
    if (origin == Origin::User)
        emit selectionChanged();
}

void OwnerDrawListBox::userSelect(int index)
{
    if (index >= 0 && index < m_items.size())
        select(index, Origin::User);
}

void OwnerDrawListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    userSelect(itemAt(event->position().toPoint()));
}

void OwnerDrawListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_items.size() == 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging selects the item under the pointer and, above or below the
    // list, the next one in that direction.
    const int y = static_cast<int>(event->position().y());
    const int h = viewport()->height();
    const int top = m_items.indexAtY(scrollY());
    int index;
    m_autoScrollStep = y < 0 ? -1 : (y >= h ? 1 : 0);
    if (y < 0)
        index = std::max(0, top - 1);
    else if (y >= h)
        index = std::min(m_items.size() - 1, m_items.indexAtY(std::int64_t{scrollY()} + h - 1) + 1);
    else
        index = std::min(m_items.size() - 1, m_items.indexAtY(std::int64_t{scrollY()} + y));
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
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || m_items.size() == 0 || m_curSel < 0) {
        m_autoScroll.stop();
        return;
    }
    userSelect(std::clamp(m_curSel + m_autoScrollStep, 0, m_items.size() - 1));
}

void OwnerDrawListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const int index = itemAt(event->position().toPoint());
    userSelect(index);
    if (index >= 0)
        emit doubleClicked();
}

void OwnerDrawListBox::keyPressEvent(QKeyEvent* event)
{
    const int n = m_items.size();
    if (n == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    const int from = std::clamp(m_caret, 0, n - 1);
    const int page = viewport()->height();
    switch (event->key()) {
    case Qt::Key_Up: userSelect(m_curSel < 0 ? from : std::max(0, from - 1)); return;
    case Qt::Key_Down: userSelect(m_curSel < 0 ? from : std::min(n - 1, from + 1)); return;
    case Qt::Key_Home: userSelect(0); return;
    case Qt::Key_End: userSelect(n - 1); return;
    case Qt::Key_PageDown: {
        int to = m_items.indexAtY(m_items.yOf(from) + page - 1);
        to = std::min(n - 1, to > from + 1 ? to - 1 : from + 1);
        userSelect(to);
        return;
    }
    case Qt::Key_PageUp: {
        int to = m_items.indexAtY(std::max<std::int64_t>(0, m_items.yOf(from) + m_items.height(from) - page));
        to = std::max(0, to < from - 1 ? to + 1 : from - 1);
        userSelect(to);
        return;
    }
    default: break;
    }
    // A typed character selects the next item that begins with it.
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int found = m_items.find(from, typed, false);
        if (found >= 0)
            userSelect(found);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void OwnerDrawListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_caret < m_items.size())
        drawItem(m_caret, ODA_FOCUS);
}

void OwnerDrawListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_caret < m_items.size())
        drawItem(m_caret, ODA_FOCUS);
}

void OwnerDrawListBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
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
    m_rangePending = false;
    const int page = std::max(1, viewport()->height());
    const std::int64_t max = std::max<std::int64_t>(0, m_items.totalHeight() - page);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setSingleStep(standardItemHeight());
    bar->setRange(0, static_cast<int>(std::min<std::int64_t>(max, INT_MAX)));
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
    const std::int64_t y = m_items.yOf(index) - scrollY();
    const int h = viewport()->height();
    if (y >= h)
        return;
    const int top = static_cast<int>(std::max<std::int64_t>(0, y));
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
    if (m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        m_image = QImage(pixels, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(dpr);
        m_image.setDotsPerMeterX(qRound(viewport()->logicalDpiX() / 0.0254));
        m_image.setDotsPerMeterY(qRound(viewport()->logicalDpiY() / 0.0254));
        m_dirty = QRegion(viewport()->rect());
    }
    return true;
}

void OwnerDrawListBox::paintPending()
{
    if (!ensureImage() || m_dirty.isEmpty())
        return;
    const QRegion dirty = m_dirty;
    m_dirty = QRegion();
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QColor background = palette().color(QPalette::Base);
    for (const QRect& r : dirty)
        painter.fillRect(r, background);
    const QRect bounds = dirty.boundingRect();
    const int n = m_items.size();
    for (int i = m_items.indexAtY(std::int64_t{scrollY()} + std::max(0, bounds.top())); i < n; ++i) {
        const CRect item = clientItemRect(i);
        if (item.top > bounds.bottom())
            break;
        const QRegion clip = dirty & item.toQRect();
        if (clip.isEmpty())
            continue;
        painter.setClipRegion(clip);
        drawItemInto(painter, i, ODA_DRAWENTIRE);
    }
}

void OwnerDrawListBox::drawItem(int index, UINT action)
{
    if (index < 0 || index >= m_items.size() || !isVisible() || m_image.isNull()
        || m_image.size() != (QSizeF(viewport()->size()) * m_image.devicePixelRatio()).toSize())
        return;
    const CRect item = clientItemRect(index);
    const QRect visible = item.toQRect() & viewport()->rect();
    if (visible.isEmpty())
        return;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(visible);
    drawItemInto(painter, index, action);
    viewport()->update(visible);
}

void OwnerDrawListBox::drawItemInto(QPainter& painter, int index, UINT action)
{
    CDC dc;
    dc.AttachPainter(&painter);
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
    dis.hDC = &dc;
    dis.rcItem = clientItemRect(index);
    dis.itemData = m_items.at(index).data;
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
        dc.TextOut(dis.rcItem.left + 2, dis.rcItem.top, m_items.at(index).text);
        if (dis.itemState & ODS_FOCUS)
            dc.DrawFocusRect(&dis.rcItem);
    }
    dc.Detach();
}

void OwnerDrawListBox::updateNow()
{
    paintPending();
    viewport()->repaint();
}

void OwnerDrawListBox::paintEvent(QPaintEvent* event)
{
    paintPending();
    if (m_image.isNull())
        return;
    QPainter p(viewport());
    const qreal dpr = m_image.devicePixelRatio();
    for (const QRect& r : event->region())
        p.drawImage(r, m_image, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}
