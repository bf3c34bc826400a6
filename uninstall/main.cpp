// main.cpp -- start of Uninstall.exe
#include <windows.h>

#include "uninstall/uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return RunUninstall(GetCommandLineA());
}
