// confine.cpp -- canonical directories and the test whether a path names an
// entry right inside one
#include "uninstall/confine.h"

#include <windows.h>
#include <string.h>

#include "sysops/ascii_case.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os_removal.h"
#include "sysops/path_roots.h"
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
        if (length + 1 > PATH_SIZE - 1)
            return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetLongPathName", "%s", path);
        canonical[length] = '\\';
        canonical[length + 1] = '\0';
    }
    return STATUS_SUCCESS;
}

/* Whether the path names an entry right inside the directory (canonical, as
   CanonicalDirectory gives it). The path is made full, its last component
   must be a plain name (not empty, no stream after a colon, no wildcard), and
   the directory part, made canonical, must equal the directory, ignoring the
   case of ASCII letters only. `resolved` (PATH_SIZE) then receives the
   directory followed by that name: the caller acts on that text, never on the
   path it was given. Returns 0 for anything else, also for a path that the
   system cannot resolve, whose directory does not exist, or that is too long. */
int ResolveInDirectory(const char* path, const char* directory, char* resolved) {
    resolved[0] = '\0';
    char full[PATH_SIZE];
    DWORD length = 0;
    char* filePart = nullptr;
    if (OsGetFullPathName(path, sizeof full, full, &filePart, &length) != STATUS_SUCCESS) return 0;
    if (!strchr(full, '\\')) return 0;
    const char* name = FileNamePart(full);
    if (name[0] == '\0' || strpbrk(name, ":*?\"<>|/")) return 0;

    char parent[PATH_SIZE];
    CopyText(parent, sizeof parent, full);
    CutToDirectory(parent);
    char canonical[PATH_SIZE];
    if (CanonicalDirectory(parent, canonical) != STATUS_SUCCESS) return 0;
    if (!SameTextIgnoringAsciiCase(canonical, directory)) return 0;

    if (strlen(directory) + strlen(name) > PATH_SIZE - 1) return 0;
    CopyText(resolved, PATH_SIZE, directory);
    AppendTextWhole(resolved, PATH_SIZE, name);
    return 1;
}

/* How many levels the folder lies above the directory, both canonical as
   CanonicalDirectory gives them: 1 for its parent, 2 for the parent's parent.
   0 when the folder is not above the directory (the directory itself, a
   sibling, a name that only begins the same), and for the root of a drive or
   share, which is never removed, or any folder of a directory in a device
   form, which has no root that the uninstaller knows (FullRootLength). */
int LevelsAbove(const char* folder, const char* directory) {
    size_t n = strlen(folder);
    size_t root = FullRootLength(directory);
    size_t end = InnermostFolder(directory, root);
    for (int levels = 1; end != 0 && (end = NextFolderOutward(directory, end, root)) != 0; levels++) {
        if (end + 1 != n) continue;
        char head[PATH_SIZE];
        memcpy(head, directory, end + 1);  // with the backslash after it, as the folder has one
        head[end + 1] = '\0';
        return SameTextIgnoringAsciiCase(head, folder) ? levels : 0;
    }
    return 0;
}
