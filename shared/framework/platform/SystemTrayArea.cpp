/*
 * Keeps one entry per window and id, and gives it a real QSystemTrayIcon only once a host runs.
 * Add stores the data, then either shows the icon or starts a watch, which pairs a bus signal with
 * a poll; its first success makes the waiting icons and ends it. Modify writes to the stored entry
 * whether shown or not, so a waiting icon appears with its latest picture and tip. Presses travel
 * back through Deliver with the entry's window, id and callback message.
 */
#include "platform/SystemTrayArea_p.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/Backend_p.h"

namespace platform {

// Picture and tip are kept beside the tray icon because they must survive while there is none to
// hold them.
struct SystemTrayArea::Icon {
    std::unique_ptr<QSystemTrayIcon> tray; // null while it waits for a host
    UINT callbackMessage = 0;
    QIcon icon;
    QString tip;
};

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// A host that starts later is seen at once on the bus, an XEmbed tray within this.
constexpr int kHostPollMs = 1000;

bool sessionBusConfigured()
{
    // Without an address Qt's bus library would start a bus of its own.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The usual socket of a user session: with XDG_RUNTIME_DIR=/run/user/1000 this looks for
    // /run/user/1000/bus.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Qt reports presses: Trigger on the left button, Context on the right one.
bool toMouse(QSystemTrayIcon::ActivationReason reason, TrayMouse& event)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        event = TrayMouse::LButtonDown;
        return true;
    case QSystemTrayIcon::Context:
        event = TrayMouse::RButtonDown;
        return true;
    case QSystemTrayIcon::DoubleClick:
        event = TrayMouse::LButtonDblClk;
        return true;
    case QSystemTrayIcon::MiddleClick:
        event = TrayMouse::MButtonDown;
        return true;
    // Other reasons leave event unset, so the caller must not read it after false.
    default:
        return false;
    }
}
} // namespace

bool StatusNotifierHostPresent()
{
    // Has to come before sessionBus(), which already connects.
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the caller for up to one second; a timeout or an error reply counts as no host.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// Defaulted here, where Icon is complete, since the map's unique_ptr must be able to delete it.
SystemTrayArea::SystemTrayArea() = default;
SystemTrayArea::~SystemTrayArea() = default;

bool SystemTrayArea::HostPresent() const
{
    // Not QSystemTrayIcon::isSystemTrayAvailable: asked before the first
    // icon, it would fix Qt's choice of host for good.
    return StatusNotifierHostPresent() || backend::embeddedTrayPresent();
}

void SystemTrayArea::apply(Icon& icon, const NotifyIconData& data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        icon.tip = QString::fromStdString(data.szTip);
    // A waiting icon skips this; show() passes on the stored values later.
    if (icon.tray) {
        icon.tray->setIcon(icon.icon);
        icon.tray->setToolTip(icon.tip);
    }
}

void SystemTrayArea::show(const Key& key, Icon& icon)
{
    icon.tray = std::make_unique<QSystemTrayIcon>();
    icon.tray->setIcon(icon.icon);
    icon.tray->setToolTip(icon.tip);
    // The pointer stays good when the map takes over the unique_ptr, because the Icon itself does
    // not move. The handler reads callbackMessage through it at each press, so a later Modify
    // takes effect.
    Icon* raw = &icon;
    QObject::connect(raw->tray.get(), &QSystemTrayIcon::activated, raw->tray.get(),
        [raw, key](QSystemTrayIcon::ActivationReason reason) {
            TrayMouse event;
            if (toMouse(reason, event))
                Deliver(key.first, raw->callbackMessage, key.second, event);
        });
    // Shown even if the host went away meanwhile: Qt docks it when one comes.
    raw->tray->show();
}

void SystemTrayArea::showWaiting()
{
    for (auto& [key, icon] : m_icons)
        if (!icon->tray)
            show(key, *icon);
    // Ends the signal, the poll and any further queued call, as all hang on this object.
    m_hostWatch.reset();
}

void SystemTrayArea::watchForHost()
{
    if (m_hostWatch)
        return;
    // Parent and context of everything below. The check defers showWaiting() to the event loop
    // because that deletes the very timer or watcher whose signal is running.
    m_hostWatch = std::make_unique<QObject>();
    auto check = [this] {
        if (HostPresent())
            QTimer::singleShot(0, m_hostWatch.get(), [this] { showWaiting(); });
    };
    if (sessionBusConfigured()) {
        auto* watcher = new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                                QDBusServiceWatcher::WatchForRegistration, m_hostWatch.get());
        QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, m_hostWatch.get(), check);
    }
    // Also catches a watcher service that registers first and gets its host later: the signal's
    // check fails then, a later tick succeeds.
    auto* poll = new QTimer(m_hostWatch.get());
    QObject::connect(poll, &QTimer::timeout, m_hostWatch.get(), check);
    poll->start(kHostPollMs);
}

bool SystemTrayArea::Add(const NotifyIconData& data)
{
    // QSystemTrayIcon is a widget-side class: it needs a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const Key key{data.hWnd, data.uID};
    if (m_icons.count(key))
        return false;

    auto icon = std::make_unique<Icon>();
    apply(*icon, data);
    if (HostPresent())
        show(key, *icon);
    else
        watchForHost();
    // True is returned for a waiting icon too, so success does not mean it is visible.
    m_icons.emplace(key, std::move(icon));
    return true;
}

bool SystemTrayArea::Modify(const NotifyIconData& data)
{
    const auto it = m_icons.find(Key{data.hWnd, data.uID});
    if (it == m_icons.end())
        return false;
    apply(*it->second, data);
    return true;
}


bool SystemTrayArea::Delete(const NotifyIconData& data)
{
    const auto it = m_icons.find(Key{data.hWnd, data.uID});
    if (it == m_icons.end())
        return false;
    // The icon may be deleting itself from its own activation handler.
    if (QSystemTrayIcon* tray = it->second->tray.release()) {
        // Disconnected first, as the handler points into the entry erased below; release() above
        // keeps that erase from deleting the tray icon at once.
        tray->disconnect();
        tray->hide();
        tray->deleteLater();
    }
    m_icons.erase(it);
    return true;
}

} // namespace platform
