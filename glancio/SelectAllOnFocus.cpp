/*
 * Selects a field's whole text when a click or a window switch brings it the focus. For a click
 * the selection must wait for the button's release, because the press places the cursor and would
 * undo it. Focus and release can come in either order: m_pending records focus that waits for a
 * release, m_clickedUnfocused a click that began without focus, and the later of the two events
 * selects.
 */
#include "SelectAllOnFocus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QTextEdit>

SelectAllOnFocus::SelectAllOnFocus(QAbstractScrollArea* field) : m_field(field)
{
    field->installEventFilter(this);
    // Mouse events go to the viewport but focus and key events to the field itself, so both need
    // the filter.
    field->viewport()->installEventFilter(this);
}

bool SelectAllOnFocus::eventFilter(QObject* obj, QEvent* ev)
{
    switch (ev->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(ev)->reason();
        m_pending = reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason;
        // A click into an inactive window may be over before the window
        // manager hands it the focus.
        if (m_pending && m_clickedUnfocused == Click::released)
            selectAll();
        else if (reason == Qt::ActiveWindowFocusReason)
            selectText(); // a click still under way selects again as it ends
        break;
    }
    case QEvent::FocusOut:
    case QEvent::KeyPress:
        // Typing or losing the focus ends the wait; otherwise a later, ordinary click would select
        // everything.
        m_pending = false;
        m_clickedUnfocused = Click::none;
        break;
    case QEvent::MouseButtonPress:
        if (obj == m_field->viewport() && !m_field->hasFocus())
            m_clickedUnfocused = Click::pressed;
        break;
    case QEvent::MouseButtonRelease:
        if (obj != m_field->viewport())
            break;
        if (m_pending)
            selectAll();
        else if (m_clickedUnfocused == Click::pressed)
            m_clickedUnfocused = Click::released;
        break;
    default:
        break;
    }
    return false;
}

void SelectAllOnFocus::selectAll()
{
    m_pending = false;
    m_clickedUnfocused = Click::none;
    selectText();
}

void SelectAllOnFocus::selectText()
{
    // A field that is not a QTextEdit is left as it is.
    if (auto* text = qobject_cast<QTextEdit*>(m_field))
        text->selectAll();
}
