/*
 * Answers accessibility queries from the live button on each call and keeps no state of its own.
 * Name, description and key binding all derive from the caption, with the tooltip as a fallback,
 * so the three have to agree on when the tooltip has already been used. Pressing goes through
 * click(), so it takes the same path as a user's click.
 */
#include "window/OwnerDrawButtonAccessible.h"

#include <QKeySequence>

#include "window/AccessibleFactory_p.h"
#include "window/OwnerDrawButton.h"

OwnerDrawButtonAccessible::OwnerDrawButtonAccessible(OwnerDrawButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

void OwnerDrawButtonAccessible::Attach(OwnerDrawButton*)
{
    afx::installAccessibleFactory();
}

OwnerDrawButton* OwnerDrawButtonAccessible::button() const
{
    return static_cast<OwnerDrawButton*>(widget());
}

QString OwnerDrawButtonAccessible::readableCaption(const QString& caption)
{
    // One pass over the caption, then a trim at the end only, so leading blanks stay. "Save &&
    // &Exit  " reads "Save & Exit".
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            // "&&" stands for one ampersand; a lone one marks the mnemonic.
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&')
                text += u'&', ++i;
            continue;
        }
        text += caption.at(i);
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString OwnerDrawButtonAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        // A name set by the program wins, then the caption, then the tooltip. Description repeats
        // these tests to know whether the tooltip became the name.
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        const QString caption = readableCaption(button()->text());
        return caption.isEmpty() ? widget()->toolTip() : caption;
    }
    case QAccessible::Description:
        if (!widget()->accessibleDescription().isEmpty())
            return widget()->accessibleDescription();
        // A tooltip that already names the button is not said twice.
        if (widget()->accessibleName().isEmpty() && readableCaption(button()->text()).isEmpty())
            return {};
        return widget()->toolTip();
    case QAccessible::Accelerator: {
        const QKeySequence mnemonic = QKeySequence::mnemonic(button()->text());
        return mnemonic.isEmpty() ? QString() : mnemonic.toString(QKeySequence::NativeText);
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State OwnerDrawButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The base class knows the widget but not that it is a button, so these two are added here.
    s.pressed = button()->isDown();
    s.defaultButton = button()->isDefault();
    return s;
}

QStringList OwnerDrawButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void OwnerDrawButtonAccessible::doAction(const QString& actionName)
{
    // Checked again because a reader may act on a list of names it fetched while the button was
    // enabled.
    if (!widget()->isEnabled())
        return;
    if (actionName == pressAction())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList OwnerDrawButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction()) {
        // Without a mnemonic the base class answers, as it does for actions other than the press.
        const QString accelerator = text(QAccessible::Accelerator);
        if (!accelerator.isEmpty())
            return {accelerator};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
