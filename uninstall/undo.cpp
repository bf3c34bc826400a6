// undo.cpp -- undoing each line of install.log, confined to what the
// installation could have written
#include "uninstall/undo.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "sysops/error_class.h"
#include "sysops/format.h"
#include "sysops/listing.h"
#include "sysops/name_case.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "sysops/path_roots.h"
#include "sysops/registry.h"
#include "sysops/registry_removal.h"
#include "sysops/shown_text.h"
#include "uninstall/confine.h"
#include "uninstall/report.h"
#include "uninstall/whole_tree.h"

// The keys that "key:" lines may name, as key paths (root and key, no value
// name); bit i of UninstallState::keysNamed stands for row i.
static const char* const INSTALLED_KEYS[] = {
    LOCATION_KEY,
    UNINSTALL_KEY,
};

// The program's own path and directory, both in canonical form.
Status LocateOwnProgram(UninstallState* state) {
    char module[PATH_SIZE];
    DWORD length = 0;
    Status s = OsGetModuleFileName(nullptr, module, sizeof module, &length);
    if (s != STATUS_SUCCESS) return s;
    char ownName[PATH_SIZE];
    CopyText(ownName, sizeof ownName, FileNamePart(module));
    CutToDirectory(module);
    s = CanonicalDirectory(module, state->directory);
    if (s != STATUS_SUCCESS) return s;
    CopyText(state->program, sizeof state->program, state->directory);
    if (!AppendTextWhole(state->program, sizeof state->program, ownName))
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetModuleFileName", "%s%s", state->directory, ownName);
    return STATUS_SUCCESS;
}

// Asks what to do about a file that another program holds: Retry once that
// program has let go, or Cancel, which stops the uninstallation where it is.
int AskRetryInUse(const char* path) {
    char text[PATH_SIZE + 400];
    FormatText(text, sizeof text,
               "%s is in use by another program.\r\n\r\nClose that program, then click Retry. Cancel stops the "
               "uninstallation here: what is not removed yet stays, and this uninstaller can remove it later.",
               path);
    return ShowMessageBox(nullptr, text, "Uninstall", MB_RETRYCANCEL | MB_ICONWARNING | MB_SETFOREGROUND) == IDRETRY;
}

// Keeps what the system said of a file that this run deleted and that stays
// visible, another program holding it open: the report hands it to the copy.
static void NoteDeletedWhileHeld(const char* path, const BY_HANDLE_FILE_INFORMATION* info) {
    const char* name = FileNamePart(path);
    if (uninstallReport.pendingCount >= PENDING_FILES_MAX || strlen(name) >= sizeof uninstallReport.pending[0].name)
        return;
    PendingFile* file = &uninstallReport.pending[uninstallReport.pendingCount++];
    CopyText(file->name, sizeof file->name, name);
    file->volume = info->dwVolumeSerialNumber;
    file->indexHigh = info->nFileIndexHigh;
    file->indexLow = info->nFileIndexLow;
    file->sizeLow = info->nFileSizeLow;
    file->writtenLow = info->ftLastWriteTime.dwLowDateTime;
    file->writtenHigh = info->ftLastWriteTime.dwHighDateTime;
}

// Whether the entry is that file, by what the system says of it now.
static bool IsThatFile(const char* folder, const char* name, const PendingFile* file) {
    char path[PATH_SIZE];
    CopyText(path, sizeof path, folder);
    if (JoinPath(path, name) != STATUS_SUCCESS) return false;
    bool same = false;
    HANDLE item = nullptr;
    if (OsCreateFile(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr, &item) == STATUS_SUCCESS) {
        BY_HANDLE_FILE_INFORMATION info;
        same = GetFileInformationByHandle(item, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               info.dwVolumeSerialNumber == file->volume && info.nFileIndexHigh == file->indexHigh &&
               info.nFileIndexLow == file->indexLow;
        CloseHandle(item);
    } else if (errorRecord.code == ERROR_ACCESS_DENIED) {
        WIN32_FIND_DATAW found;
        HANDLE search = nullptr;
        if (OsFindFirstFile(path, &found, &search) == STATUS_SUCCESS) {
            same = !(found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
                   found.nFileSizeLow == file->sizeLow && found.ftLastWriteTime.dwLowDateTime == file->writtenLow &&
                   found.ftLastWriteTime.dwHighDateTime == file->writtenHigh;
            OsFindClose(search);
        }
    }
    return same;
}

/* Whether the entry `name` of `folder` is a file that this run deleted while
   another program held it open: one of the report's pending files by name,
   and the same file. Under Wine it still opens, and its volume and file
   index say whether it is the one deleted; Windows lets nobody open a file
   whose deletion is pending, and there its size and last write time in the
   folder's listing must be those it had. A file made under that name since
   (its deletion done, the program closed) is not this run's. */
int IsDeletedWhileHeld(const char* folder, const char* name) {
    const PendingFile* file = nullptr;
    for (int32_t i = 0; i < uninstallReport.pendingCount && i < PENDING_FILES_MAX; i++)
        if (SameNameIgnoringCase(uninstallReport.pending[i].name, name)) file = &uninstallReport.pending[i];
    if (!file) return 0;
    bool same = false;
    KeepingErrorRecord([&] { same = IsThatFile(folder, name, file); });
    return same;
}

// A file that is not there is already removed, and not reported. One that
// another program holds open is named, with Retry and Cancel. A file deleted
// while another program holds it open (sharing deletion) stays visible
// until that program closes it; it is reported as going then. Each file is
// opened in the held directory without following a link, checked and
// removed through that handle; a link (at the name, or in the directory's
// place) is named, left, and stops the run: the log stays, naming what is
// left, and nothing more is done through a directory that may lead
// elsewhere.
void RemoveInstalledFile(const char* path, UninstallState* state) {
    for (;;) {
        HANDLE item = nullptr;
        Status s = OpenInDirectory(&state->held, path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, &item);
        BY_HANDLE_FILE_INFORMATION info;
        bool known = false;
        if (s == STATUS_SUCCESS) {
            s = RemoveThroughHandle(item, path, 0);
            known = s == STATUS_SUCCESS && GetFileInformationByHandle(item, &info);
            CloseHandle(item);
        }
        if (s == STATUS_SUCCESS) {
            int32_t kind = PATH_NONE;
            ProbePath(path, &kind);
            const char* note = kind == PATH_NONE ? nullptr : " (once the program that holds it open closes it)";
            ReportRemoved(REPORT_FILE, path, note);
            if (kind != PATH_NONE && known) NoteDeletedWhileHeld(path, &info);
            return;
        }
        if (ClassOfError(errorRecord.code) == CODE_LINK) {
            ReportFailure(path);
            state->stopped = 1;
            return;
        }
        if (ClassOfError(errorRecord.code) == CODE_GONE) return;
        if (ClassOfError(errorRecord.code) != CODE_IN_USE || !AskRetryInUse(path)) break;
    }
    ReportFailure(path);
    if (ClassOfError(errorRecord.code) == CODE_IN_USE) state->stopped = 1;
}

static void UndoDirectoryLine(const LogLine* line, UninstallState* state) {
    char canonical[PATH_SIZE];
    const char* path = line->text + line->argument;
    if (CanonicalDirectory(path, canonical) == STATUS_SUCCESS &&
        SameNameIgnoringCase(canonical, state->directory)) {
        state->removeDirectory = 1;
        return;
    }
    ReportSkipped(line->text, "not the directory of this uninstaller");
}

static void UndoFileLine(const LogLine* line, UninstallState* state, int32_t pass) {
    char resolved[PATH_SIZE];
    if (!ResolveInDirectory(line->text + line->argument, state->directory, resolved)) {
        if (pass == UNDO_SCAN) ReportSkipped(line->text, "not a file in the directory of this uninstaller");
        return;
    }
    if (!IsInstalledFileName(FileNamePart(resolved))) {
        if (pass == UNDO_SCAN) ReportSkipped(line->text, "not a file that the installation writes");
        return;
    }
    // A running program cannot delete its own file: a copy does that after
    // this process has ended.
    if (SameNameIgnoringCase(resolved, state->program)) {
        if (pass == UNDO_SCAN) state->removeProgram = 1;
        return;
    }
    if (pass == UNDO_FILES) RemoveInstalledFile(resolved, state);
}

// Deletes the key when nothing is left in it, by the rule setup's rollback
// shares (DeleteKeyIfEmpty).
static void RemoveKeyIfEmpty(const char* keyPath) {
    int removed = 0;
    if (DeleteKeyIfEmpty(keyPath, &removed) != STATUS_SUCCESS) {
        ReportFailure(keyPath);
    } else if (removed) {
        ReportRemoved(REPORT_KEY, keyPath, nullptr);
    }
}

// "key:" names a value (the unnamed one when the path ends in a backslash);
// the value goes, and then its key when nothing is left in it. Only the
// installer's own paths are acted on.
static void UndoKeyLine(const LogLine* line, UninstallState* state, int32_t pass) {
    const char* path = InstalledRegistryPath(line->text + line->argument);
    if (!path) {
        if (pass == UNDO_SCAN) ReportSkipped(line->text, "not a registry value that the installation writes");
        return;
    }
    bool entryName = strcmp(path, UNINSTALL_VALUE_PREFIX "DisplayName") == 0;
    if (pass != (entryName ? UNDO_ENTRY_NAME : UNDO_KEYS)) return;
    char keyPath[REGISTRY_VALUE_SIZE];
    CopyText(keyPath, sizeof keyPath, path);
    char* last = strrchr(keyPath, '\\');
    *last = '\0';
    for (uint32_t i = 0; i < sizeof INSTALLED_KEYS / sizeof INSTALLED_KEYS[0]; i++)
        if (strcmp(keyPath, INSTALLED_KEYS[i]) == 0) state->keysNamed |= 1u << i;

    int removed = 0;
    if (DeleteValueByPath(path, &removed) != STATUS_SUCCESS) {
        ReportFailure(path);
        return;
    }
    if (removed) ReportRemoved(REPORT_VALUE, path, nullptr);
    RemoveKeyIfEmpty(keyPath);
}

// "newdir:" names a directory that the installation created. The
// uninstaller's own directory is dealt with by its "dir:" line; a folder
// above it is noted by how many levels up it lies and goes after the
// directory, when empty (CountFoldersToRemove). Any other directory, and a
// root, is not the installation's to remove.
static void UndoNewDirectoryLine(const LogLine* line, UninstallState* state) {
    char canonical[PATH_SIZE];
    if (CanonicalDirectory(line->text + line->argument, canonical) == STATUS_SUCCESS) {
        if (SameNameIgnoringCase(canonical, state->directory)) return;
        int levels = LevelsAbove(canonical, state->directory);
        if (levels >= 1 && levels <= FOLDER_LEVELS_MAX) {
            state->foldersAbove |= 1u << (levels - 1);
            return;
        }
    }
    ReportSkipped(line->text, "not a folder above the directory of this uninstaller");
}

// "newkey:" may name the maker's key only; it goes after every line, once
// the keys below it are gone, when nothing is left in it.
static void UndoNewKeyLine(const LogLine* line, UninstallState* state) {
    if (strcmp(line->text + line->argument, MAKER_KEY) != 0) {
        ReportSkipped(line->text, "not a key that the installation creates");
        return;
    }
    state->removeMakerKey = 1;
}

void UndoLogLine(const LogLine* line, UninstallState* state, int32_t pass) {
    if (state->stopped) return;
    switch (line->kind) {
    case LOG_LINE_FILE:
        UndoFileLine(line, state, pass);
        return;
    case LOG_LINE_KEY:
        UndoKeyLine(line, state, pass);
        return;
    default:
        break;
    }
    if (pass != UNDO_SCAN) return;
    switch (line->kind) {
    case LOG_LINE_DIR:
        UndoDirectoryLine(line, state);
        break;
    case LOG_LINE_NEW_DIR:
        UndoNewDirectoryLine(line, state);
        break;
    case LOG_LINE_NEW_KEY:
        UndoNewKeyLine(line, state);
        break;
    default:
        ReportSkipped(line->text, "not a line that the installation writes");
        break;
    }
}

// A key that the log named and that is still there holds something the
// installation did not write (or a value that could not be removed).
void ReportKeysLeft(const UninstallState* state) {
    for (uint32_t i = 0; i < sizeof INSTALLED_KEYS / sizeof INSTALLED_KEYS[0]; i++) {
        if (!(state->keysNamed & (1u << i))) continue;
        HKEY key = nullptr;
        if (OpenKeyByPath(INSTALLED_KEYS[i], &key) != STATUS_SUCCESS) continue;
        CloseKeyKeepingStatus(&key, STATUS_SUCCESS);
        ReportKept(INSTALLED_KEYS[i], "it holds values or keys that the installation did not write");
    }
}

// The maker's key, when the installation created it, goes once nothing is
// left in it. Anything there (another product of the maker's, a value) keeps
// it, and that is no problem of this uninstallation: the key is shared.
void RemoveMakerKeyIfEmpty(const UninstallState* state) {
    if (!state->removeMakerKey) return;
    RemoveKeyIfEmpty(MAKER_KEY);
}

// How many folders above the directory go after it: those that the
// installation created, from the innermost outwards, while each holds
// nothing but the folder below it. The first that holds anything else stays,
// and so does every folder around it; that is no problem of this
// uninstallation, the folder is shared with what else is in it.
int CountFoldersToRemove(const UninstallState* state) {
    // Held until this process ends, so that none can be renamed or swapped
    // before the copy opens and checks them again.
    static CheckedDirectory held[FOLDER_LEVELS_MAX];
    const char* directory = state->directory;
    size_t root = FullRootLength(directory);
    size_t inner = InnermostFolder(directory, root);
    size_t end = inner != 0 ? NextFolderOutward(directory, inner, root) : 0;
    int count = 0;
    for (int levels = 1; levels <= FOLDER_LEVELS_MAX && end != 0 && (state->foldersAbove & (1u << (levels - 1)));
         levels++) {
        char folder[PATH_SIZE];
        char innerName[PATH_SIZE];
        CopyText(folder, end + 1, directory);
        CopyText(innerName, inner - end, directory + end + 1);
        if (HoldDirectory(folder, &held[levels - 1]) != STATUS_SUCCESS) {
            if (ClassOfError(errorRecord.code) == CODE_LINK)
                ReportKept(folder, "it is a link to another place, or lies behind one");
            break;
        }
        const char* names[] = {innerName};
        if (HoldsExactly(folder, names, 1, false) < 0) break;
        count++;
        inner = end;
        end = NextFolderOutward(directory, end, root);
    }
    return count;
}

// Entries of the directory other than this program and install.log when a
// copy removes them, and the files this run deleted that another program
// still holds open (they go when it closes them);
// the first one's name goes to firstName (PATH_SIZE). A directory that cannot
// be listed counts as holding one entry, so that it is never removed blind.
int CountOtherEntries(const UninstallState* state, char* firstName) {
    firstName[0] = '\0';
    const char* ownName = FileNamePart(state->program);
    int count = 0;
    DirectoryEntry entry;
    int end = 0;
    Status s = NextDirectoryEntry(state->directory, &entry, "*", &end);
    while (s == STATUS_SUCCESS && !end) {
        bool handedOver = state->removeProgram && (SameNameIgnoringCase(entry.name, ownName) ||
                                                   SameNameIgnoringCase(entry.name, INSTALL_LOG_NAME));
        if (!handedOver && !IsDeletedWhileHeld(state->directory, entry.name)) {
            if (count == 0) CopyText(firstName, PATH_SIZE, entry.name);
            count++;
        }
        s = NextDirectoryEntry(state->directory, &entry, "*", &end);
    }
    CloseDirectoryListing();
    if (s != STATUS_SUCCESS && count == 0) {
        CopyText(firstName, PATH_SIZE, "(cannot be listed)");
        count = 1;
    }
    return count;
}
