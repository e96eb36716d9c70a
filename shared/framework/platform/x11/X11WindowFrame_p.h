#pragma once

// Asks the window manager for the frame it would give an ordinary window
// (_NET_REQUEST_FRAME_EXTENTS on a window that is never mapped) and reads
// the answer, _NET_FRAME_EXTENTS, when its property arrives.
#include <memory>

#include "platform/x11/Connection_p.h"
#include "platform/WindowFrame.h"

namespace platform::x11 {

class X11WindowFrame : public WindowFrame {
public:
    static std::unique_ptr<X11WindowFrame> create(std::shared_ptr<Connection> connection);
    ~X11WindowFrame() override;

    // WindowFrame
    std::optional<int> CaptionHeight() const override { return m_caption; }

private:
    explicit X11WindowFrame(std::shared_ptr<Connection> connection);
    void onEvent(const xcb_generic_event_t& event);
    void readExtents();

    std::shared_ptr<Connection> m_connection;
    int m_handler = 0;
    xcb_window_t m_probe = 0;
    xcb_atom_t m_extents = 0;
    std::optional<int> m_caption;
};

} // namespace platform::x11
