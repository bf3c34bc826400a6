// install_path.cpp -- checks the install path before anything is written and
// builds the uninstall command line registered for it
#include "shell/install_path.h"

#include <string.h>
#include <windows.h>

#include "chooser/paths.h"
#include "product/product.h"
#include "sysops/format.h"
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

// A full path: a drive letter, a colon and a backslash, or \\server\share\.
// Anything else (Dict, \Dict, C:Dict) is read against the current directory
// or drive, which the system's program list does not share when it starts the
// uninstaller. The device forms \\?\ and \\.\ are no server's share: they
// bypass the system's reading of the path, and the uninstaller knows no root
// in them.
static bool IsFullInstallPath(const char* installPath) {
    if (IsDrivePath(installPath)) return true;
    size_t share = ShareRootLength(installPath);
    if (share == 0 || installPath[share] != '\\') return false;
    return !((installPath[2] == '?' || installPath[2] == '.') && installPath[3] == '\\');
}

// A path that would be cut somewhere later is refused here, before the first
// directory is made, so that no half-written installation points elsewhere.
// An empty path is refused too: the files would otherwise land in the root of
// the current drive, and so is a path that is not a full one. The path comes
// last in that text, so that a long one is what the record cuts.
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

// The path is used as typed: one ending in "\" gives two backslashes before
// each name, which the system reads as one.
Status ComposeUninstallString(const char* installPath, char* out, size_t capacity) {
    size_t needed = 2 * strlen(installPath) + UNINSTALL_STRING_EXTRA;
    if (needed >= capacity) {
        if (capacity > 0) out[0] = '\0';
        return RecordErrorText(ERROR_FILENAME_EXCED_RANGE, "The install path is too long for the uninstall entry.");
    }
    FormatText(out, capacity, UNINSTALL_FORMAT, installPath, installPath);
    return STATUS_SUCCESS;
}
