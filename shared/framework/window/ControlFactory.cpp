/*
 * Turns the items of a dialog template into wired Qt widgets. AfxCreateDialogControls walks the
 * template and AfxCreateControl picks a maker by class name, then stamps id and styles on the
 * widget, fills in missing text, places it, sets its focus policy and connects its notifications.
 * Signals and the shared FocusNotifier both end in AfxNotifyParent. Replacement makers for
 * owner-drawn controls sit in one process-wide map and must be registered before the controls are
 * created.
 */
#include "window/ControlFactory.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QValidator>

#include <map>

#include "window/AccessibleLabels_p.h"
#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawListBox.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"
#include "window/Wnd.h"

namespace {

// The map is built on first use, so a registration made during static initialisation of another
// file finds it ready.
std::map<CString, OwnerDrawWidgetFactory>& ownerDrawFactories()
{
    static std::map<CString, OwnerDrawWidgetFactory> f;
    return f;
}

// Typing limit and, without ES_AUTOHSCROLL, no more text than the field shows.
class EditLimitValidator : public QValidator {
public:
    explicit EditLimitValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}
    int limit = 0;
    bool fitWidth = false;

    // QLineEdit undoes a user's edit whose result is Invalid, so an edit that goes over is refused
    // whole, not cut: with limit 5, a paste that would give 6 characters changes nothing. A limit
    // of 0 means none.
    State validate(QString& input, int&) const override
    {
        if (limit > 0 && input.size() > limit)
            return Invalid;
        if (fitWidth) {
            // The width is measured afresh on each call, so it follows the current size, font and
            // margins. With a contents rectangle 100 pixels wide and no text margins, 96 remain
            // for text; a text 97 wide is refused.
            QStyleOptionFrame opt;
            opt.initFrom(m_edit);
            opt.lineWidth = m_edit->hasFrame() ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, m_edit) : 0;
            const QRect r = m_edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, m_edit);
            const QMargins m = m_edit->textMargins();
            // QLineEdit keeps 2 pixels on each side of the text.
            const int room = r.width() - m.left() - m.right() - 4;
            if (m_edit->fontMetrics().horizontalAdvance(input) > room)
                return Invalid;
        }
        return Acceptable;
    }

private:
    QLineEdit* m_edit;
};

// Multi-line field: typing limit and, without ES_WANTRETURN, Enter left to the dialog.
class MultiLineEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    int limit = 0;
    bool wantReturn = false;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // An ignored key event travels on to the parent widget, where the dialog can act on Enter.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !wantReturn) {
            e->ignore();
            return;
        }
        // The selection is about to be replaced, so it does not count: 10 characters with 3
        // selected and 1 typed make 8. Keys without printable text, such as Backspace or Ctrl+V,
        // skip the check; pasted text is limited in insertFromMimeData.
        if (limit > 0 && !e->text().isEmpty() && e->text().at(0).isPrint()
            && toPlainText().size() - textCursor().selectedText().size() + e->text().size() > limit)
            return;
        QTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Pasted text is cut to fit, unlike in the single-line field, where it is refused. With
        // limit 10, 8 characters and 3 of them selected, room is 10 - (8 - 3) = 5. insertPlainText
        // then replaces the selection.
        if (limit > 0 && source->hasText()) {
            const qsizetype room = limit - (toPlainText().size() - textCursor().selectedText().size());
            if (room <= 0)
                return;
            insertPlainText(source->text().left(room));
            return;
        }
        QTextEdit::insertFromMimeData(source);
    }
};

// One filter serves all controls and tells them apart by their stamped class. It returns false in
// every case, so the widget still handles its own focus event. The cast to QWidget holds because
// AfxConnectNotifications installs it on widgets only.
class FocusNotifier : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::FocusIn && ev->type() != QEvent::FocusOut)
            return false;
        auto* w = static_cast<QWidget*>(obj);
        const QByteArray cls = afx::widgetClass(w);
        const bool in = ev->type() == QEvent::FocusIn;
        if (cls == "EDIT")
            AfxNotifyParent(w, in ? EN_SETFOCUS : EN_KILLFOCUS);
        else if (cls == "LISTBOX")
            AfxNotifyParent(w, in ? LBN_SETFOCUS : LBN_KILLFOCUS);
        else if (cls == "BUTTON")
            AfxNotifyParent(w, in ? BN_SETFOCUS : BN_KILLFOCUS);
        return false;
    }
};

// The filter is never deleted, so it outlives the widgets it is installed on.
FocusNotifier* focusNotifier()
{
    static FocusNotifier* n = new FocusNotifier;
    return n;
}

// ES_CENTER wins if both alignment bits are set.
Qt::Alignment editAlignment(DWORD style)
{
    if (style & ES_CENTER)
        return Qt::AlignHCenter;
    if (style & ES_RIGHT)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QWidget* makeButton(const DLGITEMTEMPLATE& item, QWidget* parent)
{
    const QString text = QString::fromStdString(item.text);
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    switch (item.style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* c = new QCheckBox(text, parent);
        c->setTristate((item.style & BS_TYPEMASK) == BS_3STATE || (item.style & BS_TYPEMASK) == BS_AUTO3STATE);
        return c;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return new QRadioButton(text, parent);
    case BS_GROUPBOX: {
        auto* g = new QGroupBox(text, parent);
        // The box is a sibling of the controls it surrounds, not their parent, so it must let the
        // mouse through to them.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        g->setFocusPolicy(Qt::NoFocus);
        return g;
    }
    case BS_OWNERDRAW: {
        auto& f = ownerDrawFactories();
        // A registered factory may decline an item by returning null; the layer's own widget is
        // then made.
        if (auto it = f.find("BUTTON"); it != f.end())
            if (QWidget* w = it->second(item, parent))
                return w;
        auto* b = new OwnerDrawButton(text, parent);
        b->setControlId(item.id);
        b->setAutoDefault(false);
        return b;
    }
    default: {
        auto* b = new QPushButton(text, parent);
        // Inside a QDialog, push buttons are auto-default unless told otherwise, and the focused
        // one would take Enter from the template's default button.
        b->setAutoDefault(false);
        b->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return b;
    }
    }
}

QWidget* makeEdit(const DLGITEMTEMPLATE& item, QWidget* parent)
{
    const bool border = (item.style & WS_BORDER) || (item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE));
    if (item.style & ES_MULTILINE) {
        auto* t = new MultiLineEdit(parent);
        t->wantReturn = item.style & ES_WANTRETURN;
        // In a dialog, Tab moves on to the next control, as it does from every other field.
        t->setTabChangesFocus(true);
        t->setAcceptRichText(false);
        // setAlignment acts on the current paragraph only, so the value is also kept as a property
        // from which it can be read again.
        t->setProperty("afxAlignment", QVariant::fromValue(editAlignment(item.style)));
        t->setAlignment(editAlignment(item.style));
        t->setReadOnly(item.style & ES_READONLY);
        if (!border)
            t->setFrameShape(QFrame::NoFrame);
        t->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Either horizontal scrolling style turns wrapping off; the text then scrolls with the
        // caret, as the horizontal bar stays hidden.
        t->setLineWrapMode((item.style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
        if (item.exStyle & WS_EX_TRANSPARENT) {
            t->viewport()->setAutoFillBackground(false);
            t->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        }
        return t;
    }
    auto* e = new QLineEdit(parent);
    e->setFrame(border);
    e->setAlignment(editAlignment(item.style) | Qt::AlignVCenter);
    e->setReadOnly(item.style & ES_READONLY);
    if (item.style & ES_PASSWORD)
        e->setEchoMode(QLineEdit::Password);
    // The edit owns the validator. Its limit stays 0, no limit, until setTypingLimit is called;
    // without ES_AUTOHSCROLL the field's width limits the text from the start.
    auto* v = new EditLimitValidator(e);
    v->fitWidth = !(item.style & ES_AUTOHSCROLL);
    e->setValidator(v);
    return e;
}

QWidget* makeStatic(const DLGITEMTEMPLATE& item, QWidget* parent)
{
    auto* l = new QLabel(QString::fromStdString(item.text), parent);
    // QLabel would otherwise guess the format, and a text such as "<b>" could be taken for markup.
    l->setTextFormat(Qt::PlainText);
    const DWORD type = item.style & SS_TYPEMASK;
    Qt::Alignment a = Qt::AlignTop | Qt::AlignLeft;
    if (type == SS_CENTER)
        a = Qt::AlignTop | Qt::AlignHCenter;
    else if (type == SS_RIGHT)
        a = Qt::AlignTop | Qt::AlignRight;
    l->setAlignment(a);
    l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QWidget* makeListBox(const DLGITEMTEMPLATE& item, QWidget* parent)
{
    // Both owner-draw styles lead to the same widget; the variable one only switches on per-item
    // heights. A registered factory goes first here too, and then none of the settings below are
    // applied to its widget.
    if (item.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        auto& f = ownerDrawFactories();
        if (auto it = f.find("LISTBOX"); it != f.end())
            if (QWidget* w = it->second(item, parent))
                return w;
        auto* o = new OwnerDrawListBox(parent);
        o->setControlId(item.id);
        o->setSorted(item.style & LBS_SORT);
        o->setVariableHeight(item.style & LBS_OWNERDRAWVARIABLE);
        o->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (!(item.style & WS_BORDER) && !(item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME)))
            o->setFrameShape(QFrame::NoFrame);
        return o;
    }
    auto* l = new QListWidget(parent);
    l->setSelectionMode((item.style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(!(item.style & LBS_OWNERDRAWVARIABLE));
    l->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!(item.style & WS_BORDER) && !(item.exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME)))
        l->setFrameShape(QFrame::NoFrame);
    return l;
}

} // namespace

namespace afx {

// The limit is stored on the widget whatever its kind, so typingLimit can read it back. A line
// edit made here passes it to its validator, which leaves longer text set by the program whole.
// Another line edit loses its validator and gets a maximum length instead, where 32767 is Qt's
// default and stands for no limit.
void setTypingLimit(QWidget* w, int nChars)
{
    w->setProperty("afxLimit", nChars);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (auto* v = dynamic_cast<EditLimitValidator*>(const_cast<QValidator*>(e->validator())))
            v->limit = nChars;
        else
            e->setValidator(nullptr), e->setMaxLength(nChars > 0 ? nChars : 32767);
    } else if (auto* t = dynamic_cast<MultiLineEdit*>(w)) {
        t->limit = nChars;
    }
}

// A widget that was never given a limit has no such property and yields 0.
int typingLimit(const QWidget* w) { return w->property("afxLimit").toInt(); }

} // namespace afx

// Replaces an earlier factory for the same class and affects only controls created afterwards. The
// factory must be callable, as an empty std::function throws when called.
void AfxSetOwnerDrawWidgetFactory(const CString& className, OwnerDrawWidgetFactory factory)
{
    ownerDrawFactories()[className] = std::move(factory);
}

// Call this once per widget: a second call would connect the signals again and send each
// notification twice. The widget is also the context of its connections, so they end with it.
// Labels and group boxes match no branch and have no signal wired.
void AfxConnectNotifications(QWidget* w, const CString& cls)
{
    w->installEventFilter(focusNotifier());
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // textChanged also fires when the program sets the text, so the parent hears of that too
        // unless signals are blocked. EN_UPDATE goes out before EN_CHANGE.
        QObject::connect(e, &QLineEdit::textChanged, e, [e] {
            AfxNotifyParent(e, EN_UPDATE);
            AfxNotifyParent(e, EN_CHANGE);
        });
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        QObject::connect(t, &QTextEdit::textChanged, t, [t] {
            AfxNotifyParent(t, EN_UPDATE);
            AfxNotifyParent(t, EN_CHANGE);
        });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // clicked, unlike toggled, stays silent when the program sets the check state with
        // setChecked.
        QObject::connect(b, &QAbstractButton::clicked, b, [b] { AfxNotifyParent(b, BN_CLICKED); });
    } else if (auto* o = qobject_cast<OwnerDrawListBox*>(w)) {
        QObject::connect(o, &OwnerDrawListBox::selectionChanged, o, [o] { AfxNotifyParent(o, LBN_SELCHANGE); });
        QObject::connect(o, &OwnerDrawListBox::doubleClicked, o, [o] { AfxNotifyParent(o, LBN_DBLCLK); });
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        // Program changes block the list's signals (CListBox), so only the
        // user's selection reaches the parent.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { AfxNotifyParent(l, LBN_SELCHANGE); });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { AfxNotifyParent(l, LBN_DBLCLK); });
    }
    (void)cls;
}

QWidget* AfxCreateControl(const DLGITEMTEMPLATE& item, QWidget* parent)
{
    QWidget* w = nullptr;
    if (item.className == "BUTTON")
        w = makeButton(item, parent);
    else if (item.className == "EDIT")
        w = makeEdit(item, parent);
    else if (item.className == "STATIC")
        w = makeStatic(item, parent);
    else if (item.className == "LISTBOX")
        w = makeListBox(item, parent);
    else {
        // An unknown class still gets a plain widget, so its id and place in the dialog exist and
        // the other controls are built.
        qWarning("dialog template: unknown control class %s", item.className.c_str());
        w = new QWidget(parent);
    }
    // The stamp comes before the wiring because focus notifications depend on the widget's class.
    afx::stamp(w, item.id, item.className.c_str(), item.style, item.exStyle);
    // Covers widgets that did not take the text when made, such as edit fields. It runs before the
    // notifications are connected, so the initial text sends no EN_CHANGE.
    if (!w->property(afx::kText).isValid() && !item.text.empty() && afx::widgetText(w).isEmpty())
        afx::setWidgetText(w, QString::fromStdString(item.text));
    w->setGeometry(AfxDluToPixelsX(item.rect.left), AfxDluToPixelsY(item.rect.top), AfxDluToPixelsX(item.rect.Width()),
                   AfxDluToPixelsY(item.rect.Height()));
    const bool isGroup = item.className == "BUTTON" && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
    // A control without WS_TABSTOP can still be focused by a click but is skipped by Tab.
    if (item.className == "STATIC" || isGroup)
        w->setFocusPolicy(Qt::NoFocus);
    else
        w->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    w->setEnabled(!(item.style & WS_DISABLED));
    AfxConnectNotifications(w, item.className);
    // A child hidden explicitly stays hidden when its parent is shown later.
    w->setVisible(item.visible);
    // Puts the box below the siblings made so far; those made later stack above it anyway.
    if (isGroup)
        w->lower();
    return w;
}

void AfxCreateDialogControls(const DLGTEMPLATE& tmpl, QWidget* parent)
{
    QWidget* previous = nullptr;
    for (const DLGITEMTEMPLATE& item : tmpl.controls) {
        QWidget* w = AfxCreateControl(item, parent);
        // Widgets that cannot take focus are left out of the chain: for edit, label, button the
        // order set is edit to button. previous therefore holds the last focusable widget, not
        // simply the last one.
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // Runs last, since matching labels to fields by position needs every control in place.
    afx::labelFieldsByPosition(parent);
}
