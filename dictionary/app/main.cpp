// The editor's static objects, in the order its start-up needs them: the
// keyboard layouts of the two term fields, the application object, then the
// settings store (which may warn before any window exists).
#include "DictionaryApp.h"
#include "DictionarySrchView.h"
#include "RegistrySettings.h"

HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

CDictionaryApp theApp;
CRegistrySettings theSettings;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
