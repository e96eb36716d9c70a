/*
 * Reports mouse presses and active window changes through one process-wide backend, which tests
 * can replace and which starts watching on demand.
 */
#include "platform/DesktopActivity.h"

#include <QMetaMethod>

#include "platform/Backend_p.h"
#include "platform/Service_p.h"

namespace platform {

using DesktopActivitySlot = ServiceSlot<DesktopActivity>;

DesktopActivity::~DesktopActivity() = default;

DesktopActivity& DesktopActivity::instance()
{
    return DesktopActivitySlot::slot().get([] { return backend::createDesktopActivity({}); });
}

void DesktopActivity::setInstance(DesktopActivity* activity) { DesktopActivitySlot::slot().set(activity); }

std::unique_ptr<DesktopActivity> DesktopActivity::create(const QString& display)
{
    return backend::createDesktopActivity(display);
}

void DesktopActivity::connectNotify(const QMetaMethod& signal)
{
    // Connecting to either signal starts one watch for both; a later connection finds m_watching
    // set and does nothing more.
    if (!m_watching
        && (signal == QMetaMethod::fromSignal(&DesktopActivity::buttonPressed)
            || signal == QMetaMethod::fromSignal(&DesktopActivity::activeWindowChanged))) {
        m_watching = true;
        StartWatching();
    }
}

} // namespace platform
