// The editor's static objects, in the order its start-up needs them: the
// keyboard layouts of the two term fields, the application object, then the
// user's first-start set-up, then the settings store (which may warn before
// any window exists).
#include <malloc.h>

#include "DictionaryApp.h"
#include "DictionarySrchView.h"
#include "RegistrySettings.h"
#include "UserSetup.h"
#include "core/CommandLine.h"

HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

CDictionaryApp theApp;
// A user's first start creates what an installation leaves to each user,
// before the store looks for it.
[[maybe_unused]] static const bool s_firstStart = UserSetup::runOnFirstStart();
CRegistrySettings theSettings;

int main(int argc, char** argv)
{
    static const CommandLineSyntax syntax{
        "dictionary",
        "[OPTION]... [FILE]",
        "Edits your personal English-Russian dictionary: find terms as you type, add,\n"
        "change and delete them. Opens FILE, or else the dictionary chosen in its\n"
        "settings. When an editor already has that file open, its window is raised\n"
        "instead.",
        {},
        1,
    };
    const CommandLine line = ParseCommandLine(syntax, argc, argv, PROGRAM_VERSION);
    if (line.exitStatus)
        return *line.exitStatus;
    // The big buffers of a large list's fill go back to the system when freed:
    // glibc would otherwise raise the threshold after the first and keep the rest.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return AfxWinMain(argv[0], line.operands);
}
