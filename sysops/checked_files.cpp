// checked_files.cpp -- opening directories and files without following a
// link, checking what each handle really opened, and removing through the
// handle that was checked
#include "sysops/checked_files.h"

#include <windows.h>
#include <string.h>

#include "sysops/ascii_case.h"
#include "sysops/format.h"
#include "sysops/optional_calls.h"
#include "sysops/os.h"
#include "sysops/path_roots.h"

namespace {

// Calls that Windows XP lacks, looked up when first needed.
using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

bool callsLooked;
FinalPathCall finalPathCall;

void LookUpCalls() {
    if (callsLooked) return;
    callsLooked = true;
    finalPathCall = KernelCall<FinalPathCall>("GetFinalPathNameByHandleA");
}

Status LinkInTheWay(const char* path) {
    return RecordErrorText(LINK_CODE,
                           "A link to another place (a junction or a symbolic link) is in the way, so nothing is "
                           "done through it: %s",
                           path);
}

// Whether the path's own entry says it is a reparse point. A handle opened
// without following shows that too on Windows; under Wine only the entry
// does, for a link to a directory.
bool EntryIsLink(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether the path's entry or the entry of a folder above it, below its
// root, is a reparse point.
bool LinkOnTheWay(const char* path) {
    char prefix[PATH_SIZE];
    CopyText(prefix, sizeof prefix, path);
    for (;;) {
        if (EntryIsLink(prefix)) return true;
        char* cut = strrchr(prefix, '\\');
        if (!cut || cut == prefix || cut[-1] == ':' || cut[-1] == '\\') return false;
        *cut = '\0';
    }
}

/* A handle that leads elsewhere than its path names (another final path,
   volume or file) is refused, with LINK_CODE, so that every caller keeps its
   rule for a link. Only a reparse point found on the way is said to be a
   link; without one the refusal says where the path leads (`found`, "" when
   the system cannot say). A trailing blank or dot that the system dropped
   is no link, and a message that blamed one would send the user looking for
   what is not there. Under Wine a link to a file shows no reparse point and
   is refused this way, naming its target. */
Status LeadsElsewhere(const char* path, const char* found) {
    if (LinkOnTheWay(path)) return LinkInTheWay(path);
    if (found[0] == '\0') {
        return RecordErrorText(LINK_CODE,
                               "The system finds this path at another place, so nothing is done through it: %s", path);
    }
    return RecordErrorText(LINK_CODE,
                           "The system finds this path at another place, so nothing is done through it: %s is %s",
                           path, found);
}

/* Where the handle really leads, into `path` (PATH_SIZE) in the ordinary
   form: "C:\..." or "\\server\share\..." without the "\\?\" of the call's
   answer; "" where the system has no such call. A path the buffer cannot
   hold is none that the program named. */
Status FinalPathOf(HANDLE handle, const char* named, char* path) {
    path[0] = '\0';
    LookUpCalls();
    if (!finalPathCall) return STATUS_SUCCESS;
    char found[PATH_SIZE + 8];
    DWORD n = finalPathCall(handle, found, sizeof found, 0);
    if (n == 0) return RecordLastError("GetFinalPathNameByHandle", "%s", named);
    if (n >= sizeof found) return LeadsElsewhere(named, "");
    const char* start = found;
    if (strncmp(found, "\\\\?\\UNC\\", 8) == 0) {
        start = found + 6;  // "\\server\share..." from "\\?\UNC\server\share..."
        found[6] = '\\';
    } else if (strncmp(found, "\\\\?\\", 4) == 0) {
        start = found + 4;
    }
    if (strlen(start) > PATH_SIZE - 1) return LeadsElsewhere(named, "");
    CopyText(path, PATH_SIZE, start);
    return STATUS_SUCCESS;
}

// The handle must be no reparse point and of the kind asked for; its final
// path goes to finalPath (PATH_SIZE).
Status CheckHandle(HANDLE handle, const char* path, bool wantDirectory, BY_HANDLE_FILE_INFORMATION* info,
                   char* finalPath) {
    if (!GetFileInformationByHandle(handle, info)) return RecordLastError("GetFileInformationByHandle", "%s", path);
    if (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return LinkInTheWay(path);
    bool isDirectory = (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isDirectory != wantDirectory)
        return RecordErrorCode(wantDirectory ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED, "CreateFile", "%s", path);
    return FinalPathOf(handle, path, finalPath);
}

/* The directory's path in full and long form, without a trailing backslash
   except at a drive's root, into `text` (PATH_SIZE). */
Status DirectoryText(const char* path, char* text) {
    char full[PATH_SIZE];
    char* filePart = nullptr;
    DWORD n = GetFullPathNameA(path, sizeof full, full, &filePart);
    if (n == 0) return RecordLastError("GetFullPathName", "%s", path);
    if (n >= sizeof full) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetFullPathName", "%s", path);
    while (n > 3 && full[n - 1] == '\\') full[--n] = '\0';
    n = GetLongPathNameA(full, text, PATH_SIZE);
    if (n == 0) return RecordLastError("GetLongPathName", "%s", full);
    if (n >= PATH_SIZE) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetLongPathName", "%s", full);
    return STATUS_SUCCESS;
}

/* Opens the directory without following a link and checks it: not a link
   itself, and, on a drive where the system can say, reached through none
   (the handle's final path is the path itself). A drive that leads to a
   share (a mapped network drive) gives its final path as the share's, and
   a junction cannot lead to a share: such a path is not compared. */
Status OpenCheckedDirectory(const char* path, DWORD access, DWORD share, HANDLE* handle,
                            BY_HANDLE_FILE_INFORMATION* info, char* finalPath, char* text) {
    *handle = nullptr;
    Status s = DirectoryText(path, text);
    if (s != STATUS_SUCCESS) return s;
    if (EntryIsLink(text)) return LinkInTheWay(text);
    HANDLE opened = nullptr;
    s = OsCreateFile(text, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr, &opened);
    if (s != STATUS_SUCCESS) return s;
    s = CheckHandle(opened, text, true, info, finalPath);
    if (s == STATUS_SUCCESS && IsDrivePath(finalPath) && IsDrivePath(text) &&
        !SameTextIgnoringAsciiCase(finalPath, text))
        s = LeadsElsewhere(text, finalPath);
    if (s != STATUS_SUCCESS) {
        CloseHandle(opened);
        return s;
    }
    *handle = opened;
    return STATUS_SUCCESS;
}

}  // namespace

/* Opens and holds the directory for listing, sharing reading and writing
   but not deletion: while it is held, nobody can rename it or remove it, so
   no other directory or link can take its place. A directory that is a
   link, or lies behind one, is refused with LINK_CODE. */
Status HoldDirectory(const char* path, CheckedDirectory* directory) {
    memset(directory, 0, sizeof *directory);
    char text[PATH_SIZE];
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE opened = nullptr;
    Status s = OpenCheckedDirectory(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, &opened, &info,
                                    directory->finalPath, text);
    if (s != STATUS_SUCCESS) return s;
    directory->handle = opened;
    directory->volume = info.dwVolumeSerialNumber;
    directory->indexHigh = info.nFileIndexHigh;
    directory->indexLow = info.nFileIndexLow;
    return STATUS_SUCCESS;
}

void ReleaseDirectory(CheckedDirectory* directory) {
    if (directory->handle) CloseHandle(directory->handle);
    directory->handle = nullptr;
}

/* Opens a file right inside the held directory (`path` is the directory's
   path and a name) without following a link, and checks it: no link, no
   directory, on the directory's volume, and where the system can say, the
   held directory's own entry of that name. A file that this call created
   and that fails the check is removed again when the access allows it.
   Refusals because of a link carry LINK_CODE. */
Status OpenInDirectory(const CheckedDirectory* directory, const char* path, DWORD access, DWORD share,
                       DWORD creation, HANDLE* file) {
    *file = nullptr;
    if (EntryIsLink(path)) return LinkInTheWay(path);
    HANDLE opened = nullptr;
    Status s = OsCreateFile(path, access | FILE_READ_ATTRIBUTES, share, nullptr, creation,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr, &opened);
    if (s != STATUS_SUCCESS) return s;
    BY_HANDLE_FILE_INFORMATION info;
    char finalPath[PATH_SIZE];
    s = CheckHandle(opened, path, false, &info, finalPath);
    if (s == STATUS_SUCCESS && info.dwVolumeSerialNumber != directory->volume) s = LeadsElsewhere(path, "");
    if (s == STATUS_SUCCESS && finalPath[0] && directory->finalPath[0]) {
        char expected[PATH_SIZE];
        CopyText(expected, sizeof expected, directory->finalPath);
        if (JoinPath(expected, FileNamePart(path)) != STATUS_SUCCESS ||
            !SameTextIgnoringAsciiCase(expected, finalPath))
            s = LeadsElsewhere(path, finalPath);
    }
    if (s != STATUS_SUCCESS) {
        if (creation != OPEN_EXISTING && (access & DELETE))
            KeepingErrorRecord([&] { (void)RemoveThroughHandle(opened, path, 0); });
        CloseHandle(opened);
        return s;
    }
    *file = opened;
    return STATUS_SUCCESS;
}

/* Removes the item that the handle (opened with DELETE access) holds: by the
   handle itself where the system has SetFileInformationByHandle, so that
   what goes is exactly what was checked; it goes once the handle is
   closed. Windows XP lacks that call: there the item goes by its path, which
   the caller checked through the handle just before, while the directory
   around it is held. */
Status RemoveThroughHandle(HANDLE item, const char* path, int isDirectory) {
    int missing = 0;
    Status s = OsSetFileDeleteDisposition(item, isDirectory ? "RemoveDirectory" : "DeleteFile", path, &missing);
    if (!missing) return s;
    return isDirectory ? OsRemoveDirectory(path) : OsDeleteFile(path);
}

/* Removes the held directory, when it is empty. The hold shares no
   deletion, so it is let go first; the directory is then opened again for
   deletion, checked as before and found to be the very directory that was
   held (the same volume and file index), and removed through that handle. A
   directory that another program holds without sharing deletion (its
   current directory) fails to open, as a removal of it by path would. */
Status RemoveHeldDirectory(CheckedDirectory* directory, const char* path) {
    CheckedDirectory held = *directory;
    ReleaseDirectory(directory);
    char text[PATH_SIZE];
    char finalPath[PATH_SIZE];
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE opened = nullptr;
    Status s = OpenCheckedDirectory(path, DELETE | FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &opened, &info, finalPath,
                                    text);
    if (s != STATUS_SUCCESS) return s;
    if (info.dwVolumeSerialNumber != held.volume || info.nFileIndexHigh != held.indexHigh ||
        info.nFileIndexLow != held.indexLow)
        s = LeadsElsewhere(text, "");
    if (s == STATUS_SUCCESS) s = RemoveThroughHandle(opened, text, 1);
    CloseHandle(opened);
    return s;
}

/* Holds the directory that the file path names (checked as HoldDirectory
   checks it). A directory that is not there is said of the file, as
   CreateFile says it. */
static Status HoldDirectoryOf(const char* path, CheckedDirectory* directory) {
    memset(directory, 0, sizeof *directory);
    char directoryPath[PATH_SIZE];
    CopyText(directoryPath, sizeof directoryPath, path);
    if (CutToDirectory(directoryPath) == 0) return RecordErrorCode(ERROR_BAD_PATHNAME, "CreateFile", "%s", path);
    Status s = HoldDirectory(directoryPath, directory);
    if (s != STATUS_SUCCESS && (errorRecord.code == ERROR_FILE_NOT_FOUND || errorRecord.code == ERROR_PATH_NOT_FOUND))
        return RecordErrorCode(ERROR_PATH_NOT_FOUND, "CreateFile", "%s", path);
    return s;
}

Status DeleteInHeldDirectory(const CheckedDirectory* directory, const char* path) {
    HANDLE item = nullptr;
    Status s = OpenInDirectory(directory, path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, &item);
    if (s == STATUS_SUCCESS) {
        s = RemoveThroughHandle(item, path, 0);
        CloseHandle(item);
    }
    return s;
}

/* Creates a new file at the path for writing, others may read it, and only
   in the directory the path names: that directory is held and checked while
   the file is made, an earlier file of that name is removed through a
   checked handle first, and a link at the name, at the directory or above
   it is refused. The handle may delete the file too. */
Status CreateCheckedFile(const char* path, HANDLE* file) {
    *file = nullptr;
    CheckedDirectory directory;
    Status s = HoldDirectoryOf(path, &directory);
    if (s != STATUS_SUCCESS) return s;
    s = DeleteInHeldDirectory(&directory, path);
    if (s != STATUS_SUCCESS && errorRecord.code == ERROR_FILE_NOT_FOUND) s = STATUS_SUCCESS;
    if (s == STATUS_SUCCESS)
        s = OpenInDirectory(&directory, path, GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW, file);
    ReleaseDirectory(&directory);
    return s;
}

/* Deletes the file at the path as CreateCheckedFile removes an earlier one:
   through a handle opened in its held directory without following a link
   and checked to be that directory's own entry, never by the path itself. */
Status DeleteCheckedFile(const char* path) {
    CheckedDirectory directory;
    Status s = HoldDirectoryOf(path, &directory);
    if (s == STATUS_SUCCESS) s = DeleteInHeldDirectory(&directory, path);
    ReleaseDirectory(&directory);
    return s;
}
