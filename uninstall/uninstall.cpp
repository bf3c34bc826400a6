// uninstall.cpp -- one run of the uninstaller: ask, read install.log, undo
// its lines newest first, remove the log, hand the program and its directory
// to a copy, and say what happened
#include "uninstall/uninstall.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "sysops/checked_files.h"
#include "sysops/files.h"
#include "sysops/error_class.h"
#include "sysops/format.h"
#include "sysops/log_encoding.h"
#include "sysops/os_removal.h"
#include "sysops/path_roots.h"
#include "sysops/run_lock.h"
#include "sysops/shown_text.h"
#include "uninstall/confine.h"
#include "uninstall/hand_over.h"
#include "uninstall/log_lines.h"
#include "uninstall/program_image.h"
#include "uninstall/report.h"
#include "uninstall/undo.h"

static const char CAPTION[] = "Uninstall";

// The log as read; static, so that its size does not weigh on the stack.
static char logBytes[INSTALL_LOG_LIMIT];
static char logData[LOG_UTF8_GROWTH * INSTALL_LOG_LIMIT];  // the log in UTF-8

// The final message: both report lists and their headings.
static char finalMessage[2 * REPORT_SIZE + 1024];

static void ShowMessage(const char* text, UINT icon) {
    ShowMessageBox(nullptr, text, CAPTION, MB_OK | icon | MB_SETFOREGROUND);
}

// A message about the failure in the ErrorRecord, after which nothing has
// been removed.
static int ShowNothingRemoved(const char* format, const char* path) {
    char text[PATH_SIZE + ERROR_TEXT_SIZE + 256];
    size_t n = FormatText(text, sizeof text, format, path);
    FormatText(text + n, sizeof text - n, "\r\n\r\n%s\r\n\r\nNothing was removed.", errorRecord.text);
    ShowMessage(text, MB_ICONERROR);
    return EXIT_INCOMPLETE;
}

// Reads the whole log into logData, through the held directory without
// following a link. A log larger than any installation writes is refused
// unread; one that shrinks while it is read is taken as far as it goes.
static Status ReadInstallLog(const CheckedDirectory* directory, const char* path, uint32_t* size) {
    *size = 0;
    HANDLE file = nullptr;
    Status s = OpenInDirectory(directory, path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, &file);
    if (s != STATUS_SUCCESS) return s;
    DWORD high = 0;
    DWORD total = 0;
    s = OsGetFileSize(file, &high, &total);
    if (s == STATUS_SUCCESS && (high != 0 || total > INSTALL_LOG_LIMIT))
        s = RecordErrorText(0, "The file is larger than %u bytes, more than any installation writes.",
                            INSTALL_LOG_LIMIT);
    while (s == STATUS_SUCCESS && *size < total) {
        DWORD read = 0;
        s = OsReadFile(file, logBytes + *size, total - *size, &read, nullptr);
        if (read == 0) break;
        *size += read;
    }
    s = CloseFileKeepingStatus(file, s);
    uint32_t bytes = *size;
    *size = 0;
    if (s == STATUS_SUCCESS) s = LogToUtf8(logBytes, bytes, CP_ACP, logData, sizeof logData, size);
    return s;
}

// The log given on the command line must be install.log beside this program:
// the log is removed at the end, and the directory is the one it describes.
// Without an argument that is the log taken.
static int FindLog(const char* argument, const UninstallState* state, char* log) {
    char beside[PATH_SIZE];
    if (argument[0] == '\0') {
        CopyText(beside, sizeof beside, state->directory);
        if (!AppendTextWhole(beside, sizeof beside, INSTALL_LOG_NAME)) return 0;
        argument = beside;
    }
    return ResolveInDirectory(argument, state->directory, log) && strcmp(FileNamePart(log), INSTALL_LOG_NAME) == 0;
}

// The directory as messages name it and as it is removed: without its
// trailing backslash, except at a drive's root. Returns its length with the
// backslash.
static size_t DirectoryWithoutSeparator(const UninstallState* state, char* directory) {
    size_t n = CopyText(directory, PATH_SIZE, state->directory);
    if (n > 3) directory[n - 1] = '\0';
    return n;
}

// Whether the file could be deleted now: opened for deletion with every
// sharing allowed, which fails while another program holds it without
// sharing deletion. A file that is not there is no obstacle. This program
// holds its own file without sharing deletion: it lets go of it for the
// probe and holds it again right after.
static bool CanBeDeleted(const char* path, const UninstallState* state) {
    bool own = strcmp(path, state->program) == 0;
    if (own) ReleaseProgramImage();
    HANDLE probe = nullptr;
    Status s = OsCreateFile(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr, &probe);
    if (s == STATUS_SUCCESS) CloseHandle(probe);
    if (own) HoldProgramImageAgain(path);
    return s == STATUS_SUCCESS || ClassOfError(errorRecord.code) == CODE_GONE;
}

// The program and its log go through the copy, after this process: first
// they must be free, since no question can be asked then. One that another
// program holds is named with Retry and Cancel, as any installed file.
static bool WaitUntilFree(const char* path, UninstallState* state) {
    while (!CanBeDeleted(path, state)) {
        if (ClassOfError(errorRecord.code) != CODE_IN_USE || !AskRetryInUse(path)) {
            ReportFailure(path);
            state->stopped = 1;
            return false;
        }
    }
    return true;
}

/* After the files and the registry values: the maker's key goes when the
   installation made it and nothing is left in it. Unless a removal failed
   (then the log stays with the program, naming everything, so that another
   run can finish the work), the program, its log and the emptied directory
   (with the folders above it that the installation made and that hold
   nothing else) are handed to a copy, which removes them in that order once
   this process has ended and then shows the final message. Returns whether
   the copy took over. */
static bool FinishRemoval(UninstallState* state, const char* log) {
    ReportKeysLeft(state);
    if (!state->stopped) RemoveMakerKeyIfEmpty(state);
    if (uninstallReport.counts[REPORT_FAILED] != 0 || state->stopped) return false;
    if (!state->removeProgram) {
        // A log that does not name this program: it stays, and so does the
        // directory, as the log says nothing of them; the log goes.
        RemoveInstalledFile(log, state);
        return false;
    }

    char directory[PATH_SIZE];
    size_t n = DirectoryWithoutSeparator(state, directory);
    int levels = 0;  // the directory, then each folder above it
    if (state->removeDirectory) {
        char other[PATH_SIZE];
        int count = CountOtherEntries(state, other);
        if (count != 0) {
            char why[PATH_SIZE + 96];
            FormatText(why, sizeof why, "it holds %d item%s that the installation did not write, such as %s", count,
                       count == 1 ? "" : "s", other);
            ReportKept(directory, why);
        } else {
            size_t root = FullRootLength(state->directory);
            levels = root != 0 && n > root ? 1 : 0;  // never a drive's or a share's root
        }
    }
    if (levels) levels += CountFoldersToRemove(state);
    if (!WaitUntilFree(state->program, state) || !WaitUntilFree(log, state)) return false;
    DWORD copyId = 0;
    if (StartFinisher(state->program, levels, &uninstallReport, &copyId) != STATUS_SUCCESS) {
        ReportFailure(state->program);
        return false;
    }
    return true;
}

/* The command line is this program's name and the path of install.log, as
   the uninstall entry gives them. The run:
     1. ask; No ends it with EXIT_DECLINED and nothing removed;
     2. find and read the log; a log that is missing, unreadable, too large or
        not beside this program ends it with a message and nothing removed;
     3. undo every line in the log's order (newest first); lines the
        installation could not have written are skipped and named;
     4. remove the log, and start the copy that removes this program and the
        emptied directory once this process has ended;
     5. show what was removed and what was not, and end with the exit code
        that says which. */
int RunUninstall(const char* commandLine) {
    char argument[PATH_SIZE];
    int found = 0;
    const char* rest = NextArgument(commandLine, argument, sizeof argument, &found);  // the program's name
    if (rest) rest = NextArgument(rest, argument, sizeof argument, &found);

    // The copy that finishes the run is made from this program's own bytes,
    // read now and held until the copy runs: a program put under this name
    // later never runs.
    char module[PATH_SIZE];
    DWORD length = 0;
    Status own = OsGetModuleFileName(nullptr, module, sizeof module, &length);
    if (own == STATUS_SUCCESS) own = HoldProgramImage(module);
    if (own != STATUS_SUCCESS) return ShowNothingRemoved("The uninstaller cannot read its own file%s.", "");

    int taken = 0;
    if (TakeRunLock(&taken) != STATUS_SUCCESS || !taken) {
        ShowMessageBox(nullptr, RUN_LOCK_BUSY_TEXT, CAPTION, MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return EXIT_INCOMPLETE;
    }
    if (ShowMessageBox(nullptr, "Do you want to remove Tamberlyn's Dizedudeviro?", CAPTION,
                       MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
        return EXIT_DECLINED;

    UninstallState state;
    memset(&state, 0, sizeof state);
    ClearReport();
    if (LocateOwnProgram(&state) != STATUS_SUCCESS)
        return ShowNothingRemoved("The uninstaller cannot tell where it lies%s.", "");
    // The directory is held from here to the end, checked to be no link:
    // nothing in a link's place, or behind one, is read or removed.
    if (HoldDirectory(state.directory, &state.held) != STATUS_SUCCESS) {
        char directory[PATH_SIZE];
        DirectoryWithoutSeparator(&state, directory);
        return ShowNothingRemoved("The directory of this uninstaller, %s, cannot be used.", directory);
    }
    char log[PATH_SIZE];
    if (!rest || !FindLog(argument, &state, log)) {
        RecordErrorText(0, "The uninstall log must be %s beside this program, in %s.", INSTALL_LOG_NAME,
                        state.directory);
        return ShowNothingRemoved("The uninstall log \"%s\" is not the one of this installation.", argument);
    }
    uint32_t size = 0;
    if (ReadInstallLog(&state.held, log, &size) != STATUS_SUCCESS)
        return ShowNothingRemoved("The uninstall log %s cannot be read.", log);

    static LogLine line;  // 518 bytes of text: kept off the stack
    for (int32_t pass = UNDO_SCAN; pass <= UNDO_KEYS; pass++) {
        uint32_t offset = 0;
        while (NextLogLine(logData, size, &offset, &line)) UndoLogLine(&line, &state, pass);
        // A log that does not say this directory is the installation's is
        // no install.log the installer wrote whole (an empty one, one cut
        // short or filled with zeros by a loss of power): nothing is taken
        // from it.
        if (pass == UNDO_SCAN && !state.removeDirectory) {
            RecordErrorText(0, "It does not name %s as the directory of the installation: it is empty or damaged.",
                            state.directory);
            return ShowNothingRemoved("The uninstall log %s cannot be used.", log);
        }
    }
    if (FinishRemoval(&state, log)) {
        // The copy shows the final message; this process ends now, so that
        // the copy can remove it.
        ReleaseRunLock();
        return uninstallReport.problemCount == 0 ? EXIT_REMOVED : EXIT_INCOMPLETE;
    }

    char directory[PATH_SIZE];
    DirectoryWithoutSeparator(&state, directory);
    ComposeFinalMessage(directory, finalMessage, sizeof finalMessage);
    bool complete = uninstallReport.problemCount == 0;
    ShowMessage(finalMessage, complete ? MB_ICONINFORMATION : MB_ICONWARNING);
    return complete ? EXIT_REMOVED : EXIT_INCOMPLETE;
}
