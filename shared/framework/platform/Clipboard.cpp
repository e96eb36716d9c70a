#include "platform/Clipboard.h"

#include <QMetaMethod>

#include "platform/Backend_p.h"
#include "platform/Service_p.h"

namespace platform {

using ClipboardSlot = ServiceSlot<Clipboard>;

Clipboard::~Clipboard() = default;

Clipboard& Clipboard::instance()
{
    return ClipboardSlot::slot().get([] { return backend::createClipboard({}); });
}

void Clipboard::setInstance(Clipboard* clipboard) { ClipboardSlot::slot().set(clipboard); }

std::unique_ptr<Clipboard> Clipboard::create(const QString& display) { return backend::createClipboard(display); }

void Clipboard::connectNotify(const QMetaMethod& signal)
{
    if (!m_watching && signal == QMetaMethod::fromSignal(&Clipboard::textChanged)) {
        m_watching = true;
        StartWatching();
    }
}

} // namespace platform
