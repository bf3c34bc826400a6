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
#include "sysops/run_lock.h"
#include "sysops/shown_text.h"
#include "sysops/shell_folder.h"

// A package that lacks what the install needs would install a part of the
// dictionary, or nothing, and report it done; the user is told before any
// page, and nothing is written. The ErrorRecord names the problem.
static void ReportDamagedSetup() {
    char message[ERROR_TEXT_SIZE + 100];
    FormatText(message, sizeof message,
               "This setup program is damaged (%s) and cannot install anything. Please download it again.",
               errorRecord.text);
    ShowMessageBox(mainWindow, message, "Install", MB_OK | MB_ICONSTOP);
    QuitProgram(2);
}

// The wizard of the setup that runs is brought to the front once the user has
// read why this one stops: its main window (class and caption "Install", as
// this program's own would be), or the window over it that it last
// activated (the chooser, the error page, a question). An uninstall that
// runs has no such window, and nothing is brought forward.
static void BringRunningSetupForward() {
    HWND running = FindWindowW(L"Install", L"Install");
    if (!running) return;
    HWND last = GetLastActivePopup(running);
    SetForegroundWindow(last ? last : running);
}

int WINAPI WinMain(HINSTANCE thisInstance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    RestrictDllSearch();  // first: everything after it may load a DLL
    // One setup or uninstall at a time: a second one would write into the
    // same folder, registry keys and install.log as the first. A lock that
    // cannot be made at all is no proof that nobody else runs, so it stops
    // the program too.
    int taken = 0;
    if (TakeRunLock(&taken) != STATUS_SUCCESS || !taken) {
        ShowMessageBox(nullptr, RUN_LOCK_BUSY_TEXT, "Install", MB_OK | MB_ICONSTOP);
        BringRunningSetupForward();
        return 2;
    }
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
