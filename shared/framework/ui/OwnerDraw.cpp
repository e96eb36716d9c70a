#include "OwnerDraw.h"

#include "OwnerDrawButton.h"

OwnerDrawHandler::~OwnerDrawHandler()
{
    const auto controls = m_controls;
    for (const QPointer<QWidget>& control : controls) {
        if (auto* button = qobject_cast<OwnerDrawButton*>(control.data()))
            button->setOwnerDrawHandler(nullptr);
    }
}
