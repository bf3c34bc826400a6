// hand_over.cpp -- the uninstaller's hand-over to the copy that finishes the
// run: the copy's own directory, the copy written from the program's bytes
// and started, and its arguments, written and read side by side
#include "uninstall/hand_over.h"

#include <string.h>

#include "product/product.h"
#include "sysops/checked_files.h"
#include "sysops/format.h"
#include "sysops/name_case.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "sysops/protection.h"
#include "uninstall/confine.h"
#include "uninstall/log_lines.h"
#include "uninstall/program_image.h"

const char FINISH_ARGUMENT[] = "/finish";

// The copy's directory: this prefix, eight hexadecimal digits and ".tmp".
const char FINISHER_DIRECTORY_PREFIX[] = "Uni";
constexpr UINT DIRECTORY_TRIES = 64;

Status (*finisherStartHook)(const char* copy, const char* directory);

/* The command line, with a quoting of our own (paths cannot hold a double
   quote), and its reading back: the copy accepts what is written here,
   with each handle above 0 and a program named Uninstall.exe. Levels below
   1 are written as 0. */
void FormatFinisherCommandLine(const char* copy, const FinisherArguments* arguments, char* line, size_t capacity) {
    FormatText(line, capacity, "\"%s\" %s %u %u %u %d \"%s\"", copy, FINISH_ARGUMENT,
                          (uint32_t)arguments->process, (uint32_t)arguments->ready, (uint32_t)arguments->report,
                          arguments->levels > 0 ? arguments->levels : 0, arguments->program);
}

const char* FinisherArgumentsOf(const char* commandLine) {
    char argument[PATH_SIZE];
    int found = 0;
    const char* rest = NextArgument(commandLine, argument, sizeof argument, &found);  // the program's name
    if (rest) rest = NextArgument(rest, argument, sizeof argument, &found);
    return rest && found && strcmp(argument, FINISH_ARGUMENT) == 0 ? rest : nullptr;
}

// A number as FormatFinisherCommandLine writes it, followed by a space.
static const char* NextNumber(const char* p, int32_t* value) {
    p = p ? ScanDecimal(p, value) : nullptr;
    return p && *p == ' ' ? p : nullptr;
}

bool ParseFinisherArguments(const char* text, FinisherArguments* arguments) {
    const char* p = NextNumber(text, &arguments->process);
    p = NextNumber(p, &arguments->ready);
    p = NextNumber(p, &arguments->report);
    p = NextNumber(p, &arguments->levels);
    int found = 0;
    if (p) p = NextArgument(p, arguments->program, sizeof arguments->program, &found);
    return p && found && arguments->process > 0 && arguments->ready > 0 && arguments->report > 0 &&
           SameNameIgnoringCase(FileNamePart(arguments->program), UNINSTALLER_NAME);
}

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
    DWORD length = 0;
    int32_t kind = PATH_NONE;
    if (OsGetWindowsDirectory(base, PATH_SIZE, &length) == STATUS_SUCCESS && JoinPath(base, "Temp\\") == STATUS_SUCCESS)
        ProbePath(base, &kind);
    if (kind == PATH_DIRECTORY) return STATUS_SUCCESS;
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

/* Starts the copy with the application name given explicitly and the
   command line above. Its three handles are this process, which the copy
   waits on, so it cannot mistake another process for this one; an event
   the copy sets once it waits for the run lock, which this process holds
   until then; and a mapping with the report so far. The copy runs in the
   folder that holds its own directory, so that it does not hold the install
   directory as its current one. Returns once the copy has taken over the
   lock, or has ended without taking it (a failure). */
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
    FinisherArguments arguments;
    arguments.process = (int32_t)(uintptr_t)self;
    arguments.ready = (int32_t)(uintptr_t)ready;
    arguments.report = (int32_t)(uintptr_t)mapping;
    arguments.levels = levels;
    CopyText(arguments.program, sizeof arguments.program, program);
    char commandLine[3 * PATH_SIZE + 96];  // two paths, the handles, the count and quotes always fit
    FormatFinisherCommandLine(copy, &arguments, commandLine, sizeof commandLine);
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
    if (!programImage.handle || programImage.size == 0)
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
    if (s == STATUS_SUCCESS) s = WriteAll(written, programImage.bytes, programImage.size);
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
        KeepingErrorRecord([&] {
            (void)DeleteInHeldDirectory(&heldDirectory, copy);
            (void)RemoveHeldDirectory(&heldDirectory, directory);
        });
    }
    ReleaseDirectory(&heldDirectory);
    // The program's own file is let go only now that the copy runs.
    ReleaseProgramImage();
    return s;
}

/* Only a directory of the copy's name right inside the folder that
   FindCopyBase gives is one that StartFinisher made. */
bool FindOwnDirectory(char* ownDirectory, char* program) {
    char module[PATH_SIZE];
    char base[PATH_SIZE];
    char canonicalBase[PATH_SIZE];
    char directory[PATH_SIZE];
    DWORD length = 0;
    if (OsGetModuleFileName(nullptr, module, sizeof module, &length) != STATUS_SUCCESS) return false;
    if (FindCopyBase(base) != STATUS_SUCCESS) return false;
    if (CanonicalDirectory(base, canonicalBase) != STATUS_SUCCESS) return false;
    CopyText(directory, sizeof directory, module);
    CutToDirectory(directory);
    size_t n = strlen(directory);
    if (n > 0 && directory[n - 1] == '\\') directory[n - 1] = '\0';
    if (!ResolveInDirectory(directory, canonicalBase, ownDirectory)) return false;
    char prefix[sizeof FINISHER_DIRECTORY_PREFIX];
    CopyText(prefix, sizeof prefix, FileNamePart(ownDirectory));  // cut to the prefix's length
    if (!SameNameIgnoringCase(prefix, FINISHER_DIRECTORY_PREFIX)) return false;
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
void DeleteSelfLater(bool programToo) {
    char ownDirectory[PATH_SIZE];
    char program[PATH_SIZE];
    if (!FindOwnDirectory(ownDirectory, program)) return;
    if (programToo && OsMoveFileEx(program, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != STATUS_SUCCESS) return;
    (void)OsMoveFileEx(ownDirectory, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
