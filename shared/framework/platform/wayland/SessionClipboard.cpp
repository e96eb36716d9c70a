#include "platform/wayland/SessionClipboard_p.h"

namespace platform::wayland {

bool BridgeEchoFilter::Take(Side side, const QString& text)
{
    const Side otherSide = side == Side::X11 ? Side::Wayland : Side::X11;
    const std::optional<Selection>& other = m_sides[static_cast<int>(otherSide)];
    // The other side holds this text as a copy of its own: the bridge brought it.
    const bool bridged = other && other->text == text && other->origin == otherSide;
    m_sides[static_cast<int>(side)] = Selection{text, bridged ? otherSide : side};
    return !bridged;
}

SessionClipboard::SessionClipboard(std::unique_ptr<Clipboard> x11, std::unique_ptr<WaylandClipboardWatch> wayland)
    : m_x11(std::move(x11)), m_wayland(std::move(wayland))
{
}

SessionClipboard::~SessionClipboard() = default;

void SessionClipboard::Empty() { m_x11->Empty(); }

void SessionClipboard::StartWatching()
{
    connect(m_x11.get(), &Clipboard::textChanged, this, [this](const QString& text) { report(Side::X11, text); });
    if (!m_wayland)
        return;
    connect(m_wayland.get(), &WaylandClipboardWatch::textCopied, this,
            [this](const QString& text) { report(Side::Wayland, text); });
    // Without data-control only the X11 side is seen, and nothing is bridged
    // that could be seen twice.
    connect(m_wayland.get(), &WaylandClipboardWatch::stopped, this, [this] { m_filter = {}; });
    m_wayland->start();
}

void SessionClipboard::report(Side side, const QString& text)
{
    if (m_filter.Take(side, text))
        emit textChanged(text);
}

} // namespace platform::wayland
