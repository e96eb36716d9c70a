#pragma once

// The CLIPBOARD (or PRIMARY) selection watched through XFixes and read with
// ConvertSelection on the UI thread's event loop, never waiting on the owner.
// PRIMARY is fetched only once its owner has not changed for
// Clipboard::SelectionRestMs.
//
// A change (XFixes SetSelectionOwner) starts one fetch: a fresh requestor
// window asks for TARGETS and, when they list x-kde-passwordManagerHint,
// for that hint (a copy marked "secret" is dropped), then for UTF8_STRING, then for STRING if refused or answered with
// something that is not text. The answer is read
// whole from the property, or chunk by chunk when the owner sends INCR; an
// answer beyond Clipboard::MaxTextBytes (announced, or reached) is given up
// without reading the rest: its chunks are deleted unread, so that the owner
// finishes and goes on serving others. An
// owner silent for Clipboard::TimeoutMs is given up; a change to another
// owner replaces the fetch under way, while the same owner copying again
// waits for it (that owner still answers), so a fetch always ends. Requestor windows are never reused, so a late answer
// to a fetch given up cannot mix into the next one; they are destroyed
// RetireMs after being given up.
#include <QByteArray>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/x11/Connection_p.h"

namespace platform::x11 {

class X11Clipboard : public Clipboard {
public:
    // Null when the server lacks XFixes.
    enum class Selection { clipboard, primary };
    static std::unique_ptr<X11Clipboard> create(std::shared_ptr<Connection> connection,
                                                Selection selection = Selection::clipboard);
    ~X11Clipboard() override;

    // Clipboard
    void Empty() override;

protected:
    // Clipboard
    void StartWatching() override;

private:
    struct Fetch {
        xcb_window_t owner = 0;
        xcb_window_t window = 0;
        xcb_timestamp_t time = 0;
        xcb_atom_t target = 0;
        bool incremental = false;
        bool discarding = false; // beyond the ceiling: chunks are deleted unread
        xcb_atom_t type = 0;
        QByteArray data;
    };

    X11Clipboard(std::shared_ptr<Connection> connection, Selection selection);
    void onEvent(const xcb_generic_event_t& event);
    void onOwnerChanged(xcb_window_t owner, xcb_timestamp_t time);
    // Starts reading what the owner since time holds.
    void fetch(xcb_window_t owner, xcb_timestamp_t time);
    // Starts the change that waited for the fetch under way, if any.
    void startPending();
    void onSelectionNotify(xcb_atom_t property);
    void onPropertyNewValue();
    // Gives the text up, letting an incremental owner finish.
    void discard();
    // The owner has no text in the target asked for.
    void refused();
    bool isText(xcb_atom_t type) const;
    // A TARGETS answer lists target.
    static bool offers(const QByteArray& targets, xcb_atom_t target);
    static constexpr qsizetype MaxHintBytes = 64 * 1024;
    void request(xcb_atom_t target);
    struct Property {
        bool present = false;
        bool tooLarge = false; // more than the bytes allowed: left unread
        xcb_atom_t type = 0;
        QByteArray bytes;      // of format 8 or 32
    };
    // Reads and deletes the property, reading no more than maxBytes.
    Property takeProperty(qsizetype maxBytes);
    void finish(bool deliver);
    void abandon();

    std::shared_ptr<Connection> m_connection;
    int m_handler = 0;
    uint8_t m_xfixesEvent = 0;
    xcb_window_t m_watchWindow = 0;
    xcb_atom_t m_clipboard = 0, m_utf8 = 0, m_incr = 0, m_property = 0, m_text = 0, m_plainUtf8 = 0;
    xcb_atom_t m_targets = 0, m_secretHint = 0; // a hint of "secret": a password manager's copy
    xcb_window_t m_lastOwner = 0;
    xcb_timestamp_t m_lastTime = 0;
    static constexpr int RetireMs = 30000;

    struct Change {
        xcb_window_t owner = 0;
        xcb_timestamp_t time = 0;
    };
    std::optional<Fetch> m_fetch;
    std::optional<Change> m_pending; // the same owner copied again during m_fetch
    std::vector<xcb_window_t> m_retired;
    QTimer m_deadline;
    QTimer m_rest; // PRIMARY: the owner change waiting to rest
    Change m_resting;
};

} // namespace platform::x11
