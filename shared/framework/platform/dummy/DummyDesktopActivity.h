#pragma once

// Desktop activity fed by hand: the dummy backend, and a stand-in for tests.
#include "platform/DesktopActivity.h"

namespace platform {

class DummyDesktopActivity : public DesktopActivity {
    Q_OBJECT
public:
    void InjectButtonPress(quintptr window) { emit buttonPressed(window); }
    void InjectActiveWindow(quintptr window,
                            std::chrono::steady_clock::time_point changedAt = std::chrono::steady_clock::now())
    {
        emit activeWindowChanged(window, changedAt);
    }
};

} // namespace platform
