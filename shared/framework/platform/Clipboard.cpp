/*
 * Gives the desktop clipboard and the X11 primary selection one process-wide object each, made by
 * the backend unless a test puts its own in the slot.
 */
#include "platform/Clipboard.h"

#include <QMetaMethod>

#include "platform/Backend_p.h"
#include "platform/Service_p.h"

namespace platform {

using ClipboardSlot = ServiceSlot<Clipboard>;
using SelectionSlot = ServiceSlot<Clipboard, 1>;

Clipboard::~Clipboard() = default;

Clipboard& Clipboard::instance()
{
    return ClipboardSlot::slot().get([] { return backend::createClipboard({}); });
}

void Clipboard::setInstance(Clipboard* clipboard) { ClipboardSlot::slot().set(clipboard); }

std::unique_ptr<Clipboard> Clipboard::create(const QString& display) { return backend::createClipboard(display); }

Clipboard& Clipboard::selection()
{
    // Slot index 1 keeps this object apart from instance(), which has the same type.
    return SelectionSlot::slot().get([] { return backend::createSelection({}); });
}

void Clipboard::setSelection(Clipboard* selection) { SelectionSlot::slot().set(selection); }

std::unique_ptr<Clipboard> Clipboard::createSelection(const QString& display)
{
    return backend::createSelection(display);
}

void Clipboard::connectNotify(const QMetaMethod& signal)
{
    // Qt calls this for connections to other signals too, such as destroyed, and those must not
    // start the watch.
    if (!m_watching && signal == QMetaMethod::fromSignal(&Clipboard::textChanged)) {
        m_watching = true;
        StartWatching();
    }
}

} // namespace platform
