#pragma once

// One xcb connection per X display, shared by the x11 services and read on
// the UI thread's event loop (a socket notifier, plus the events xcb queued
// while a reply was awaited).
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace platform::x11 {

// The atom of name on the display of c (XCB_ATOM_NONE when the server fails
// to answer); atoms are the display's, the same on every connection to it.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name);

// Qt's own connection, null where Qt does not run on X11: requests on it are
// ordered with Qt's for the same windows.
xcb_connection_t* qtConnection();

class Connection : public QObject {
public:
    using Handler = std::function<void(const xcb_generic_event_t& event)>;

    // The shared connection to display ("" = $DISPLAY); null when it cannot be opened.
    static std::shared_ptr<Connection> open(const QString& display);
    ~Connection() override;

    xcb_connection_t* xcb() const { return m_xcb; }
    xcb_window_t root() const { return m_root; }
    // Interned once, then cached.
    xcb_atom_t atom(const char* name);
    QString atomName(xcb_atom_t atom);

    // Every event of the connection reaches every handler.
    int addHandler(Handler handler);
    void removeHandler(int id);

    // Sends what is buffered and hands out whatever has arrived.
    void flush();

private:
    explicit Connection(xcb_connection_t* c, xcb_window_t root);
    void dispatch(bool readSocket);

    xcb_connection_t* m_xcb = nullptr;
    xcb_window_t m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    std::map<std::string, xcb_atom_t> m_atoms;
    std::map<int, Handler> m_handlers;
    int m_nextHandler = 1;
    bool m_dispatching = false;
};

} // namespace platform::x11
