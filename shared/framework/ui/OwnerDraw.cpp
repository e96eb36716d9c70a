/*
 * A dying handler clears itself from the buttons and list boxes still alive, looping over a copy
 * so that changes to m_controls cannot disturb it.
 */
#include "OwnerDraw.h"

#include "OwnerDrawButton.h"
#include "OwnerDrawListBox.h"

OwnerDrawHandler::~OwnerDrawHandler()
{
    const auto controls = m_controls;
    for (const QPointer<QWidget>& control : controls) {
        if (auto* button = qobject_cast<OwnerDrawButton*>(control.data()))
            button->setOwnerDrawHandler(nullptr);
        else if (auto* list = qobject_cast<OwnerDrawListBox*>(control.data()))
            list->setOwnerDrawHandler(nullptr);
    }
}
