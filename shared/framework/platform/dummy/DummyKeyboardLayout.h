#pragma once

// Keyboard layout groups held in memory: the dummy backend, and a stand-in for tests.
#include <vector>

#include "platform/KeyboardLayout.h"

namespace platform {

class DummyKeyboardLayout : public KeyboardLayout {
public:
    explicit DummyKeyboardLayout(std::vector<QString> groups = {}) : m_groups(std::move(groups)) {}

    // KeyboardLayout
    bool Activate(HKL hkl) override;
    int LockedGroup() const override { return m_locked; }
    std::vector<QString> GroupLayouts() const override { return m_groups; }

    // Every identifier passed to Activate, in order.
    const std::vector<HKL>& Requests() const { return m_requests; }

private:
    std::vector<QString> m_groups;
    std::vector<HKL> m_requests;
    int m_locked = -1;
};

} // namespace platform
