// The spy's program file: its static objects, in the order they are built
// (and destroyed in reverse, so the settings store closes its keys last),
// and the entry point.
#include "GlancioApp.h"
#include "RegistrySettings.h"
#include "SpyInstance.h"
#include "UserSetup.h"
#include "platform/InstanceChannel.h"
#include "platform/KeyboardLayout.h"
#include "window/WinThread.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>
#include <future>

#include <fontconfig/fontconfig.h>

// A user's first start creates what an installation leaves to each user,
// before the store looks for it.
[[maybe_unused]] static const bool s_firstStart = UserSetup::runOnFirstStart();
// The store's warnings wait for the application's dialogs, so --help and
// --version, which end before those exist, print only their own text.
[[maybe_unused]] static const bool s_boxesWait = (AfxInstallMessageBoxSink(), true);
CRegistrySettings theSettings;
CGlancioApp theApp;
extern const HKL g_hklRussian = 0x04190419; // language 0x0419, layout 0x0419

int main(int argc, char** argv)
{
    const CommandLine line = ParseCommandLine(glancio::CommandLineOptions(), argc, argv, PROGRAM_VERSION);
    if (line.exitStatus)
        return *line.exitStatus;

    // Wayland compositors do not let a background program watch the
    // clipboard; under XWayland the X11 clipboard can be watched.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    platform::InstanceChannel channel(glancio::ChannelName());
    switch (channel.lock()) {
    case platform::InstanceChannel::Lock::HeldElsewhere: {
        QCoreApplication asking(argc, argv);
        bool notRunning = false;
        const int status = glancio::AskRunningSpy(channel, line.options, &notRunning);
        if (!notRunning)
            return status;
        break; // the running spy ended meanwhile: this one takes its place
    }
    case platform::InstanceChannel::Lock::Unavailable:
        std::fprintf(stderr, "Glancio: %s; a second spy on this display is not prevented.\n",
                     qPrintable(channel.errorString()));
        break;
    case platform::InstanceChannel::Lock::Held:
        break;
    }
    if (line.has("shutdown")) {
        std::fprintf(stderr, "Glancio: no spy runs on this display.\n");
        return 1;
    }
    if (channel.lock() == platform::InstanceChannel::Lock::Held)
        theApp.m_pChannel = &channel;
    theApp.m_startRequests = line.options;
    // The dictionary is read while the window system starts.
    theApp.StartLoadingTerms();
    // fontconfig reads its configuration and font caches meanwhile too, so
    // that Qt's font database, made for the popup, finds them read.
    const auto fontConfiguration = std::async(std::launch::async, FcInit);
    return AfxWinMain(argv[0], {});
}
