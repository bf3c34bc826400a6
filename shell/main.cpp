// main.cpp -- the entry of setup.exe: start-up, the install script, and the
// quit path that every way out of the program takes
#include <windows.h>
#include <stdlib.h>

#include "package/package.h"
#include "shell/host.h"
#include "shell/script.h"
#include "sysops/dll_search.h"
#include "sysops/os.h"
#include "sysops/shell_folder.h"

// The queue is drained with `running` set, so RunModalLoop ends the process
// when it reaches the WM_QUIT posted here; the exit code is 0 on every path.
static void QuitProgram() {
    PostQuitMessage(0);
    running = true;
    RunModalLoop();
    exit(0);
}

int WINAPI WinMain(HINSTANCE thisInstance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    RestrictDllSearch();  // first: everything after it may load a DLL
    (void)previousInstance;
    (void)commandLine;  // the program takes no options
    instance = thisInstance;
    if (RegisterInstallClass() != 0) QuitProgram();
    // A main window that cannot be made leaves nothing to show a failure in.
    if (OsCreateDialog(instance, "Install", nullptr, nullptr, &mainWindow) != STATUS_SUCCESS) QuitProgram();
    InitShellServices();
    // A package that cannot be found is reported by the steps that need it.
    (void)OpenPackage();
    ShowWindow(mainWindow, showCommand);
    InstallScript(__argc, __argv);
    QuitProgram();
    return 0;
}
