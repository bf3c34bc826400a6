// entry_hooks.cpp -- the first step of each program's entry after the DLL
// search is restricted, replaced for the test by the linker (--wrap): the
// probe loads the planted name and ends the process with the answer
// (planted.h). Whatever the entry does before its first step has then run,
// and nothing after it. setup.exe's first step is RegisterInstallClass,
// Uninstall.exe's is RunUninstall.
#include <windows.h>

#include "tests/dll_search/planted.h"

extern "C" int __wrap__Z20RegisterInstallClassv() {
    ExitProcess(LoadPlantedLibrary());
}

extern "C" int __wrap__Z12RunUninstallPKc(const char*) {
    ExitProcess(LoadPlantedLibrary());
}
