#pragma once

// The notification area over QSystemTrayIcon: one tray icon per (window, id).
//
// Qt decides once per process, when the first tray icon is made, whether its
// icons go to a StatusNotifierItem host on the session bus (KDE Plasma,
// waybar, GNOME's AppIndicator extension) or to an XEmbed tray. So while no
// host of either kind runs, icons wait unmade, and are made as soon as one
// appears: a panel that starts after the program still gets the icon, also
// when it is a StatusNotifierItem host.
#include <QObject>
#include <map>
#include <memory>
#include <utility>

#include "platform/NotificationArea.h"

class QSystemTrayIcon;
class QTimer;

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
    void show(const Key& key, Icon& icon);
    // Makes the icons that wait, once a host runs.
    void showWaiting();
    void watchForHost();

    std::map<Key, std::unique_ptr<Icon>> m_icons;
    std::unique_ptr<QObject> m_hostWatch; // while icons wait for a host
};

// A StatusNotifierItem watcher with a host registered runs on the session bus.
bool StatusNotifierHostPresent();

} // namespace platform
