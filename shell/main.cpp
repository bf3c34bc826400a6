// main.cpp -- the entry of setup.exe: start-up, the install script, and the
// way out through the quit path
#include <windows.h>
#include <stdlib.h>

#include "package/package.h"
#include "shell/host.h"
#include "shell/script.h"
#include "sysops/dll_search.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/shell_folder.h"

// A package that lacks what the install needs would install a part of the
// dictionary, or nothing, and report it done; the user is told before any
// page, and nothing is written. The ErrorRecord names the problem.
static void ReportDamagedSetup() {
    char message[ERROR_TEXT_SIZE + 100];
    FormatText(message, sizeof message,
               "This setup program is damaged (%s) and cannot install anything. Please download it again.",
               errorRecord.text);
    MessageBoxA(mainWindow, message, "Install", MB_OK | MB_ICONSTOP);
    QuitProgram(2);
}

int WINAPI WinMain(HINSTANCE thisInstance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    RestrictDllSearch();  // first: everything after it may load a DLL
    (void)previousInstance;
    (void)commandLine;  // the program takes no options
    instance = thisInstance;
    if (RegisterInstallClass() != 0) QuitProgram(0);
    // A main window that cannot be made leaves nothing to show a failure in.
    if (OsCreateDialog(instance, "Install", nullptr, nullptr, &mainWindow) != STATUS_SUCCESS) QuitProgram(0);
    InitShellServices();
    // A package that cannot be found leaves the view empty, which the check
    // reports.
    (void)OpenPackage();
    if (CheckInstallPackage() != STATUS_SUCCESS) ReportDamagedSetup();
    ShowWindow(mainWindow, showCommand);
    InstallScript(__argc, __argv);
    QuitProgram(0);
    return 0;
}
