#pragma once

// Caps Lock and Num Lock as the keyboard's indicators show them.
//
//   platform::LockKeys::instance().CapsLock()
//   connect(&platform::LockKeys::instance(), &platform::LockKeys::changed, ...)
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// One process-wide instance, replaceable by tests. Reading is cheap (the
// state is kept current from the server's indicator events).
class LockKeys : public QObject {
    Q_OBJECT
public:
    ~LockKeys() override;

    virtual bool CapsLock() const = 0;
    virtual bool NumLock() const = 0;

    static LockKeys& instance();
    // Test hook: instance() returns keys (not owned) until set back to nullptr.
    static void setInstance(LockKeys* keys);
    // A backend on the named X display ("" = the application's); both off
    // without a display.
    static std::unique_ptr<LockKeys> create(const QString& display = {});

signals:
    // Either indicator changed.
    void changed();
};

} // namespace platform
