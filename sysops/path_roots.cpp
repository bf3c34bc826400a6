// path_roots.cpp -- the roots of paths and the folders above a directory
//
// A root is the part of a full path that names no folder of its own and is
// never created or removed: "C:\" on a drive, "\\server\share\" on a share,
// and in the device forms, which the system passes on without reading them,
// "\\?\" or "\\.\" and a device ("\\?\C:\", "\\?\Volume{...}\") or
// "\\?\UNC\" and a share. Each root here ends with its backslash: "C:" alone
// is the current directory of drive C, and "\\server\share" names no folder
// that a path could be joined to.
#include "sysops/path_roots.h"

#include <windows.h>
#include <string.h>

#include "sysops/ascii_case.h"
#include "sysops/files.h"
#include "sysops/format.h"

static bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDrivePath(const char* path) {
    return IsLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

// "server\share" at the start of `text`, both parts not empty, when a
// backslash or the end follows: its length; 0 for anything else.
static size_t ServerShareLength(const char* text) {
    const char* p = text;
    while (*p != '\0' && *p != '\\') p++;
    if (p == text || *p != '\\') return 0;
    const char* share = ++p;
    while (*p != '\0' && *p != '\\') p++;
    return p == share ? 0 : (size_t)(p - text);
}

// The length of "\\server\share" at the start of a path, when a backslash or
// the end follows it; 0 for any other path. It reads the text only: the
// device forms ("\\?\C:") have that shape too.
size_t ShareNameLength(const char* path) {
    if (path[0] != '\\' || path[1] != '\\') return 0;
    size_t length = ServerShareLength(path + 2);
    return length == 0 ? 0 : length + 2;
}

static bool IsDevicePrefix(const char* path) {
    return path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') && path[3] == '\\';
}

// After "\\?\" or "\\.\": "UNC\server\share\" or one device name and its
// backslash.
static size_t DeviceRootLength(const char* path) {
    const char* device = path + 4;
    if (AsciiLower(device[0]) == 'u' && AsciiLower(device[1]) == 'n' && AsciiLower(device[2]) == 'c' &&
        device[3] == '\\') {
        size_t share = ServerShareLength(device + 4);
        return share != 0 && device[4 + share] == '\\' ? 4 + 4 + share + 1 : 0;
    }
    const char* p = device;
    while (*p != '\0' && *p != '\\') p++;
    return p != device && *p == '\\' ? (size_t)(p - path) + 1 : 0;
}

// The root of a full path as both programs take an install directory: a
// drive or a share. A device form is none: the system's program list, the
// uninstall command line and the folders above it know no root in it.
size_t FullRootLength(const char* path) {
    if (IsDrivePath(path)) return 3;
    size_t share = ShareNameLength(path);
    if (share == 0 || path[share] != '\\') return 0;
    bool device = (path[2] == '?' || path[2] == '.') && path[3] == '\\';  // "\\?\" or "\\.\"
    return device ? 0 : share + 1;
}

PathRoot RootOfPath(const char* path) {
    if (IsDevicePrefix(path)) {
        size_t device = DeviceRootLength(path);
        return {device != 0 ? ROOT_DEVICE : ROOT_NONE, (uint32_t)device};
    }
    size_t full = FullRootLength(path);
    return {full == 0 ? ROOT_NONE : IsDrivePath(path) ? ROOT_DRIVE : ROOT_SHARE, (uint32_t)full};
}

/* The folders of a path below its root (`root` characters, as the caller's
   rule gives it), innermost first, each as the length of the path's text
   that names it, without a closing backslash: "C:\a\b\" gives "C:\a\b",
   then "C:\a". A doubled backslash names no folder between its two. 0 ends
   the walk: the root is never one of them, nor is any folder of a path
   without a root (root 0). */
size_t InnermostFolder(const char* path, size_t root) {
    size_t end = strlen(path);
    while (end > root && path[end - 1] == '\\') end--;
    return root != 0 && end > root ? end : 0;
}

size_t NextFolderOutward(const char* path, size_t end, size_t root) {
    while (end > root && path[end - 1] != '\\') end--;
    while (end > root && path[end - 1] == '\\') end--;
    return root != 0 && end > root ? end : 0;
}

Status JoinInDirectory(const char* directory, const char* name, char* path) {
    if (strlen(directory) > PATH_SIZE - 1)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "JoinPath", "%s\\%s", directory, name);
    CopyText(path, PATH_SIZE, directory);
    return JoinPath(path, name);
}
