// finish.cpp -- the end of an uninstallation that a running program cannot
// do itself: deleting its own file and then its emptied directory
#include "uninstall/finish.h"

#include <windows.h>
#include <string.h>

#include <initializer_list>

#include "product/product.h"
#include "sysops/ascii_case.h"
#include "sysops/checked_files.h"
#include "sysops/error_class.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/listing.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "sysops/protection.h"
#include "uninstall/confine.h"
#include "sysops/run_lock.h"
#include "uninstall/log_lines.h"
#include "uninstall/report.h"
#include "uninstall/restart_rule.h"
#include "uninstall/undo.h"
#include "uninstall/uninstall.h"

// The first argument that makes the uninstaller the finisher. Only the
// uninstaller itself passes it, to its copy.
const char FINISH_ARGUMENT[] = "/finish";

// The deletion of the program is tried again for a while: the system may
// hold the image file for a moment after its process has ended.
constexpr int DELETE_TRIES = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;

// The copy's directory: this prefix, eight hexadecimal digits and ".tmp".
const char FINISHER_DIRECTORY_PREFIX[] = "Uni";
constexpr UINT DIRECTORY_TRIES = 64;

// Pieces in which the copy is compared with the program.
constexpr DWORD COMPARE_STEP = 4096;

Status (*finisherStartHook)(const char* copy, const char* directory);

/* Where the copy's directory is made, into `base` (PATH_SIZE, with its
   trailing backslash): the Temp folder of the Windows directory, in which
   every account may make entries of its own but none may take away or
   rename another's (so none can put a link in place of the copy's
   directory once it is made, not even at the next start of Windows, when
   its removal is carried out by path); where that folder is missing, the
   temporary directory. The temporary directory of an administrator's
   elevated run is that account's own, which its programs without
   administrator rights may change as they like. */
static Status FindCopyBase(char* base) {
    UINT n = GetWindowsDirectoryA(base, PATH_SIZE);
    int32_t kind = PATH_NONE;
    if (n != 0 && n < PATH_SIZE && JoinPath(base, "Temp\\") == STATUS_SUCCESS) ProbePath(base, &kind);
    if (kind == PATH_DIRECTORY) return STATUS_SUCCESS;
    DWORD length = 0;
    return OsGetTempPath(PATH_SIZE, base, &length);
}

/* Makes a directory of this run's own in `base`, into `directory`
   (PATH_SIZE), with a DACL that admits the Administrators group and SYSTEM
   alone, passed on to everything in it: nobody else can put anything into
   it, change what is there or take it away. Only a directory that this call
   creates will do: one that is there already may have been prepared by
   somebody else, with DLLs or a program of theirs in it, so the next name
   is tried. */
static Status MakeOwnDirectory(const char* base, char* directory) {
    SECURITY_ATTRIBUTES* attributes = nullptr;
    Status s = AdminOnlyAttributes(PROTECTED_DIRECTORY, &attributes);
    if (s != STATUS_SUCCESS) return s;
    uint32_t start = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ (uint32_t)(uintptr_t)directory;
    for (UINT i = 0; i < DIRECTORY_TRIES; i++) {
        uint32_t unique = (start + i * 0x9E3779B9u) | 0x10000000u;  // always eight digits
        if (FormatText(directory, PATH_SIZE, "%s%s%X.tmp", base, FINISHER_DIRECTORY_PREFIX, unique) >=
            (size_t)PATH_SIZE - 1)
            return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "Create Directory", "%s", base);
        s = OsCreateDirectory(directory, attributes);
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

/* This program's own file, read whole at start-up through a handle that it
   keeps: that handle shares reading only, so while the uninstaller runs
   nobody can write the file, rename it or delete it, and the copy is made
   from these bytes, never from whatever the path names later. */
constexpr uint32_t PROGRAM_IMAGE_LIMIT = 1u << 20;
static char programImage[PROGRAM_IMAGE_LIMIT];
static uint32_t programImageSize;
static HANDLE programImageHandle;

static Status OpenProgramImage(const char* program) {
    return OsCreateFile(program, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr, &programImageHandle);
}

Status HoldProgramImage(const char* program) {
    ReleaseProgramImage();
    programImageSize = 0;
    Status s = OpenProgramImage(program);
    if (s != STATUS_SUCCESS) {
        programImageHandle = nullptr;
        return s;
    }
    DWORD high = 0;
    DWORD size = 0;
    s = OsGetFileSize(programImageHandle, &high, &size);
    if (s == STATUS_SUCCESS && (high != 0 || size > PROGRAM_IMAGE_LIMIT))
        s = RecordErrorText(0, "The program is larger than %u bytes: %s", PROGRAM_IMAGE_LIMIT, program);
    DWORD got = 0;
    if (s == STATUS_SUCCESS) s = ReadUpTo(programImageHandle, programImage, size, &got);
    if (s == STATUS_SUCCESS && got != size)
        s = RecordErrorText(0, "The program changed while it was read: %s", program);
    if (s != STATUS_SUCCESS) {
        ReleaseProgramImage();
        return s;
    }
    programImageSize = got;
    return STATUS_SUCCESS;
}

void ReleaseProgramImage() {
    if (programImageHandle) CloseHandle(programImageHandle);
    programImageHandle = nullptr;
}

// Holds the program's file again after a pause, without reading it: the
// bytes of the copy are those read at start-up. A file that is gone by now
// is no matter here.
void HoldProgramImageAgain(const char* program) {
    ErrorRecord kept = errorRecord;
    if (!programImageHandle && OpenProgramImage(program) != STATUS_SUCCESS) programImageHandle = nullptr;
    errorRecord = kept;
}

/* Whether the copy, read through `held` from its start, has exactly the
   bytes read from this program at start-up. Between the writing of the copy
   and the opening of `held`, another program could have changed or
   replaced it; from that opening on nobody can, so what is compared here is
   what will run. */
Status CheckCopiedProgram(HANDLE held, const char* copy) {
    char found[COMPARE_STEP];
    uint32_t offset = 0;
    for (;;) {
        DWORD foundCount = 0;
        Status s = ReadUpTo(held, found, COMPARE_STEP, &foundCount);
        if (s != STATUS_SUCCESS) return s;
        uint32_t expected = programImageSize - offset < COMPARE_STEP ? programImageSize - offset : COMPARE_STEP;
        if (foundCount != expected || memcmp(programImage + offset, found, foundCount) != 0)
            return RecordErrorText(0, "The copy %s is not this program: another program has changed it.", copy);
        if (foundCount == 0) return STATUS_SUCCESS;
        offset += foundCount;
    }
}

/* Starts the copy as
     "<copy>" /finish <process> <ready> <report> <levels> "<program>"
   with the application name given explicitly and a command line of our own
   quoting (paths cannot hold a double quote). The three numbers are
   inheritable handles of this process: <process> is this process, which the
   copy waits on, so it cannot mistake another process for this one;
   <ready> is an event the copy sets once it waits for the run lock, which
   this process holds until then; <report> is a mapping with the report so
   far, which the copy completes and shows. <levels> asks it to remove that
   many directories too: 1 the program's directory, 2 also the folder above
   it, and so on, each only when it is empty. The copy runs in the folder
   that holds its own directory, so that it does not hold the install
   directory as its current one. Returns once the copy has taken over the lock, or has ended without
   taking it (a failure). */
static Status StartCopy(const char* copy, const char* program, int levels, const char* base,
                        const UninstallReport* report, DWORD* copyId) {
    SECURITY_ATTRIBUTES inherited;
    memset(&inherited, 0, sizeof inherited);
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    HANDLE self = nullptr;
    HANDLE ready = nullptr;
    HANDLE mapping = nullptr;
    Status s = OsDuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE,
                                 TRUE, 0);
    if (s == STATUS_SUCCESS) s = OsCreateEvent(&inherited, TRUE, FALSE, nullptr, &ready);
    if (s == STATUS_SUCCESS) s = OsCreateFileMapping(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                                     sizeof *report, nullptr, &mapping);
    void* view = nullptr;
    if (s == STATUS_SUCCESS) s = OsMapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof *report, &view);
    if (s == STATUS_SUCCESS) {
        memcpy(view, report, sizeof *report);
        UnmapViewOfFile(view);
    }
    char commandLine[3 * PATH_SIZE + 96];  // two paths, the handles, the count and quotes always fit
    FormatText(commandLine, sizeof commandLine, "\"%s\" %s %u %u %u %d \"%s\"", copy, FINISH_ARGUMENT,
               (uint32_t)(uintptr_t)self, (uint32_t)(uintptr_t)ready, (uint32_t)(uintptr_t)mapping,
               levels > 0 ? levels : 0, program);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    if (s == STATUS_SUCCESS)
        s = OsCreateProcess(copy, commandLine, nullptr, nullptr, TRUE, 0, nullptr, base, &startup, &info);
    if (s == STATUS_SUCCESS) {
        CloseHandle(info.hThread);
        *copyId = info.dwProcessId;
        HANDLE awaited[2] = {ready, info.hProcess};
        DWORD result = 0;
        s = OsWaitForMultipleObjects(2, awaited, FALSE, INFINITE, &result);
        if (s == STATUS_SUCCESS && result != WAIT_OBJECT_0)
            s = RecordErrorText(0, "The copy %s ended before it could remove this program.", copy);
        CloseHandle(info.hProcess);
    }
    if (mapping) CloseHandle(mapping);
    if (ready) CloseHandle(ready);
    if (self) CloseHandle(self);
    return s;
}

/* Writes this program's bytes, as read at start-up, into a new directory of
   its own (FindCopyBase, MakeOwnDirectory), and starts the copy. The
   uninstaller runs with administrator rights, and other programs may make
   entries beside that directory: they must not get to change, replace or
   move the copy before it starts, nor to send its bytes elsewhere. So the
   directory admits administrators alone, is checked to be no link and held
   open without delete sharing from its creation on (it cannot be renamed);
   the copy is created new in it without following a link, checked to be
   that directory's own entry, and from its writing on held open for
   reading only, sharing reading only (nobody may open it for writing,
   rename it or delete it); then it is checked against the bytes read, and
   started. Holding it for writing would stop CreateProcess as well. A DLL
   dropped into the directory meanwhile is not loaded: the copy restricts
   its DLL search at entry like any start of this program. A copy that
   never ran is deleted again, and its directory, through the held
   directory. */
Status StartFinisher(const char* program, int levels, const UninstallReport* report, DWORD* copyId) {
    *copyId = 0;
    if (!programImageHandle || programImageSize == 0)
        return RecordErrorText(0, "The uninstaller did not keep its own file open: %s", program);
    char base[PATH_SIZE];
    Status s = FindCopyBase(base);
    if (s != STATUS_SUCCESS) return s;
    char directory[PATH_SIZE];
    s = MakeOwnDirectory(base, directory);
    if (s != STATUS_SUCCESS) return s;
    CheckedDirectory heldDirectory;
    s = HoldDirectory(directory, &heldDirectory);
    char copy[PATH_SIZE];
    CopyText(copy, sizeof copy, directory);
    if (s == STATUS_SUCCESS) s = JoinPath(copy, UNINSTALLER_NAME);
    // The copy and its directory are asked for at the next start before the
    // copy is written: killed at any moment from here on, this program or
    // the copy leaves nothing of theirs that Windows will not remove. The
    // directory is this run's own and admits administrators alone, so the
    // requests stay within it; once both are gone they ask for nothing.
    if (s == STATUS_SUCCESS) {
        (void)OsMoveFileEx(copy, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        (void)OsMoveFileEx(directory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    HANDLE written = nullptr;
    if (s == STATUS_SUCCESS) s = OpenInDirectory(&heldDirectory, copy, GENERIC_WRITE, 0, CREATE_NEW, &written);
    if (s == STATUS_SUCCESS) s = WriteAll(written, programImage, programImageSize);
    s = CloseFileKeepingStatus(written, s);
    HANDLE held = nullptr;
    if (s == STATUS_SUCCESS)
        s = OpenInDirectory(&heldDirectory, copy, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, &held);
    if (s == STATUS_SUCCESS) s = CheckCopiedProgram(held, copy);
    if (s == STATUS_SUCCESS && finisherStartHook) s = finisherStartHook(copy, directory);
    if (s == STATUS_SUCCESS) s = StartCopy(copy, program, levels, base, report, copyId);
    s = CloseFileKeepingStatus(held, s);
    // Their failure to go is not worth more than the failure already in
    // hand.
    if (s != STATUS_SUCCESS && heldDirectory.handle) {
        ErrorRecord kept = errorRecord;
        (void)DeleteInHeldDirectory(&heldDirectory, copy);
        (void)RemoveHeldDirectory(&heldDirectory, directory);
        errorRecord = kept;
    }
    ReleaseDirectory(&heldDirectory);
    // The program's own file is let go only now that the copy runs.
    ReleaseProgramImage();
    return s;
}

static Status DeleteProgram(const CheckedDirectory* directory, const char* program) {
    Status s = STATUS_SUCCESS;
    for (int i = 0; i < DELETE_TRIES; i++) {
        s = DeleteInHeldDirectory(directory, program);
        if (s == STATUS_SUCCESS || errorRecord.code == ERROR_FILE_NOT_FOUND) return STATUS_SUCCESS;
        if (errorRecord.code != ERROR_ACCESS_DENIED && errorRecord.code != ERROR_SHARING_VIOLATION) return s;
        Sleep(DELETE_PAUSE_MS);
    }
    return s;
}

/* This copy's own directory, into `ownDirectory` (PATH_SIZE, without its
   trailing backslash), and this program in it, into `program` (PATH_SIZE):
   only a directory of the copy's name right inside the folder that
   FindCopyBase gives is one that StartFinisher made. */
static bool FindOwnDirectory(char* ownDirectory, char* program) {
    char module[PATH_SIZE];
    char base[PATH_SIZE];
    char canonicalBase[PATH_SIZE];
    char directory[PATH_SIZE];
    DWORD length = 0;
    if (OsGetModuleFileName(nullptr, module, sizeof module, &length) != STATUS_SUCCESS) return false;
    if (FindCopyBase(base) != STATUS_SUCCESS) return false;
    if (CanonicalDirectory(base, canonicalBase) != STATUS_SUCCESS) return false;
    CopyText(directory, sizeof directory, module);
    *(char*)FileNamePart(directory) = '\0';
    size_t n = strlen(directory);
    if (n > 0 && directory[n - 1] == '\\') directory[n - 1] = '\0';
    if (!ResolveInDirectory(directory, canonicalBase, ownDirectory)) return false;
    char prefix[sizeof FINISHER_DIRECTORY_PREFIX];
    CopyText(prefix, sizeof prefix, FileNamePart(ownDirectory));  // cut to the prefix's length
    if (!SameTextIgnoringAsciiCase(prefix, FINISHER_DIRECTORY_PREFIX)) return false;
    CopyText(directory, sizeof directory, ownDirectory);
    if (!AppendTextWhole(directory, sizeof directory, "\\")) return false;
    return ResolveInDirectory(module, directory, program);
}

/* A running program cannot delete its own file: the copy asks the system to
   delete it and then its directory at the next start
   (MOVEFILE_DELAY_UNTIL_REBOOT, which needs the administrator rights the
   uninstaller runs with). Nobody but the administrators can change that
   directory or what is in it, nor take it away from its folder and put a
   link in its place. The system works through such requests in the order
   they were made, so the directory is empty by the time its turn comes.
   Anywhere else it is not a copy we made, and it is left alone. */
static void DeleteSelfLater() {
    char ownDirectory[PATH_SIZE];
    char program[PATH_SIZE];
    if (!FindOwnDirectory(ownDirectory, program)) return;
    if (OsMoveFileEx(program, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != STATUS_SUCCESS) return;
    OsMoveFileEx(ownDirectory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The copy's directory asked for once more, after what was left in it later.
static void DeleteOwnDirectoryLater() {
    char ownDirectory[PATH_SIZE];
    char program[PATH_SIZE];
    if (FindOwnDirectory(ownDirectory, program)) (void)OsMoveFileEx(ownDirectory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Whether an item of the install location that cannot go now may be left
// for Windows to remove at its next start: only where no account without
// administrator rights can change the folders on its path (RunFinisher
// sets it from OthersCanChangePath before it removes anything).
static bool installRestartAllowed;

/* Asks the system to remove the item when Windows next starts, and says so.
   Requests are carried out in the order they were made, so a directory
   asked for after the files in it is empty by its turn. Where others could
   put a link on its path meanwhile, nothing is asked for: the item is named
   as kept, for the user to delete. */
static void RemoveAtRestart(const char* item, const char* why) {
    char text[PATH_SIZE + 320];
    if (!installRestartAllowed) {
        FormatText(text, sizeof text,
                   "%s; delete it once it is free (accounts without administrator rights can change the folders "
                   "on its path, so it is not left for Windows to remove at its next start)",
                   why);
        ReportKept(item, text);
    } else if (OsMoveFileEx(item, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) == STATUS_SUCCESS) {
        FormatText(text, sizeof text, "%s; it will be removed when Windows restarts", why);
        ReportKept(item, text);
    } else {
        ReportFailure(item);
    }
}

// Why a folder stays that holds nothing but files this run deleted while
// another program holds them open, and the folders around it.
static const char HELD_DELETED_WHY[] = "what is left in it was deleted and goes once the program holding it closes it";

/* Whether the directory (without its trailing backslash) holds nothing but
   files that this run deleted while another program holds them open, and
   at least one. When `ask` is set, each is asked for at the next start. */
static bool HoldsOnlyDeletedWhileHeld(const char* directory, bool ask) {
    DirectoryEntry entry;
    int end = 0;
    int deleted = 0;
    bool other = false;
    Status s = NextDirectoryEntry(directory, &entry, "*", &end);
    while (s == STATUS_SUCCESS && !end) {
        if (IsDeletedWhileHeld(directory, entry.name)) {
            deleted++;
        } else {
            other = true;
        }
        s = NextDirectoryEntry(directory, &entry, "*", &end);
    }
    CloseDirectoryListing();
    if (s != STATUS_SUCCESS || other || deleted == 0) return false;
    for (int32_t i = 0; ask && i < uninstallReport.pendingCount && i < PENDING_FILES_MAX; i++) {
        const char* name = uninstallReport.pending[i].name;
        char file[PATH_SIZE];
        CopyText(file, sizeof file, directory);
        if (IsDeletedWhileHeld(directory, name) && AppendTextWhole(file, sizeof file, "\\") &&
            AppendTextWhole(file, sizeof file, name))
            (void)OsMoveFileEx(file, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return true;
}

/* Removes the directory (with its trailing backslash; the buffer is worked
   on) and then up to levels - 1 folders above it, innermost first, and
   reports each. The system removes each only when it is empty, and the walk
   stops at the first that stays, since every folder around it then holds
   it; the directory itself staying is named, a folder above it is shared
   with what else is in it and is no problem. A folder that another program
   holds (its current directory, say) is removed at the next start, with the
   folders above it that were to go (where RemoveAtRestart may ask for
   that). With `later` set everything is asked for at the next start: the
   program in it could not be deleted now. Each is opened without following
   a link and checked before it goes (the directory itself is the one
   `held` holds, which must still be the same directory), and removed
   through that handle; a link is named and ends the walk. Never a root,
   neither a drive's nor a share's: only what lies below a root that
   RootLength knows. */
static void RemoveDirectories(char* directory, int32_t levels, bool later, CheckedDirectory* held) {
    size_t root = RootLength(directory);
    bool deletedLeft = false;  // the directory stays for files deleted while held, and so does each folder above
    for (int32_t i = 0; i < levels; i++) {
        size_t n = strlen(directory);
        if (root == 0 || n <= root) return;
        directory[n - 1] = '\0';
        CheckedDirectory folder;
        memset(&folder, 0, sizeof folder);
        Status s = STATUS_SUCCESS;
        if (i == 0) {
            folder = *held;
            held->handle = nullptr;
        } else if (!later) {
            s = HoldDirectory(directory, &folder);
        }
        if (later) {
            ReleaseDirectory(&folder);
            if (i == 0) RemoveAtRestart(directory, "its uninstaller is in use");
            else if (deletedLeft) RemoveAtRestart(directory, HELD_DELETED_WHY);
            else if (installRestartAllowed) (void)OsMoveFileEx(directory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        } else if (s == STATUS_SUCCESS && RemoveHeldDirectory(&folder, directory) == STATUS_SUCCESS) {
            ReportRemoved(REPORT_FOLDER, directory, nullptr);
        } else if (ClassOfError(errorRecord.code) == CODE_LINK) {
            ReportFailure(directory);
            return;
        } else if (ClassOfError(errorRecord.code) == CODE_IN_USE) {
            RemoveAtRestart(directory, "it is in use by another program");
            later = true;
        } else if (i == 0 && HoldsOnlyDeletedWhileHeld(directory, installRestartAllowed)) {
            RemoveAtRestart(directory, HELD_DELETED_WHY);
            later = true;
            deletedLeft = true;
        } else {
            if (i == 0 && ClassOfError(errorRecord.code) != CODE_GONE) ReportKept(directory, "it is not empty");
            return;
        }
        char* last = strrchr(directory, '\\');
        if (!last) return;
        last[1] = '\0';
    }
}

static bool IsWholeNumber(const char* text, int32_t* value) {
    const char* end = ScanDecimal(text, value);
    return end && *end == '\0';
}

static bool NextNumber(const char** p, int32_t* value) {
    char text[32];
    int found = 0;
    if (!*p) return false;
    *p = NextArgument(*p, text, sizeof text, &found);
    return *p && found && IsWholeNumber(text, value);
}

// Takes the report that the uninstaller handed over; a mapping that cannot
// be read leaves the report empty, and the message then names only what the
// copy did.
static void TakeReport(HANDLE mapping) {
    void* view = nullptr;
    if (OsMapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof uninstallReport, &view) == STATUS_SUCCESS) {
        memcpy(&uninstallReport, view, sizeof uninstallReport);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

static void ShowFinalMessage(const char* program) {
    static char message[2 * REPORT_SIZE + 1024];
    char directory[PATH_SIZE];
    CopyText(directory, sizeof directory, program);
    *(char*)FileNamePart(directory) = '\0';
    size_t n = strlen(directory);
    if (n > 3) directory[n - 1] = '\0';
    ComposeFinalMessage(directory, message, sizeof message);
    UINT icon = uninstallReport.problemCount == 0 ? MB_ICONINFORMATION : MB_ICONWARNING;
    MessageBoxA(nullptr, message, "Uninstall", MB_OK | icon | MB_SETFOREGROUND);
}

// Whether the folder holds exactly the named entries (each once, none a
// link) and nothing else; with `deletedToo`, besides them, the files that
// this run deleted while another program holds them open. A folder that
// cannot be listed holds something.
static bool HoldsExactly(const char* folder, const char* const* names, int count, bool deletedToo) {
    DirectoryEntry entry;
    int end = 0;
    int matched = 0;
    bool other = false;
    Status s = NextDirectoryEntry(folder, &entry, "*", &end);
    while (s == STATUS_SUCCESS && !end) {
        bool known = !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT);  // a link is never the installation's
        bool named = false;
        for (int i = 0; i < count; i++) named = named || SameTextIgnoringAsciiCase(entry.name, names[i]);
        known = known && named;
        if (known) {
            matched++;
        } else if (!deletedToo || !IsDeletedWhileHeld(folder, entry.name)) {
            other = true;
        }
        s = NextDirectoryEntry(folder, &entry, "*", &end);
    }
    CloseDirectoryListing();
    return s == STATUS_SUCCESS && !other && matched == count;
}

// Whether the tree below `outer` (without its trailing backslash) is
// exactly the chain that `rest` names (a backslash, then the folders down to
// the program's directory, each followed by a backslash; "\" alone when
// outer is that directory), with Uninstall.exe and install.log at its end
// and the files this run deleted that another program still holds open.
static bool IsOnlyTheInstallation(const char* outer, const char* rest) {
    char folder[PATH_SIZE];
    CopyText(folder, sizeof folder, outer);
    const char* p = rest + 1;
    while (*p) {
        const char* next = strchr(p, '\\');
        if (!next) return false;
        char name[PATH_SIZE];
        CopyText(name, (size_t)(next - p) + 1 < sizeof name ? (size_t)(next - p) + 1 : sizeof name, p);
        const char* names[] = {name};
        if (!HoldsExactly(folder, names, 1, false)) return false;
        if (!AppendTextWhole(folder, sizeof folder, "\\") || !AppendTextWhole(folder, sizeof folder, name))
            return false;
        p = next + 1;
    }
    const char* files[] = {UNINSTALLER_NAME, INSTALL_LOG_NAME};
    return HoldsExactly(folder, files, 2, true);
}

/* The program, its log and the folders that go with them (`levels` of
   them, the program's directory first) leave the install location in one
   step, so that no moment shows a part of them, whenever this copy is
   killed: the outermost of the folders is renamed into this copy's own
   directory, and what it holds is deleted from there; what cannot go now
   (a file that another program holds) is asked for at the next start,
   within that directory, which nobody but the administrators can change.
   Only a tree that holds exactly the installation's chain with the program
   and its log is moved, checked before and after the rename (a tree that
   another program changed in between goes back); a copy's directory on
   another volume, or a folder that cannot be renamed now, leaves the work
   to the removal one by one. Returns whether the tree was taken. */
// Where the tree goes: `outer`, the outermost folder to remove (without its
// backslash); `rest`, the part of the program's directory below it; `gone`,
// its name in this copy's own directory. False when there is no such tree.
struct WholeTree {
    char directory[PATH_SIZE];  // the program's, with its backslash
    char outer[PATH_SIZE];
    const char* rest;
    char gone[PATH_SIZE];
};

static bool FindWholeTree(const char* program, int32_t levels, WholeTree* tree) {
    if (levels < 1) return false;
    CopyText(tree->directory, sizeof tree->directory, program);
    *(char*)FileNamePart(tree->directory) = '\0';
    if (!FolderAbove(tree->directory, levels - 1, tree->outer)) return false;
    // Never a root: not a drive's, not a share's.
    size_t root = RootLength(tree->directory);
    if (root == 0 || strlen(tree->outer) + 1 <= root) return false;
    tree->rest = tree->directory + strlen(tree->outer);
    DWORD length = 0;
    if (OsGetModuleFileName(nullptr, tree->gone, sizeof tree->gone, &length) != STATUS_SUCCESS) return false;
    *(char*)FileNamePart(tree->gone) = '\0';
    if (!AppendTextWhole(tree->gone, sizeof tree->gone, "gone")) return false;
    return strlen(tree->gone) + strlen(tree->rest) + sizeof INSTALL_LOG_NAME + sizeof UNINSTALLER_NAME <= PATH_SIZE - 1;
}

/* An item of the moved tree that could not go now: asked for at the next
   start, within this copy's own directory, and named where it was, with
   where it is now. Without `why`, it stays for files deleted in it while
   another program holds them open. */
static void LeaveMovedForRestart(const char* original, const char* moved, const char* why) {
    char text[2 * PATH_SIZE + 160];
    if (OsMoveFileEx(moved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) == STATUS_SUCCESS) {
        if (why) {
            FormatText(text, sizeof text, "%s; it was moved to %s and will be removed when Windows restarts", why,
                       moved);
        } else {
            // Said first, and without where it now lies, since the final
            // message cuts a long reason.
            FormatText(text, sizeof text, "it will be removed when Windows restarts (%s)", HELD_DELETED_WHY);
        }
        ReportKept(original, text);
    } else {
        ReportFailure(original);
    }
}

/* Asks for everything the moved tree can hold at the next start, before
   the rename: the program, its log and the files deleted while held, then
   the folders innermost first, then this copy's own directory. Ended at any
   moment after the rename, the copy leaves nothing in its directory that
   Windows will not remove; a request for what is gone by then, or was never
   moved, asks for nothing. Every path lies within that directory. */
static void AskForMovedTree(const WholeTree* tree) {
    char path[PATH_SIZE];
    CopyText(path, sizeof path, tree->gone);
    if (!AppendTextWhole(path, sizeof path, tree->rest)) return;
    const char* files[2 + PENDING_FILES_MAX] = {UNINSTALLER_NAME, INSTALL_LOG_NAME};
    int count = 2;
    for (int32_t i = 0; i < uninstallReport.pendingCount && i < PENDING_FILES_MAX; i++)
        files[count++] = uninstallReport.pending[i].name;
    for (int i = 0; i < count; i++) {
        char file[PATH_SIZE];
        CopyText(file, sizeof file, path);
        if (AppendTextWhole(file, sizeof file, files[i]))
            (void)OsMoveFileEx(file, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    size_t goneLength = strlen(tree->gone);
    for (;;) {
        size_t n = strlen(path);
        if (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
        if (n < goneLength) break;
        (void)OsMoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        *(char*)FileNamePart(path) = '\0';
    }
    DeleteOwnDirectoryLater();
}

static bool TakeAwayWhole(const char* program, int32_t levels) {
    static WholeTree tree;
    if (!FindWholeTree(program, levels, &tree)) return false;
    const char* directory = tree.directory;
    const char* outer = tree.outer;
    const char* rest = tree.rest;
    const char* gone = tree.gone;
    DWORD attributes = 0;
    if (OsGetFileAttributes(outer, &attributes) != STATUS_SUCCESS || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    if (!IsOnlyTheInstallation(outer, rest)) return false;

    AskForMovedTree(&tree);
    Status s = STATUS_SUCCESS;
    for (int i = 0; i < DELETE_TRIES; i++) {
        s = OsMoveFileEx(outer, gone, 0);
        if (s == STATUS_SUCCESS || ClassOfError(errorRecord.code) != CODE_IN_USE) break;
        Sleep(DELETE_PAUSE_MS);
    }
    if (s != STATUS_SUCCESS) return false;
    if (!IsOnlyTheInstallation(gone, rest)) {
        if (OsMoveFileEx(gone, outer, 0) == STATUS_SUCCESS) return false;
        ReportFailure(outer);
        return true;
    }
    // Removed from there through checked handles, as anywhere: the moved
    // tree was checked to hold no link, and each folder is held and
    // checked again before it goes. Each removal is checked: a file that
    // another program holds open may stay after it (its deletion waits for
    // that program), or refuse it.
    char path[PATH_SIZE];
    CopyText(path, sizeof path, gone);
    AppendTextWhole(path, sizeof path, rest);
    bool left = false;
    static CheckedDirectory moved;
    Status heldStatus = HoldDirectory(path, &moved);
    for (const char* name : {UNINSTALLER_NAME, INSTALL_LOG_NAME}) {
        char file[PATH_SIZE];
        char original[PATH_SIZE];
        CopyText(file, sizeof file, path);
        AppendTextWhole(file, sizeof file, name);
        CopyText(original, sizeof original, directory);
        AppendTextWhole(original, sizeof original, name);
        Status s = heldStatus == STATUS_SUCCESS ? DeleteInHeldDirectory(&moved, file) : heldStatus;
        int32_t kind = PATH_NONE;
        if (s == STATUS_SUCCESS) ProbePath(file, &kind);
        if (s == STATUS_SUCCESS && kind == PATH_NONE) {
            ReportRemoved(REPORT_FILE, original, nullptr);
        } else {
            LeaveMovedForRestart(original, file, "it is in use by another program");
            left = true;
        }
    }
    ReleaseDirectory(&moved);
    // The files that this run deleted while another program holds them open
    // moved with the tree; they go when that program closes them, and are
    // asked for at the next start too, within this copy's own directory, in
    // case Windows restarts first. The report named them as removed.
    bool deletedLeft = false;
    for (int32_t i = 0; i < uninstallReport.pendingCount && i < PENDING_FILES_MAX; i++) {
        const char* name = uninstallReport.pending[i].name;
        char file[PATH_SIZE];
        CopyText(file, sizeof file, path);
        if (!IsDeletedWhileHeld(path, name) || !AppendTextWhole(file, sizeof file, name)) continue;
        (void)OsMoveFileEx(file, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        deletedLeft = true;
    }
    // Then the folders, innermost first: the program's directory (level 0)
    // and those above it, as the report names them where they were. Once
    // one stays, every folder around it stays too.
    bool stays = left;
    for (int32_t level = 0;; level++) {
        size_t n = strlen(path);
        if (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
        if (n < strlen(gone)) break;
        char original[PATH_SIZE];
        if (!FolderAbove(directory, level, original)) CopyText(original, sizeof original, path);
        bool removed = false;
        if (!stays) {
            removed = HoldDirectory(path, &moved) == STATUS_SUCCESS &&
                      RemoveHeldDirectory(&moved, path) == STATUS_SUCCESS;
            ReleaseDirectory(&moved);
        }
        if (removed) {
            ReportRemoved(REPORT_FOLDER, original, nullptr);
        } else {
            const char* why = "it is in use by another program";
            if (left) why = "what it holds is in use by another program";
            else if (deletedLeft) why = nullptr;  // what is left is only what was deleted
            LeaveMovedForRestart(original, path, why);
            stays = true;
        }
        *(char*)FileNamePart(path) = '\0';
    }
    // The copy's own directory goes after what was left in it.
    if (stays) DeleteOwnDirectoryLater();
    return true;
}

// A file whose deletion has been asked for, as the uninstaller reports its
// own: one that another program holds open (sharing deletion) stays
// visible until that program closes it.
static void ReportRemovedFile(const char* path) {
    int32_t kind = PATH_NONE;
    ProbePath(path, &kind);
    ReportRemoved(REPORT_FILE, path,
                  kind == PATH_NONE ? nullptr : " (once the program that holds it open closes it)");
}

/* The finisher: "<process> <ready> <report> <levels> "<program>"" after
   FINISH_ARGUMENT. It takes over the run lock from the uninstaller (so that
   no setup can start in between), waits until the uninstaller has ended,
   deletes the program (only a file named Uninstall.exe), then install.log
   beside it, then, when asked, the directory and the folders above it that
   the uninstaller counted, each only when it is empty. The log goes only
   after the program: until then the two can finish the uninstallation
   together. What cannot go now is asked for at the next start where nobody
   but the administrators can change its path, and named for the user to
   delete elsewhere. Then it shows the final message, the uninstaller's
   report with what it did itself, and ends with the code that says whether
   everything is gone. A handle it cannot wait on means it cannot know that
   the program has ended, and it deletes nothing; nor does it without the
   lock, which another program that waited for it may have taken first (the
   wait ends after RUN_LOCK_HANDOVER_MS). */
int RunFinisher(const char* arguments) {
    char program[PATH_SIZE];
    int found = 0;
    int32_t processValue = 0;
    int32_t readyValue = 0;
    int32_t reportValue = 0;
    int32_t levels = 0;
    const char* p = arguments;
    bool valid = NextNumber(&p, &processValue) && processValue > 0 && NextNumber(&p, &readyValue) &&
                 readyValue > 0 && NextNumber(&p, &reportValue) && reportValue > 0 && NextNumber(&p, &levels);
    if (valid) p = NextArgument(p, program, sizeof program, &found);
    valid = valid && p && found && SameTextIgnoringAsciiCase(FileNamePart(program), UNINSTALLER_NAME);
    if (!valid) {
        DeleteSelfLater();
        return EXIT_INCOMPLETE;
    }
    HANDLE ready = (HANDLE)(uintptr_t)readyValue;
    TakeReport((HANDLE)(uintptr_t)reportValue);
    // The uninstaller goes on once `ready` is set, whatever the outcome.
    Status locked = WaitForRunLock(ready, RUN_LOCK_HANDOVER_MS);
    ErrorRecord lockFailure = errorRecord;
    CloseHandle(ready);
    DWORD result = 0;
    HANDLE process = (HANDLE)(uintptr_t)processValue;
    if (OsWaitForSingleObject(process, INFINITE, &result) != STATUS_SUCCESS || result != WAIT_OBJECT_0) {
        DeleteSelfLater();
        return EXIT_INCOMPLETE;
    }
    CloseHandle(process);
    // The copy itself goes at the next start, whatever happens from here.
    DeleteSelfLater();
    // Without the lock a setup could be writing into the same folder: the
    // program and its log stay, to finish the work with later.
    if (locked != STATUS_SUCCESS) {
        errorRecord = lockFailure;
        ReportFailure(program);
        ShowFinalMessage(program);
        return EXIT_INCOMPLETE;
    }

    // The directory is opened and checked again here: the uninstaller's
    // hold ended with it. A link in its place, or above it, is named and
    // nothing in it is touched.
    char log[PATH_SIZE];
    CopyText(log, sizeof log, program);
    *(char*)FileNamePart(log) = '\0';
    installRestartAllowed = !OthersCanChangePath(log);
    CheckedDirectory held;
    bool later = false;
    Status heldStatus = HoldDirectory(log, &held);
    bool taken = false;
    if (heldStatus == STATUS_SUCCESS && levels > 0) {
        // The rename needs the directory free of this copy's own hold; the
        // tree is checked again before and after it.
        ReleaseDirectory(&held);
        taken = TakeAwayWhole(program, levels);
        if (!taken) heldStatus = HoldDirectory(log, &held);
    }
    if (taken) {
        levels = 0;
    } else if (heldStatus != STATUS_SUCCESS) {
        ReportFailure(log);
        levels = 0;
    } else if (!AppendTextWhole(log, sizeof log, INSTALL_LOG_NAME)) {
        ReportFailure(program);
        levels = 0;
    } else if (DeleteProgram(&held, program) == STATUS_SUCCESS) {
        ReportRemovedFile(program);
        if (DeleteInHeldDirectory(&held, log) == STATUS_SUCCESS) {
            ReportRemovedFile(log);
        } else if (ClassOfError(errorRecord.code) == CODE_IN_USE) {
            RemoveAtRestart(log, "it is in use by another program");
            later = true;
        } else if (ClassOfError(errorRecord.code) != CODE_GONE) {
            ReportFailure(log);
        }
    } else if (ClassOfError(errorRecord.code) == CODE_IN_USE) {
        RemoveAtRestart(program, "it is in use by another program");
        RemoveAtRestart(log, "its uninstaller is in use");
        later = true;
    } else {
        ReportFailure(program);
        levels = 0;
    }
    if (levels > 0) {
        *(char*)FileNamePart(log) = '\0';  // the directory, with its backslash
        RemoveDirectories(log, levels, later, &held);
    }
    ReleaseDirectory(&held);
    // The lock is held until the message is closed: the run ends there for
    // the user, and a setup started before sees it still running.
    ShowFinalMessage(program);
    ReleaseRunLock();
    return uninstallReport.problemCount == 0 ? EXIT_REMOVED : EXIT_INCOMPLETE;
}
