// The spy's program file: its static objects, in the order they are built
// (and destroyed in reverse, so the settings store closes its keys last),
// and the entry point.
#include "GlancioApp.h"
#include "RegistrySettings.h"
#include "platform/KeyboardLayout.h"

#include <QtGlobal>

CRegistrySettings theSettings;
CGlancioApp theApp;
extern const HKL g_hklRussian = 0x04190419; // language 0x0419, layout 0x0419

int main(int argc, char** argv)
{
    // Wayland compositors do not let a background program watch the
    // clipboard; under XWayland the X11 clipboard can be watched.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return AfxWinMain(argc, argv);
}
