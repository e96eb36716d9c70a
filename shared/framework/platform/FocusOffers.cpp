/*
 * Passes on focus offers for one window by way of a native event filter installed in the
 * application.
 */
#include "platform/FocusOffers.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "platform/Backend_p.h"

namespace platform {

FocusOffers::FocusOffers(QObject* parent) : QObject(parent), m_filter(backend::createFocusOfferFilter(*this))
{
    if (m_filter)
        QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
}

FocusOffers::~FocusOffers()
{
    // The application may be gone before this object, and then there is nothing to unregister
    // from.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}

void FocusOffers::watch(QWindow* window) { m_window = window; }

} // namespace platform
