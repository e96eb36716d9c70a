// Puts one icon into the tray through the platform layer and prints what
// happens: "added <result>", then "event <message> <id> <mouse event>" in
// hexadecimal for each mouse event that reaches the message sink.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <cstdio>

#include "platform/NotificationArea.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::NotificationArea::SetMessageSink([](std::uintptr_t, UINT message, UINT id, UINT event) {
        std::printf("event %x %x %x\n", message, id, event);
        std::fflush(stdout);
    });
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkBlue);
    QPainter(&pixmap).fillRect(6, 6, 10, 10, Qt::yellow);

    platform::NotifyIconData data;
    data.hWnd = 1;
    data.uID = 99;
    data.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    data.uCallbackMessage = 0xC0DE;
    data.hIcon = QIcon(pixmap);
    data.szTip = "Tray probe";
    const BOOL added = platform::Shell_NotifyIcon(platform::NIM_ADD, data);
    std::printf("added %d\n", added);
    std::fflush(stdout);
    return app.exec();
}
