#pragma once

// The notification area over QSystemTrayIcon: one tray icon per (window, id).
#include <map>
#include <memory>
#include <utility>

#include "platform/NotificationArea.h"

class QSystemTrayIcon;

namespace platform {

class SystemTrayArea : public NotificationArea {
public:
    SystemTrayArea();
    ~SystemTrayArea() override;

    // NotificationArea
    bool Add(const NotifyIconData& data) override;
    bool Modify(const NotifyIconData& data) override;
    bool Delete(const NotifyIconData& data) override;
    bool HostPresent() const override;

private:
    struct Icon;
    using Key = std::pair<std::uintptr_t, UINT>;

    static void apply(Icon& icon, const NotifyIconData& data);

    std::map<Key, std::unique_ptr<Icon>> m_icons;
};

} // namespace platform
