#include "platform/SystemTrayArea_p.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace platform {

struct SystemTrayArea::Icon {
    std::unique_ptr<QSystemTrayIcon> tray;
    UINT callbackMessage = 0;
};

namespace {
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
    default:
        return false;
    }
}
} // namespace

SystemTrayArea::SystemTrayArea() = default;
SystemTrayArea::~SystemTrayArea() = default;

void SystemTrayArea::apply(Icon& icon, const NotifyIconData& data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon.tray->setIcon(data.hIcon);
    if (data.uFlags & NIF_TIP)
        icon.tray->setToolTip(QString::fromStdString(data.szTip));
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
    icon->tray = std::make_unique<QSystemTrayIcon>();
    apply(*icon, data);
    Icon* raw = icon.get();
    QObject::connect(raw->tray.get(), &QSystemTrayIcon::activated, raw->tray.get(),
        [raw, key](QSystemTrayIcon::ActivationReason reason) {
            TrayMouse event;
            if (toMouse(reason, event))
                Deliver(key.first, raw->callbackMessage, key.second, event);
        });
    // Shown even while no tray host runs: the icon docks when one appears.
    raw->tray->show();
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

bool SystemTrayArea::HostPresent() const
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTrayArea::Delete(const NotifyIconData& data)
{
    const auto it = m_icons.find(Key{data.hWnd, data.uID});
    if (it == m_icons.end())
        return false;
    // The icon may be deleting itself from its own activation handler.
    QSystemTrayIcon* tray = it->second->tray.release();
    tray->disconnect();
    tray->hide();
    tray->deleteLater();
    m_icons.erase(it);
    return true;
}

} // namespace platform
