#pragma once

// The frame the window manager puts around an ordinary window, as it tells
// it: the height of a caption is the top of that frame.
//
//   const int caption = platform::WindowFrame::instance().CaptionHeight().value_or(19);
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// One process-wide instance, replaceable by tests. Made, it asks the window
// manager at once; the answer comes a moment later.
class WindowFrame : public QObject {
    Q_OBJECT
public:
    ~WindowFrame() override;

    // Pixels; nullopt until the window manager answered, or when there is
    // none or it does not tell.
    virtual std::optional<int> CaptionHeight() const = 0;

    static WindowFrame& instance();
    // Test hook: instance() returns frame (not owned) until set back to nullptr.
    static void setInstance(WindowFrame* frame);
    static std::unique_ptr<WindowFrame> create(const QString& display = {});

signals:
    void changed();
};

} // namespace platform
