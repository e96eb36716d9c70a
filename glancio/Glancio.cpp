// The spy's program file: its static objects, in the order they are built
// (and destroyed in reverse, so the settings store closes its keys last),
// and the entry point.
#include "GlancioApp.h"
#include "KeyboardLayout.h"
#include "RegistrySettings.h"

CRegistrySettings theSettings;
CGlancioApp theApp;
extern const HKL g_hklRussian = 0x04190419; // language 0x0419, layout 0x0419

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
