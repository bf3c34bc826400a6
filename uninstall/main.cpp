// main.cpp -- start of Uninstall.exe, which is two programs: the
// uninstaller, and its copy that finishes the run (started with
// FINISH_ARGUMENT)
#include <windows.h>

#include "sysops/dll_search.h"
#include "uninstall/finisher.h"
#include "uninstall/hand_over.h"
#include "uninstall/uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();  // first: the uninstaller's copy is this program too
    const char* commandLine = GetCommandLineA();
    const char* finisher = FinisherArgumentsOf(commandLine);
    if (finisher) return RunFinisher(finisher);
    return RunUninstall(commandLine);
}
