// The editor's static objects, in the order its start-up needs them: the
// keyboard layouts of the two term fields, the application object, then the
// user's first-start set-up, then the settings store (which may warn before
// any window exists).
#include "DictionaryApp.h"
#include "DictionarySrchView.h"
#include "RegistrySettings.h"
#include "UserSetup.h"

HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

CDictionaryApp theApp;
// A user's first start creates what an installation leaves to each user,
// before the store looks for it.
[[maybe_unused]] static const bool s_firstStart = UserSetup::runOnFirstStart();
CRegistrySettings theSettings;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
