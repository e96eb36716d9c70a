// Holds an instance channel's name for the channel tests: prints "ready" once
// it listens, answers "got:<request>", and on "stall" stops answering anyone.
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "platform/InstanceChannel.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    platform::InstanceChannel channel(QString::fromLocal8Bit(argv[1]));
    if (channel.lock() != platform::InstanceChannel::Lock::Held
        || !channel.listen([](const QByteArray& request) {
               if (request == "stall")
                   for (;;)
                       ::pause();
               return "got:" + request;
           })) {
        std::fprintf(stderr, "cannot hold: %s\n", qPrintable(channel.errorString()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
