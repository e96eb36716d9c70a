#pragma once

// A window frame set by hand: the dummy backend, and a stand-in for tests.
#include "platform/WindowFrame.h"

namespace platform {

class DummyWindowFrame : public WindowFrame {
    Q_OBJECT
public:
    std::optional<int> CaptionHeight() const override { return m_caption; }
    void SetCaptionHeight(std::optional<int> height)
    {
        m_caption = height;
        emit changed();
    }

private:
    std::optional<int> m_caption;
};

} // namespace platform
