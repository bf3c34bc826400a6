// finish.cpp -- the end of an uninstallation that a running program cannot
// do itself: deleting its own file and then its emptied directory
#include "uninstall/finish.h"

#include <windows.h>
#include <string.h>

#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os_removal.h"
#include "uninstall/confine.h"
#include "uninstall/log_lines.h"

// The first argument that makes the uninstaller the finisher. Only the
// uninstaller itself passes it, to its copy.
const char FINISH_ARGUMENT[] = "/finish";

// The deletion of the program is tried again for a while: the system may
// hold the image file for a moment after its process has ended.
constexpr int DELETE_TRIES = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;

/* Copies this program into the temporary directory and starts the copy as
     "<copy>" /finish <handle> <levels> "<program>"
   with the application name given explicitly and a command line of our own
   quoting (paths cannot hold a double quote). <handle> is an inheritable
   handle of this process, which the copy waits on, so it cannot mistake
   another process for this one; <levels> asks it to remove that many
   directories too: 1 the program's directory, 2 also the folder above it,
   and so on, each only when it is empty. The copy runs in the temporary
   directory, so that it does not hold the install directory as its current
   one. */
Status StartFinisher(const char* program, int levels) {
    char temp[PATH_SIZE];
    DWORD length = 0;
    Status s = OsGetTempPath(sizeof temp, temp, &length);
    if (s != STATUS_SUCCESS) return s;
    char copy[PATH_SIZE];
    UINT unique = 0;
    s = OsGetTempFileName(temp, "Uni", 0, copy, &unique);
    if (s != STATUS_SUCCESS) return s;
    s = OsCopyFile(program, copy, FALSE);
    HANDLE self = nullptr;
    if (s == STATUS_SUCCESS)
        s = OsDuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE,
                              0);
    if (s == STATUS_SUCCESS) {
        char commandLine[3 * PATH_SIZE + 64];  // two paths, the handle, the count and quotes always fit
        FormatText(commandLine, sizeof commandLine, "\"%s\" %s %u %d \"%s\"", copy, FINISH_ARGUMENT,
                   (uint32_t)(uintptr_t)self, levels > 0 ? levels : 0, program);
        STARTUPINFOA startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info;
        memset(&info, 0, sizeof info);
        s = OsCreateProcess(copy, commandLine, nullptr, nullptr, TRUE, 0, nullptr, temp, &startup, &info);
        if (s == STATUS_SUCCESS) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
        CloseHandle(self);
    }
    // A copy that never ran is ours to delete; its failure to go is not worth
    // more than the failure already in hand.
    if (s != STATUS_SUCCESS) DeleteFileA(copy);
    return s;
}

static Status DeleteProgram(const char* program) {
    Status s = STATUS_SUCCESS;
    for (int i = 0; i < DELETE_TRIES; i++) {
        s = OsDeleteFile(program);
        if (s == STATUS_SUCCESS || errorRecord.code == ERROR_FILE_NOT_FOUND) return STATUS_SUCCESS;
        if (errorRecord.code != ERROR_ACCESS_DENIED && errorRecord.code != ERROR_SHARING_VIOLATION) return s;
        Sleep(DELETE_PAUSE_MS);
    }
    return s;
}

// The copy lies in the temporary directory; it asks the system to delete it
// at the next start (MOVEFILE_DELAY_UNTIL_REBOOT, which needs the
// administrator rights the uninstaller runs with). Anywhere else it is not a
// copy we made, and it is left alone.
static void DeleteSelfLater() {
    char module[PATH_SIZE];
    char temp[PATH_SIZE];
    char canonicalTemp[PATH_SIZE];
    char resolved[PATH_SIZE];
    DWORD length = 0;
    if (OsGetModuleFileName(nullptr, module, sizeof module, &length) != STATUS_SUCCESS) return;
    if (OsGetTempPath(sizeof temp, temp, &length) != STATUS_SUCCESS) return;
    if (CanonicalDirectory(temp, canonicalTemp) != STATUS_SUCCESS) return;
    if (!ResolveInDirectory(module, canonicalTemp, resolved)) return;
    OsMoveFileEx(resolved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

/* Removes the directory (with its trailing backslash; the buffer is worked
   on) and then up to levels - 1 folders above it, innermost first. The system
   removes each only when it is empty, and the walk stops at the first that
   stays, since every folder around it then holds it. Never a root: the
   program's directory not when it is a drive's (as ever), a folder above it
   only below a root that RootLength knows. */
static void RemoveDirectories(char* directory, int32_t levels) {
    size_t root = RootLength(directory);
    for (int32_t i = 0; i < levels; i++) {
        size_t n = strlen(directory);
        if (n <= 3 || (i > 0 && (root == 0 || n <= root))) return;
        directory[n - 1] = '\0';
        if (OsRemoveDirectory(directory) != STATUS_SUCCESS) return;
        char* last = strrchr(directory, '\\');
        if (!last) return;
        last[1] = '\0';
    }
}

static bool IsWholeNumber(const char* text, int32_t* value) {
    const char* end = ScanDecimal(text, value);
    return end && *end == '\0';
}

/* The finisher: "<handle> <levels> "<program>"" after FINISH_ARGUMENT. It
   waits until the process behind the handle has ended, deletes the program
   (only a file named Uninstall.exe) and, when asked, its directory and the
   folders above it that the uninstaller counted, each of which the system
   removes only when it is empty. It has no window: the uninstaller has
   already told the user. A handle it cannot wait on means it cannot know
   that the program has ended, and it deletes nothing. */
int RunFinisher(const char* arguments) {
    char text[PATH_SIZE];
    char program[PATH_SIZE];
    int found = 0;
    int32_t handleValue = 0;
    int32_t levels = 0;
    const char* p = NextArgument(arguments, text, sizeof text, &found);
    bool valid = p && found && IsWholeNumber(text, &handleValue) && handleValue > 0;
    if (valid) p = NextArgument(p, text, sizeof text, &found);
    valid = valid && p && found && IsWholeNumber(text, &levels);
    if (valid) p = NextArgument(p, program, sizeof program, &found);
    valid = valid && p && found && SameTextIgnoringAsciiCase(FileNamePart(program), UNINSTALLER_NAME);
    if (valid) {
        DWORD result = 0;
        HANDLE process = (HANDLE)(uintptr_t)handleValue;
        if (OsWaitForSingleObject(process, INFINITE, &result) == STATUS_SUCCESS && result == WAIT_OBJECT_0) {
            CloseHandle(process);
            if (DeleteProgram(program) == STATUS_SUCCESS && levels > 0) {
                *(char*)FileNamePart(program) = '\0';  // the directory, with its backslash
                RemoveDirectories(program, levels);
            }
        }
    }
    DeleteSelfLater();
    return 0;
}
