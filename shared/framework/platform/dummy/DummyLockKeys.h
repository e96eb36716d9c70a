#pragma once

// Lock keys held in memory: the dummy backend, and a stand-in for tests.
#include "platform/LockKeys.h"

namespace platform {

class DummyLockKeys : public LockKeys {
    Q_OBJECT
public:
    // LockKeys
    bool CapsLock() const override { return m_caps; }
    bool NumLock() const override { return m_num; }

    // Emit changed() when the value differs.
    void SetCapsLock(bool on);

private:
    bool m_caps = false;
    bool m_num = false;
};

} // namespace platform
