// confine.cpp -- canonical directories and the test whether a path names an
// entry right inside one
#include "uninstall/confine.h"

#include <windows.h>
#include <string.h>

#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/name_case.h"
#include "sysops/os_removal.h"
#include "uninstall/log_lines.h"

/* The canonical form of a directory, into a PATH_SIZE buffer: the full path
   (relative parts, "." and "..", forward slashes resolved by the system),
   every component in its long form (so "PROGRA~1" and "Program Files" are
   one directory), and exactly one trailing backslash. The directory must
   exist: its long form is read from the file system. */
Status CanonicalDirectory(const char* path, char* canonical) {
    char full[PATH_SIZE];
    DWORD length = 0;
    char* filePart = nullptr;
    Status s = OsGetFullPathName(path, sizeof full, full, &filePart, &length);
    if (s != STATUS_SUCCESS) return s;
    // A drive's root keeps its backslash: "C:" alone is the current directory
    // of drive C.
    while (length > 3 && full[length - 1] == '\\') full[--length] = '\0';
    s = OsGetLongPathName(full, canonical, PATH_SIZE, &length);
    if (s != STATUS_SUCCESS) return s;
    if (length == 0 || canonical[length - 1] != '\\') {
        if (length + 1 > PATH_SIZE - 1 || Utf16Length(canonical) + 1 > MAX_PATH - 1)
            return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetLongPathName", "%s", path);
        canonical[length] = '\\';
        canonical[length + 1] = '\0';
    }
    return STATUS_SUCCESS;
}

/* Whether the path names an entry right inside the directory (canonical, as
   CanonicalDirectory gives it). The path is made full, its last component
   must be a plain name (not empty, no stream after a colon, no wildcard), and
   the directory part, made canonical, must equal the directory, as the file
   system compares names (case folded over UTF-16, never through a code
   page). `resolved` (PATH_SIZE) then receives the
   directory followed by that name: the caller acts on that text, never on the
   path it was given. Returns 0 for anything else, also for a path that the
   system cannot resolve, whose directory does not exist, or that is too long. */
int ResolveInDirectory(const char* path, const char* directory, char* resolved) {
    resolved[0] = '\0';
    char full[PATH_SIZE];
    DWORD length = 0;
    char* filePart = nullptr;
    if (OsGetFullPathName(path, sizeof full, full, &filePart, &length) != STATUS_SUCCESS) return 0;
    char* last = strrchr(full, '\\');
    if (!last) return 0;
    const char* name = last + 1;
    if (name[0] == '\0' || strpbrk(name, ":*?\"<>|/")) return 0;

    char parent[PATH_SIZE];
    size_t parentLength = (size_t)(name - full);
    memcpy(parent, full, parentLength);
    parent[parentLength] = '\0';
    char canonical[PATH_SIZE];
    if (CanonicalDirectory(parent, canonical) != STATUS_SUCCESS) return 0;
    if (!SameNameIgnoringCase(canonical, directory)) return 0;

    if (strlen(directory) + strlen(name) > PATH_SIZE - 1 || Utf16Length(directory) + Utf16Length(name) > MAX_PATH - 1)
        return 0;
    CopyText(resolved, PATH_SIZE, directory);
    AppendTextWhole(resolved, PATH_SIZE, name);
    return 1;
}

/* The length of the root that a canonical path starts with, its separator
   included: 3 for "C:\", the length of "\\server\share\" for a share; 0 for
   any other form ("\\?\" and "\\.\" device paths among them), in which no
   folder above a directory is ever removed. */
size_t RootLength(const char* path) {
    char drive = (char)(path[0] | 0x20);
    if (drive >= 'a' && drive <= 'z' && path[1] == ':' && path[2] == '\\') return 3;
    if (path[0] != '\\' || path[1] != '\\') return 0;
    const char* server = path + 2;
    const char* serverEnd = strchr(server, '\\');
    if (!serverEnd || serverEnd == server) return 0;
    if (serverEnd - server == 1 && (server[0] == '?' || server[0] == '.')) return 0;
    const char* shareEnd = strchr(serverEnd + 1, '\\');
    if (!shareEnd || shareEnd == serverEnd + 1) return 0;
    return (size_t)(shareEnd - path) + 1;
}

/* How many levels the folder lies above the directory, both canonical as
   CanonicalDirectory gives them: 1 for its parent, 2 for the parent's parent.
   0 when the folder is not above the directory (the directory itself, a
   sibling, a name that only begins the same), and for the root of a drive or
   share, which is never removed. */
int LevelsAbove(const char* folder, const char* directory) {
    size_t n = strlen(folder);
    size_t root = RootLength(directory);
    if (root == 0 || n <= root || n >= strlen(directory) || folder[n - 1] != '\\') return 0;
    char head[PATH_SIZE];
    memcpy(head, directory, n);
    head[n] = '\0';
    if (!SameNameIgnoringCase(head, folder)) return 0;
    int levels = 0;
    for (const char* p = directory + n; *p; p++)
        if (*p == '\\') levels++;
    return levels;
}
