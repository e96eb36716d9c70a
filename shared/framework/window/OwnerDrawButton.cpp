#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawButtonAccessible.h"

#include <QPaintEvent>
#include <QPainter>

OwnerDrawButton::OwnerDrawButton(QWidget* parent) : OwnerDrawButton(QString(), parent) {}

OwnerDrawButton::OwnerDrawButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // The control font is never freed through a context.
    m_fontObject.stock = true;
    setAttribute(Qt::WA_OpaquePaintEvent);
    // QAbstractButton signals every change of the pressed look, also when the
    // pointer is dragged off and back on while the button is held.
    connect(this, &QAbstractButton::pressed, this, &OwnerDrawButton::drawPressedLook);
    connect(this, &QAbstractButton::released, this, &OwnerDrawButton::drawPressedLook);
    OwnerDrawButtonAccessible::Attach(this);
}

OwnerDrawButton::~OwnerDrawButton()
{
    setOwnerDrawHandler(nullptr);
}

void OwnerDrawButton::setOwnerDrawHandler(OwnerDrawHandler* handler)
{
    OwnerDrawHandler::Rebind(this, m_handler, handler);
    m_fullPaintPending = true;
    update();
}

UINT OwnerDrawButton::itemState() const
{
    UINT state = 0;
    if (isDown())
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (hasFocus())
        state |= ODS_FOCUS;
    return state;
}

bool OwnerDrawButton::imageIsCurrent() const
{
    const qreal dpr = devicePixelRatioF();
    return !m_image.isNull() && m_image.size() == (QSizeF(size()) * dpr).toSize();
}

void OwnerDrawButton::drawPressedLook()
{
    // QAbstractButton repaints before it signals: draw each change once.
    if (isDown() != m_drawnDown)
        drawItem(ODA_SELECT);
}

void OwnerDrawButton::redrawEntire()
{
    drawItem(ODA_DRAWENTIRE);
}

void OwnerDrawButton::drawItem(UINT action)
{
    if (action != ODA_DRAWENTIRE) {
        // A hidden control draws nothing; one never painted gets its full
        // paint first, which shows the current state anyway.
        if (!isVisible() || !imageIsCurrent())
            return;
    }
    if (action == ODA_DRAWENTIRE) {
        const qreal dpr = devicePixelRatioF();
        if (!imageIsCurrent()) {
            m_image = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_RGB32);
            m_image.setDevicePixelRatio(dpr);
        }
        m_image.fill(palette().color(QPalette::Window));
        m_fullPaintPending = false;
        m_paintedCaption = text();
    }
    if (m_image.isNull() || m_image.width() == 0 || m_image.height() == 0)
        return;

    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The control colour: a figure the owner fills without choosing a brush
    // takes the button face, as the dialog behind the button shows it.
    CBrush faceBrush(GetSysColor(COLOR_BTNFACE));
    CDC dc;
    dc.AttachPainter(&painter);
    m_fontObject.font = font();
    m_fontObject.logFont = gdi::toLogFont(font());
    dc.SelectObject(&m_fontObject);
    dc.SelectObject(&faceBrush);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));

    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = m_controlId;
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = itemState();
    if (action != ODA_FOCUS)
        m_drawnDown = isDown();
    dis.hwndItem = this;
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, width(), height());
    if (m_handler) {
        m_handler->DrawItem(&dis);
    } else if (action == ODA_DRAWENTIRE) {
        // Without an owner the caption alone shows what the button is.
        CRect r = dis.rcItem;
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text().toStdString(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.Detach();
    painter.end();
    update();
}

void OwnerDrawButton::paintEvent(QPaintEvent* event)
{
    if (m_fullPaintPending || !imageIsCurrent() || text() != m_paintedCaption)
        drawItem(ODA_DRAWENTIRE);
    else
        drawPressedLook(); // also when pressed or released by the program (setDown)
    QPainter p(this);
    for (const QRect& r : event->region())
        p.drawImage(r, m_image, QRectF(QPointF(r.topLeft()) * m_image.devicePixelRatio(),
                                       QSizeF(r.size()) * m_image.devicePixelRatio()));
}

void OwnerDrawButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_fullPaintPending = true;
}

void OwnerDrawButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    drawItem(ODA_FOCUS);
}

void OwnerDrawButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    drawItem(ODA_FOCUS);
}

void OwnerDrawButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        m_fullPaintPending = true;
        update();
        break;
    default:
        break;
    }
}
