#pragma once

// The desktop clipboard: a watch that hands every newly copied text to its
// listeners, and emptying.
//
//   connect(&platform::Clipboard::instance(), &platform::Clipboard::textChanged,
//           this, &CGlancioDlg::OnClipboardText);
//   platform::Clipboard::instance().Empty();
//
// The text is fetched without blocking the caller's thread: an owner that does
// not answer is given up after TimeoutMs of silence; texts of up to
// MaxTextBytes arrive whole, longer ones are given up unread.
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// One process-wide instance, replaceable by tests. Lives on the UI thread.
class Clipboard : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 1000;
    // No word is that long; reading more would cost memory several times over.
    static constexpr int MaxTextBytes = 16 * 1024 * 1024;

    ~Clipboard() override;

    // Empties the clipboard: afterwards no program owns it.
    virtual void Empty() = 0;

    static Clipboard& instance();
    // Test hook: instance() returns clipboard (not owned) until set back to nullptr.
    static void setInstance(Clipboard* clipboard);
    // A backend on the named X display ("" = the application's). Without a
    // display it never reports a change and Empty does nothing.
    static std::unique_ptr<Clipboard> create(const QString& display = {});

    // The text selected last (X11's PRIMARY selection), watched the same way
    // once it has rested: a selection changed again within SelectionRestMs
    // is not fetched, so that dragging over text reports only where it ends.
    static constexpr int SelectionRestMs = 300;
    static Clipboard& selection();
    static void setSelection(Clipboard* selection);
    static std::unique_ptr<Clipboard> createSelection(const QString& display = {});

signals:
    // Once per change of the clipboard that carries text, with the whole text
    // (embedded zero characters kept). Nothing for a change without text
    // (an image, an emptied clipboard), nor for content older than the watch.
    // Watching starts with the first connection to this signal.
    void textChanged(const QString& text);

protected:
    // Backend hook: begin watching; called once, on the first connection.
    virtual void StartWatching() {}

    void connectNotify(const QMetaMethod& signal) override;

private:
    bool m_watching = false;
};

} // namespace platform
