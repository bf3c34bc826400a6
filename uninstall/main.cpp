// main.cpp -- start of Uninstall.exe
#include <windows.h>

#include "sysops/dll_search.h"
#include "uninstall/uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();  // first: the uninstaller's copy is this program too
    return RunUninstall(GetCommandLineA());
}
