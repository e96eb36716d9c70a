/*
 * Holds both ends of the talk between a second start and the running spy, along with the option
 * list and the channel name they meet on. AskRunningSpy sends the option names as text, one at a
 * time, and CarryOut turns each into an action on the popup and returns a short reply. The request
 * and reply words must match on both sides: "on" and "off" are what the asking side looks for
 * before it prints the mode.
 */
#include "SpyInstance.h"

#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

#include "GlancioDlg.h"
#include "Resource.h"
#include "platform/InstanceChannel.h"
#include "platform/NotificationArea.h"

namespace glancio {

const CommandLineSyntax& CommandLineOptions()
{
    static const CommandLineSyntax syntax{
        "Glancio",
        "[OPTION]...",
        "Shows the Russian translation of every English word copied on the desktop,\n"
        "from your personal dictionary, in a small popup near the screen's corner.\n"
        "Its tray icon's menu switches add-word mode, opens the dictionary and ends it.\n"
        "\n"
        "One spy runs per user and display: started again, Glancio asks the running\n"
        "spy to show its popup, or to carry out the options given, and ends.",
        {
            {"show", "show the popup of the running spy (the default)"},
            {"add-word-mode", "switch add-word mode on or off, as the tray menu does"},
            {"shutdown", "end the running spy; it writes the dictionary first"},
        },
        0,
    };
    return syntax;
}

// Both starts must arrive at the same name from their environment. For example, DISPLAY ":0.0"
// loses its screen number and gives "glancio-:0"; with DISPLAY empty and WAYLAND_DISPLAY
// "wayland-0" the name is "glancio-wayland-wayland-0".
QString ChannelName()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral("wayland-") + qEnvironmentVariable("WAYLAND_DISPLAY");
    // ":0" and ":0.0" are the same display.
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    display.replace(screen, QStringLiteral("\\1"));
    // The percent sign is escaped first, or the one in a new "%2F" would be escaped again.
    // "/tmp/x:0" becomes "%2Ftmp%2Fx:0", a name without slashes.
    display.replace(QLatin1Char('%'), QStringLiteral("%25")).replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return QStringLiteral("glancio-") + display;
}

QByteArray CarryOut(CGlancioDlg& dlg, const QByteArray& request)
{
    if (request == "show") {
        dlg.OnIconLButtonDown();
        return "ok";
    }
    if (request == "add-word-mode") {
        // SendMessage returns after the command has been handled, so the next line reads the mode
        // after the switch; a posted message would still be waiting.
        dlg.SendMessage(WM_COMMAND, ID_ADD_WORD_MODE, 0);
        return dlg.IsAddWordMode() ? "on" : "off";
    }
    if (request == "shutdown") {
        // After the reply has gone: the program ends with the popup's run.
        dlg.PostMessage(WM_COMMAND, ID_SHUTDOWN, 0);
        return "ok";
    }
    return "unknown request";
}

int AskRunningSpy(platform::InstanceChannel& channel, std::vector<std::string> requests, bool* notRunning)
{
    *notRunning = false;
    if (requests.empty())
        requests.emplace_back("show");
    for (const std::string& request : requests) {
        const std::optional<QByteArray> reply = channel.ask(QByteArray::fromStdString(request));
        if (!reply) {
            // No reply has two meanings, and the lock tells them apart: if this process can now
            // hold it, the other spy has ended. Otherwise the spy is there but silent, which is an
            // error with exit status 1. Either way the remaining requests are not sent.
            if (channel.lock() == platform::InstanceChannel::Lock::Held) {
                *notRunning = true;
                return 0;
            }
            std::fprintf(stderr, "Glancio: the spy running on this display does not answer (%s).\n",
                         qPrintable(channel.errorString()));
            return 1;
        }
        if (request == "add-word-mode" && (*reply == "on" || *reply == "off"))
            std::printf("Add-word mode is %s.\n", reply->constData());
    }
    return 0;
}

void TellHowToReachWithoutTray(QObject* context)
{
    QTimer::singleShot(TrayHostGraceMs, context, [] {
        // The host is looked for when the timer fires, not when it is set, so a panel that came up
        // in between keeps the message away.
        if (platform::NotificationArea::instance().HostPresent())
            return;
        std::fprintf(stderr,
                     "Glancio: no tray is running on this desktop, so the spy has no icon. Reach it with "
                     "\"Glancio --show\", \"Glancio --add-word-mode\" and \"Glancio --shutdown\", or the "
                     "actions of its menu entry.\n");
    });
}

} // namespace glancio
