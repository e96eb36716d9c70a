/*
 * Keeps the link between an owner and its controls two-sided, so that neither keeps a pointer to
 * the other once one of them is destroyed.
 */
#include "window/OwnerDraw.h"

#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawListBox.h"

OwnerDrawHandler::~OwnerDrawHandler()
{
    // A copy, because each setOwnerDrawHandler(nullptr) below ends in Rebind, which erases from
    // m_controls.
    const auto controls = m_controls;
    for (const QPointer<QWidget>& control : controls) {
        if (auto* button = qobject_cast<OwnerDrawButton*>(control.data()))
            button->setOwnerDrawHandler(nullptr);
        else if (auto* list = qobject_cast<OwnerDrawListBox*>(control.data()))
            list->setOwnerDrawHandler(nullptr);
    }
}

void OwnerDrawHandler::Rebind(QWidget* control, OwnerDrawHandler*& handler, OwnerDrawHandler* next)
{
    if (handler)
        std::erase(handler->m_controls, QPointer<QWidget>(control));
    handler = next;
    if (next)
        next->m_controls.emplace_back(control);
}
