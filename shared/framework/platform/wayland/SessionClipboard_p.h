#pragma once

// The clipboard of a Wayland session that runs X11 programs through
// XWayland: the X11 selection and, where it can be watched, the Wayland one.
// The compositor bridges a copy from one side to the other, sooner or later
// (to X11 once an X11 window has the focus): each copy is reported once.
#include <QString>
#include <memory>
#include <optional>

#include "platform/Clipboard.h"
#include "platform/wayland/WaylandClipboardWatch_p.h"

namespace platform::wayland {

// Which side a change was seen on.
enum class Side { X11, Wayland };

// Tells the bridge's copies from the user's. Each side's selection is
// remembered with where it was made; a change whose text the other side
// holds as a copy made there is the bridge's (sway hands the same Wayland
// selection to X11 again at every X11 focus). A copy repeated on the side
// where it was made is the user's again.
class BridgeEchoFilter {
public:
    // True when the change is a copy to report.
    bool Take(Side side, const QString& text);

private:
    struct Selection {
        QString text;
        Side origin;
    };
    std::optional<Selection> m_sides[2]; // by Side
};

class SessionClipboard : public Clipboard {
    Q_OBJECT
public:
    SessionClipboard(std::unique_ptr<Clipboard> x11, std::unique_ptr<WaylandClipboardWatch> wayland);
    ~SessionClipboard() override;

    // Clipboard: empties the X11 selection, which the compositor bridges.
    void Empty() override;

protected:
    void StartWatching() override;

private:
    void report(Side side, const QString& text);

    std::unique_ptr<Clipboard> m_x11;
    std::unique_ptr<WaylandClipboardWatch> m_wayland;
    BridgeEchoFilter m_filter;
};

} // namespace platform::wayland
