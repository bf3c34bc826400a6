// files.cpp -- path text, probing, opening and writing files, creating
// directories
#include "sysops/files.h"

#include <windows.h>
#include <string.h>

#include "sysops/format.h"
#include "sysops/os.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Position i (1 to n) of a path of length n cuts off a directory to create.
bool IsCutPoint(const char* path, size_t i, size_t n, int whole) {
    bool cut = IsSeparator(path[i]) || (i == n && whole);
    return cut && !IsSeparator(path[i - 1]);
}

}  // namespace

//--- path text

// Appends the name after one backslash. A result longer than a path buffer
// is refused and the path left as it was: cutting it would name another path.
Status JoinPath(char* path, const char* name) {
    size_t used = strlen(path);
    const char* separator = used == 0 || path[used - 1] != '\\' ? "\\" : "";
    size_t length = used + strlen(separator) + strlen(name);
    if (length > PATH_SIZE - 1)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "JoinPath", "%s%s%s", path, separator, name);
    memcpy(path + used, separator, strlen(separator));
    memcpy(path + used + strlen(separator), name, strlen(name) + 1);
    return STATUS_SUCCESS;
}

// A backslash anywhere wins over slashes, and either over a drive colon.
const char* FileNamePart(const char* path) {
    const char* last = strrchr(path, '\\');
    if (!last) last = strrchr(path, '/');
    if (!last) last = strrchr(path, ':');
    return last ? last + 1 : path;
}

// Cuts the path where FileNamePart finds its name, so that what is left
// names its directory with the separator kept ("C:\a\b.txt" becomes
// "C:\a\", "C:\b.txt" "C:\"); returns that length, 0 when the path has no
// directory part.
size_t CutToDirectory(char* path) {
    size_t length = (size_t)(FileNamePart(path) - path);
    path[length] = '\0';
    return length;
}

//--- files

// Any failure to read the attributes, not only a missing path, counts as
// nothing there; the ErrorRecord has been rewritten all the same.
Status ProbePath(const char* path, int32_t* kind) {
    DWORD attributes = 0;
    if (OsGetFileAttributes(path, &attributes) != STATUS_SUCCESS) {
        *kind = PATH_NONE;
        return STATUS_SUCCESS;
    }
    *kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? PATH_DIRECTORY : PATH_FILE;
    return STATUS_SUCCESS;
}

// 'r' reads an existing file, 'u' opens or creates one keeping its contents,
// any other letter ('w') truncates a file that is there or creates a new one.
// Others may read the file while it is open, not write it.
Status OpenFileByMode(const char* path, char mode, HANDLE* file) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD creation;
    if (mode == 'r') {
        access = GENERIC_READ;
        creation = OPEN_EXISTING;
    } else if (mode == 'u') {
        creation = OPEN_ALWAYS;
    } else {
        int32_t kind = PATH_NONE;
        ProbePath(path, &kind);
        creation = kind == PATH_FILE ? TRUNCATE_EXISTING : CREATE_NEW;
    }
    HANDLE opened = INVALID_HANDLE_VALUE;
    Status s = OsCreateFile(path, access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr, &opened);
    *file = s == STATUS_SUCCESS ? opened : nullptr;
    return s;
}

// At most this much goes to one WriteFile: a single huge write is slower than
// the same bytes in steps of a megabyte (measured under Wine: a 64 MiB write
// took up to six times as long).
constexpr uint32_t WRITE_STEP = 1u << 20;

// Writes until the whole buffer is out; a short count is followed by a write
// of the rest, which is where a full disk reports itself. A write that takes
// nothing without reporting a failure would leave the file cut short, so it
// is a failure of its own rather than a success.
Status WriteAll(HANDLE file, const void* data, uint32_t count) {
    const char* next = (const char*)data;
    while (count != 0) {
        DWORD written = 0;
        Status s = OsWriteFile(file, next, count < WRITE_STEP ? count : WRITE_STEP, &written, nullptr);
        if (s != STATUS_SUCCESS) return s;
        if (written == 0) return RecordErrorCode(ERROR_WRITE_FAULT, "WriteFile", "%u bytes not written", count);
        count -= written;
        next += written;
    }
    return STATUS_SUCCESS;
}

// Closes the file even after an earlier failure and keeps that failure. No
// file (a null handle, as a failed OpenFileByMode leaves it) is not closed,
// so the ErrorRecord still describes the failure that left it null.
Status CloseFileKeepingStatus(HANDLE file, Status earlier) {
    if (!file) return earlier;
    Status closed = OsCloseHandle(file);
    return earlier != STATUS_SUCCESS ? earlier : closed;
}

//--- directories

Status CreateOneDirectory(const char* path) {
    return OsCreateDirectory(path, nullptr);
}

// Creates every missing directory of the path, outermost first. A cut point
// is a separator, or the end of the path when the whole path is a directory;
// position 0 is never one, so a path from the drive's root starts with its
// first component. A separator right after another one (a trailing "\" with
// the whole flag, a doubled "\\") cuts nothing: its prefix ends in a
// separator and names the directory already cut before it, which would fail
// as existing. The walk back stops at the first prefix that exists, file or
// directory; a file there makes the next creation fail, as it should.
// The work is done on a copy, so the caller's path is unchanged for a retry.
// Each directory is handed to `made` (when not null) right after it is made,
// before the next one, so that the caller can note it as this process's own
// even when a later one fails.
Status CreateDirectoryChain(const char* path, int whole, DirectoryStep made) {
    size_t n = strlen(path);
    if (n > PATH_SIZE - 1) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "Create Directory", "%s", path);
    char prefix[PATH_SIZE];
    memcpy(prefix, path, n + 1);
    size_t start = 0;
    for (size_t i = n; i >= 1; i--) {
        if (!IsCutPoint(path, i, n, whole)) continue;
        prefix[i] = '\0';
        int32_t kind = PATH_NONE;
        ProbePath(prefix, &kind);
        prefix[i] = path[i];
        if (kind != PATH_NONE) {
            start = i + 1;
            break;
        }
    }
    for (size_t i = start + 1; i <= n; i++) {
        if (!IsCutPoint(path, i, n, whole)) continue;
        prefix[i] = '\0';
        Status s = CreateOneDirectory(prefix);
        if (s == STATUS_SUCCESS && made) s = made(prefix);
        prefix[i] = path[i];
        if (s != STATUS_SUCCESS) return s;
    }
    return STATUS_SUCCESS;
}

// Hands each directory of the path, cut as CreateDirectoryChain cuts it with
// the whole flag, to `step`, outermost first; the first failure ends the walk.
Status ForEachDirectoryOf(const char* path, DirectoryStep step) {
    size_t n = strlen(path);
    if (n > PATH_SIZE - 1) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "Create Directory", "%s", path);
    char prefix[PATH_SIZE];
    memcpy(prefix, path, n + 1);
    for (size_t i = 1; i <= n; i++) {
        if (!IsCutPoint(path, i, n, 1)) continue;
        prefix[i] = '\0';
        Status s = step(prefix);
        prefix[i] = path[i];
        if (s != STATUS_SUCCESS) return s;
    }
    return STATUS_SUCCESS;
}
