// finish.cpp -- the end of an uninstallation that a running program cannot
// do itself: deleting its own file and then its emptied directory
#include "uninstall/finish.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "sysops/ascii_case.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os.h"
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

// The copy's directory is named as GetTempFileName names its files: this
// prefix, four hexadecimal digits and ".tmp".
const char FINISHER_DIRECTORY_PREFIX[] = "Uni";
constexpr UINT DIRECTORY_TRIES = 64;

// Pieces in which the copy is compared with the program.
constexpr DWORD COMPARE_STEP = 4096;

Status (*finisherStartHook)(const char* copy, const char* directory);

/* Makes a directory of this run's own in the temporary directory, into
   `directory` (PATH_SIZE). Only a directory that this call creates will do:
   one that is there already may have been prepared by somebody else, with
   DLLs or a program of theirs in it, so the next name is tried. */
static Status MakeOwnDirectory(const char* temp, char* directory) {
    UINT start = (GetTickCount() ^ GetCurrentProcessId()) & 0xFFFF;
    Status s = STATUS_SUCCESS;
    for (UINT i = 0; i < DIRECTORY_TRIES; i++) {
        UINT unique = (start + i) & 0xFFFF;
        if (unique == 0) unique = 1;  // 0 would make GetTempFileName create a file of that name
        UINT used = 0;
        s = OsGetTempFileName(temp, FINISHER_DIRECTORY_PREFIX, unique, directory, &used);
        if (s != STATUS_SUCCESS) return s;
        s = OsCreateDirectory(directory, nullptr);
        if (s == STATUS_SUCCESS || errorRecord.code != ERROR_ALREADY_EXISTS) return s;
    }
    return s;
}

// Reads `count` bytes, or fewer where the file ends.
static Status ReadUpTo(HANDLE file, char* buffer, DWORD count, DWORD* got) {
    *got = 0;
    while (*got < count) {
        DWORD read = 0;
        Status s = OsReadFile(file, buffer + *got, count - *got, &read, nullptr);
        if (s != STATUS_SUCCESS) return s;
        if (read == 0) break;
        *got += read;
    }
    return STATUS_SUCCESS;
}

/* Whether the copy, read through `held` from its start, has exactly the
   program's bytes. Between the writing of the copy and the opening of
   `held`, another program could have changed or replaced it; from that
   opening on nobody can, so what is compared here is what will run. */
Status CheckCopiedProgram(const char* program, HANDLE held, const char* copy) {
    HANDLE original = nullptr;
    Status s = OpenFileByMode(program, 'r', &original);
    if (s != STATUS_SUCCESS) return s;
    char expected[COMPARE_STEP];
    char found[COMPARE_STEP];
    DWORD expectedCount = COMPARE_STEP;
    while (s == STATUS_SUCCESS && expectedCount == COMPARE_STEP) {
        DWORD foundCount = 0;
        s = ReadUpTo(original, expected, COMPARE_STEP, &expectedCount);
        if (s == STATUS_SUCCESS) s = ReadUpTo(held, found, COMPARE_STEP, &foundCount);
        if (s == STATUS_SUCCESS && (foundCount != expectedCount || memcmp(expected, found, foundCount) != 0))
            s = RecordErrorText(0, "The copy %s is not this program: another program has changed it.", copy);
    }
    return CloseFileKeepingStatus(original, s);
}

/* Starts the copy as
     "<copy>" /finish <handle> <levels> "<program>"
   with the application name given explicitly and a command line of our own
   quoting (paths cannot hold a double quote). <handle> is an inheritable
   handle of this process, which the copy waits on, so it cannot mistake
   another process for this one; <levels> asks it to remove that many
   directories too: 1 the program's directory, 2 also the folder above it,
   and so on, each only when it is empty. The copy runs in the temporary
   directory, so that it does not hold the install directory as its current
   one. */
static Status StartCopy(const char* copy, const char* program, int levels, const char* temp) {
    HANDLE self = nullptr;
    Status s = OsDuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE,
                                 TRUE, 0);
    if (s != STATUS_SUCCESS) return s;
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
    return s;
}

/* Copies this program into a new directory of its own in the temporary
   directory and starts the copy. The uninstaller runs with administrator
   rights, and the temporary directory belongs to the user, whose other
   programs may write there: they must not get to change, replace or move
   the copy before it starts. So from the moment it is written the copy is
   held open for reading only, sharing reading only (nobody may open it for
   writing, rename it or delete it), and its directory is held open without
   delete sharing, so that it cannot be renamed either; then the copy is
   checked against this program, and started. Holding it for writing would stop CreateProcess as well. A DLL
   dropped into the directory meanwhile is not loaded: the copy restricts
   its DLL search at entry like any start of this program. */
Status StartFinisher(const char* program, int levels) {
    char temp[PATH_SIZE];
    DWORD length = 0;
    Status s = OsGetTempPath(sizeof temp, temp, &length);
    if (s != STATUS_SUCCESS) return s;
    char directory[PATH_SIZE];
    s = MakeOwnDirectory(temp, directory);
    if (s != STATUS_SUCCESS) return s;
    HANDLE heldDirectory = nullptr;
    s = OsCreateFile(directory, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr, &heldDirectory);
    if (s != STATUS_SUCCESS) heldDirectory = nullptr;
    char copy[PATH_SIZE];
    CopyText(copy, sizeof copy, directory);
    if (s == STATUS_SUCCESS) s = JoinPath(copy, UNINSTALLER_NAME);
    if (s == STATUS_SUCCESS) s = OsCopyFile(program, copy, TRUE);
    HANDLE held = nullptr;
    if (s == STATUS_SUCCESS) s = OpenFileByMode(copy, 'r', &held);
    if (s == STATUS_SUCCESS) s = CheckCopiedProgram(program, held, copy);
    if (s == STATUS_SUCCESS && finisherStartHook) s = finisherStartHook(copy, directory);
    if (s == STATUS_SUCCESS) s = StartCopy(copy, program, levels, temp);
    s = CloseFileKeepingStatus(held, s);
    s = CloseFileKeepingStatus(heldDirectory, s);
    // A copy that never ran is ours to delete, with its directory; their
    // failure to go is not worth more than the failure already in hand.
    if (s != STATUS_SUCCESS) {
        DeleteFileA(copy);
        RemoveDirectoryA(directory);
    }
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

/* The copy lies in a directory of its own in the temporary directory; it
   asks the system to delete it and then that directory at the next start
   (MOVEFILE_DELAY_UNTIL_REBOOT, which needs the administrator rights the
   uninstaller runs with). The system works through such requests in the
   order they were made, so the directory is empty by the time its turn
   comes. Anywhere else it is not a copy we made, and it is left alone. */
static void DeleteSelfLater() {
    char module[PATH_SIZE];
    char temp[PATH_SIZE];
    char canonicalTemp[PATH_SIZE];
    char directory[PATH_SIZE];
    char ownDirectory[PATH_SIZE];
    char resolved[PATH_SIZE];
    DWORD length = 0;
    if (OsGetModuleFileName(nullptr, module, sizeof module, &length) != STATUS_SUCCESS) return;
    if (OsGetTempPath(sizeof temp, temp, &length) != STATUS_SUCCESS) return;
    if (CanonicalDirectory(temp, canonicalTemp) != STATUS_SUCCESS) return;
    CopyText(directory, sizeof directory, module);
    *(char*)FileNamePart(directory) = '\0';
    size_t n = strlen(directory);
    if (n > 0 && directory[n - 1] == '\\') directory[n - 1] = '\0';
    if (!ResolveInDirectory(directory, canonicalTemp, ownDirectory)) return;
    char prefix[sizeof FINISHER_DIRECTORY_PREFIX];
    CopyText(prefix, sizeof prefix, FileNamePart(ownDirectory));  // cut to the prefix's length
    if (!SameTextIgnoringAsciiCase(prefix, FINISHER_DIRECTORY_PREFIX)) return;
    CopyText(directory, sizeof directory, ownDirectory);
    if (!AppendTextWhole(directory, sizeof directory, "\\")) return;
    if (!ResolveInDirectory(module, directory, resolved)) return;
    if (OsMoveFileEx(resolved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != STATUS_SUCCESS) return;
    OsMoveFileEx(ownDirectory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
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
