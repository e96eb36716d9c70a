#pragma once

// The Wayland clipboard, watched through wl-clipboard where the compositor
// offers the wlroots data-control protocol (KWin, sway and other wlroots
// desktops), for the copies of native Wayland programs that such compositors
// hand to X11 programs only while one of them has the focus.
//
// `wl-paste --watch` runs our relay (clipboard-relay) for every new selection
// that has UTF-8 text; the relays' frames arrive on wl-paste's standard
// output. No shell runs, and no copied text is ever on a command line. A
// relay that does not deliver its text within Clipboard::TimeoutMs is given
// up, and a newer copy replaces the one under way. The selection that exists
// when the watch starts is not reported.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

namespace platform::wayland {

class WaylandClipboardWatch : public QObject {
    Q_OBJECT
public:
    // Longer copies are dropped by the relay.
    static constexpr qsizetype MaxTextBytes = 1024 * 1024;

    // Null outside a Wayland session, or when wl-paste or the relay is missing.
    static std::unique_ptr<WaylandClipboardWatch> create();
    WaylandClipboardWatch(QString wlPaste, QString relay);
    ~WaylandClipboardWatch() override;

    void start();
    // The watch runs: the compositor offers data-control.
    bool isWatching() const { return m_watching; }

signals:
    void textCopied(const QString& text);
    // wl-paste ended: no data-control here, or the compositor went away.
    void stopped();

private:
    void startWatch();
    void onOutput();
    // One frame from m_buffer; false until a whole one is there.
    bool takeFrame();
    // Forgets the copy under way.
    void giveUp();

    QString m_wlPaste;
    QString m_relay;
    QProcess m_lister;
    QProcess m_watch;
    QByteArray m_buffer;
    QByteArray m_current; // the relay whose text is awaited
    QByteArray m_text;    // its text so far
    bool m_skipNext = false;
    bool m_watching = false;
    QTimer m_deadline;
};

} // namespace platform::wayland
