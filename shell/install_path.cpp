// install_path.cpp -- checks the install path before anything is written and
// builds the uninstall command line registered for it
#include "shell/install_path.h"

#include <string.h>
#include <windows.h>

#include "product/product.h"
#include "sysops/format.h"
#include "sysops/path_roots.h"
#include "sysops/registry.h"

// "<path>\Uninstall.exe" "<path>\install.log": the quotes, the blank and the
// two names add 31 characters to twice the path.
static const char UNINSTALL_FORMAT[] = "\"%s\\" UNINSTALLER_NAME "\" \"%s\\" INSTALL_LOG_NAME "\"";
constexpr int UNINSTALL_STRING_EXTRA = 31;
static_assert(sizeof UNINSTALL_FORMAT - 1 - 2 * 2 == UNINSTALL_STRING_EXTRA);  // the format less its two %s

// Two limits meet at 244 characters: the uninstall command line (twice the
// path and 31 characters) must fit the 519 characters that a registry value
// is formatted into, and the longest file name joined to the path,
// "\Uninstall.exe", must leave a path of at most 259 characters.
static_assert(2 * INSTALL_PATH_MAX + UNINSTALL_STRING_EXTRA <= REGISTRY_VALUE_SIZE - 1);
static_assert(2 * (INSTALL_PATH_MAX + 1) + UNINSTALL_STRING_EXTRA > REGISTRY_VALUE_SIZE - 1);
static_assert(INSTALL_PATH_MAX + sizeof "\\" UNINSTALLER_NAME - 1 <= MAX_PATH - 1);

// Only a full path (FullRootLength: a drive or a share root) is normalised
// and accepted. Anything else (Dict, \Dict, C:Dict) is read against the
// current directory or drive, which the system's program list does not share
// when it starts the uninstaller; the device forms \\?\ and \\.\ bypass the
// system's reading of the path, and the uninstaller knows no root in them.

static bool IsTrimmed(char c) {
    return c == ' ' || c == '.';
}

// Whether the component of `length` characters is no name of its own: empty
// (two backslashes in a row), or only blanks and dots, which the system
// reads as nothing, as the folder itself (".") or the one above ("..").
static bool IsEmptyComponent(const char* component, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (!IsTrimmed(component[i])) return false;
    return true;
}

/* Brings a typed path into the form the system gives it, into `path`
   (`capacity` bytes; it may be `typed` itself, since the form is never
   longer): every "/" becomes "\", and after the root of a full path each
   component loses its trailing blanks and dots. The system drops those from
   the last component of every path it is given, and the installation makes
   its folders one at a time, each as the last component of its own call:
   "C:\trail.\Dict " makes C:\trail and C:\trail\Dict, which is therefore
   the path to check, record and register. Nothing else changes: no case,
   no short name, no backslash added or removed, and the server and share
   of \\server\share\ stay as typed. A component of only blanks and dots
   would name nothing and is left whole, for the check to refuse as typed;
   so is every component of a path that is not a full one, which the check
   refuses all the same. Fails only when `path` cannot hold the typed text. */
Status NormaliseInstallPath(const char* typed, char* path, size_t capacity) {
    size_t n = strlen(typed);
    if (n >= capacity) {
        if (capacity > 0) path[0] = '\0';
        return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "NormaliseInstallPath", "%s", typed);
    }
    for (size_t i = 0; i <= n; i++) path[i] = typed[i] == '/' ? '\\' : typed[i];
    size_t root = FullRootLength(path);
    if (root == 0) return STATUS_SUCCESS;
    size_t written = root;
    size_t next = root;
    while (path[next] != '\0') {
        size_t end = next;
        while (path[end] != '\0' && path[end] != '\\') end++;
        size_t kept = end;
        while (kept > next && IsTrimmed(path[kept - 1])) kept--;
        if (kept == next) kept = end;
        memmove(path + written, path + next, kept - next);
        written += kept - next;
        if (path[end] == '\\') {
            path[written++] = '\\';
            end++;
        }
        next = end;
    }
    path[written] = '\0';
    return STATUS_SUCCESS;
}

// A full path whose every component names something. A trailing backslash
// ends the path without a component after it.
static bool IsFullInstallPath(const char* installPath) {
    size_t root = FullRootLength(installPath);
    if (root == 0) return false;
    for (const char* component = installPath + root; *component != '\0';) {
        const char* end = strchr(component, '\\');
        size_t length = end ? (size_t)(end - component) : strlen(component);
        if (IsEmptyComponent(component, length)) return false;
        component += end ? length + 1 : length;
    }
    return true;
}

// The path is checked in its normal form (NormaliseInstallPath), the one
// that is created and recorded. A path that would be cut somewhere later is
// refused here, before the first directory is made, so that no half-written
// installation points elsewhere. An empty path is refused too: the files
// would otherwise land in the root of the current drive, and so is a path
// that is not a full one or has a component that names nothing. The path
// comes last in that text, so that a long one is what the record cuts.
Status CheckInstallPath(const char* installPath) {
    size_t length = strlen(installPath);
    if (length == 0) {
        return RecordErrorText(ERROR_INVALID_NAME,
                               "No install directory was given.\r\nGo back and enter the directory to install into.");
    }
    if (length > static_cast<size_t>(INSTALL_PATH_MAX)) {
        return RecordErrorText(ERROR_FILENAME_EXCED_RANGE,
                               "The install path is too long: it has %u characters, and at most %d are allowed.\r\n"
                               "Go back and choose a shorter path.",
                               static_cast<unsigned>(length), INSTALL_PATH_MAX);
    }
    if (!IsFullInstallPath(installPath)) {
        return RecordErrorText(ERROR_BAD_PATHNAME,
                               "The install path is not a full path. Go back and choose a full path such as "
                               "C:\\Dictionaries.\r\nThe path given was: %s",
                               installPath);
    }
    return STATUS_SUCCESS;
}

// The path is used as given, in its normal form: one ending in "\" gives two
// backslashes before each name, which the system reads as one.
Status ComposeUninstallString(const char* installPath, char* out, size_t capacity) {
    size_t needed = 2 * strlen(installPath) + UNINSTALL_STRING_EXTRA;
    if (needed >= capacity) {
        if (capacity > 0) out[0] = '\0';
        return RecordErrorText(ERROR_FILENAME_EXCED_RANGE, "The install path is too long for the uninstall entry.");
    }
    FormatText(out, capacity, UNINSTALL_FORMAT, installPath, installPath);
    return STATUS_SUCCESS;
}
