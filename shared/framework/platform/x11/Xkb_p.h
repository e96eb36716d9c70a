#pragma once

// Keyboard layout groups and lock-key indicators through the XKB extension.
#include <memory>

#include "platform/KeyboardLayout.h"
#include "platform/LockKeys.h"
#include "platform/x11/Connection_p.h"

namespace platform::x11 {

class XkbKeyboardLayout : public KeyboardLayout {
public:
    // Null when the server has no XKB.
    static std::unique_ptr<XkbKeyboardLayout> create(std::shared_ptr<Connection> connection);

    // KeyboardLayout
    bool Activate(HKL hkl) override;
    int LockedGroup() const override;
    std::vector<QString> GroupLayouts() const override;

private:
    explicit XkbKeyboardLayout(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

    std::shared_ptr<Connection> m_connection;
};

class XkbLockKeys : public LockKeys {
public:
    static std::unique_ptr<XkbLockKeys> create(std::shared_ptr<Connection> connection);
    ~XkbLockKeys() override;

    // LockKeys
    bool CapsLock() const override { return m_caps; }
    bool NumLock() const override { return m_num; }

private:
    explicit XkbLockKeys(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}
    void onEvent(const xcb_generic_event_t& event);
    void setState(uint32_t state);

    std::shared_ptr<Connection> m_connection;
    int m_handler = 0;
    uint8_t m_xkbEvent = 0;
    int m_capsIndex = -1;
    int m_numIndex = -1;
    bool m_caps = false;
    bool m_num = false;
};

// Group layouts named by a keymap's symbols, e.g. "pc+us+ru:2+inet(evdev)"
// gives {"us", "ru"}. Exposed for tests.
std::vector<QString> ParseSymbolsLayouts(const QString& symbols);

} // namespace platform::x11
