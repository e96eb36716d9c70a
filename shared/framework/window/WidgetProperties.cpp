/*
 * Keeps the control data of a widget (id, class, styles) in dynamic Qt properties, so a plain
 * QWidget can carry it without a subclass. Text goes to the widget's native text where its type
 * has one, and otherwise to a property as well.
 */
#include "window/WidgetProperties_p.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QQueue>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

namespace afx {

void stamp(QWidget* w, UINT id, const char* className, DWORD style, DWORD exStyle)
{
    setWidgetId(w, id);
    w->setProperty(kClass, QByteArray(className));
    w->setProperty(kStyle, static_cast<uint>(style));
    w->setProperty(kExStyle, static_cast<uint>(exStyle));
}

UINT widgetId(const QWidget* w) { return w->property(kId).toUInt(); }

void setWidgetId(QWidget* w, UINT id)
{
    w->setProperty(kId, id);
    // 0 and 0xFFFF do not identify a single control, so they give no object name; id 1016 gives
    // the name "1016".
    if (id != 0 && id != 0xFFFF)
        w->setObjectName(QString::number(id));
}

QByteArray widgetClass(const QWidget* w) { return w->property(kClass).toByteArray(); }
DWORD widgetStyle(const QWidget* w) { return w->property(kStyle).toUInt(); }
DWORD widgetExStyle(const QWidget* w) { return w->property(kExStyle).toUInt(); }

void setExStyleBit(QWidget* w, DWORD bit, bool on)
{
    // Changes just the given bits and keeps the rest: 0x5 with bit 0x4 switched off leaves 0x1.
    DWORD ex = widgetExStyle(w);
    ex = on ? (ex | bit) : (ex & ~bit);
    w->setProperty(kExStyle, static_cast<uint>(ex));
}

bool isTemporary(const QWidget* w) { return w->property(kTemporary).toBool(); }
void setTemporary(QWidget* w, bool on) { w->setProperty(kTemporary, on); }

// Searches level by level, so a control nearer to parent wins over a deeper one with the same id.
// The parent itself is not tested.
QWidget* findChildById(const QWidget* parent, UINT id)
{
    QQueue<const QWidget*> queue;
    queue.enqueue(parent);
    while (!queue.isEmpty()) {
        const QWidget* p = queue.dequeue();
        for (QObject* o : p->children()) {
            if (!o->isWidgetType())
                continue;
            auto* w = static_cast<QWidget*>(o);
            // A child that is a window of its own, such as an owned dialog, is left out with its
            // whole subtree, so its ids cannot clash with those of this window.
            if (w->isWindow())
                continue;
            // A widget without the property would read as id 0, hence the isValid test. It is
            // still queued, because controls may sit inside it.
            if (w->property(kId).isValid() && widgetId(w) == id)
                return w;
            queue.enqueue(w);
        }
    }
    return nullptr;
}

QString widgetText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    // Tested after the control types, so a label shown as a window still returns its label text,
    // not a title.
    if (w->isWindow())
        return w->windowTitle();
    return w->property(kText).toString();
}

void setWidgetText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(w)) {
        e->setPlainText(text);
        // If the alignment after the text change differs from the one recorded in afxAlignment, it
        // is merged into all paragraphs of the document; other block formatting stays. Without the
        // property nothing is touched.
        if (e->alignment() != e->property("afxAlignment").value<Qt::Alignment>() && e->property("afxAlignment").isValid()) {
            QTextCursor c(e->document());
            c.select(QTextCursor::Document);
            QTextBlockFormat f;
            f.setAlignment(e->property("afxAlignment").value<Qt::Alignment>());
            c.mergeBlockFormat(f);
        }
    }
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (w->isWindow())
        w->setWindowTitle(text);
    else {
        // This widget has no text of its own that Qt would repaint, so a repaint is requested
        // here.
        w->setProperty(kText, text);
        w->update();
    }
}

} // namespace afx
