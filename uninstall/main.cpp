// main.cpp -- start of Uninstall.exe, which is two programs: the
// uninstaller, and its copy that finishes the run (started with
// FINISH_ARGUMENT)
#include <windows.h>

#include "sysops/dll_search.h"
#include "sysops/os_removal.h"
#include "uninstall/finisher.h"
#include "uninstall/hand_over.h"
#include "uninstall/uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();  // first: the uninstaller's copy is this program too
    // Room for the longest line the uninstaller starts its copy with
    // (COMMAND_LINE_UNITS), 3 bytes a unit. A line that does not fit, or
    // is no text, is read as no arguments at all: the uninstaller then
    // says it was started without its log.
    static char commandLine[3 * COMMAND_LINE_UNITS];
    if (OsGetCommandLine(commandLine, sizeof commandLine) != STATUS_SUCCESS) commandLine[0] = '\0';
    const char* finisher = FinisherArgumentsOf(commandLine);
    if (finisher) return RunFinisher(finisher);
    return RunUninstall(commandLine);
}
