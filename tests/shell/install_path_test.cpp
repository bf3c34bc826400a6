/*
 * Checks the two demands made on an install path: it must be a full drive or share path of at most
 * INSTALL_PATH_MAX characters, and the uninstall command built from it must fit a registry value
 * whole. Tables of rows drive the first two tests, and each row's description goes into the
 * failure output. Refusals are read from the shared errorRecord, which is therefore preset before
 * each call. The limits of both functions meet in the last test, so INSTALL_PATH_MAX and
 * REGISTRY_VALUE_SIZE can only be changed together.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>

#include "shell/install_path.h"
#include "sysops/registry.h"

namespace {

struct PathCase {
    const char* what;
    std::string path;
    bool accepted;
    int32_t code;
    const char* textStart;
};

const char NOT_FULL[] = "The install path is not a full path. Go back and choose a full path such as C:\\Dictionaries.";

TEST(CheckInstallPath, RefusesEmptyTooLongAndPartialPaths) {
    // The limit is 244, so a drive path of 3 + 241 characters passes and one of 3 + 242 = 245
    // fails. The row of 245 plain letters breaks both rules and must report the length.
    const PathCase cases[] = {
        {"an ordinary path", "C:\\Program Files\\Tamberlyn\\Dizedudeviro", true, 0, ""},
        {"a drive's root", "d:\\", true, 0, ""},
        {"a share", "\\\\server\\share\\Dict", true, 0, ""},
        {"a share's root", "\\\\server\\share\\", true, 0, ""},
        {"one character", "x", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"relative", "Dict\\French", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"from the current drive's root", "\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"relative to a drive's current directory", "C:Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a drive alone", "C:", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a share without its backslash", "\\\\server\\share", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a server without a share", "\\\\server\\", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a share without a server", "\\\\\\share\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a digit for a drive", "1:\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a device path", "\\\\?\\C:\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a device path to a share", "\\\\?\\UNC\\server\\share\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a local device", "\\\\.\\C:\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"too long is said before not full", std::string(INSTALL_PATH_MAX + 1, 'a'), false,
         ERROR_FILENAME_EXCED_RANGE, "The install path is too long"},
        {"exactly the longest accepted", "C:\\" + std::string(INSTALL_PATH_MAX - 3, 'a'), true, 0, ""},
        {"one character too many", "C:\\" + std::string(INSTALL_PATH_MAX - 2, 'a'), false, ERROR_FILENAME_EXCED_RANGE,
         "The install path is too long: it has 245 characters, and at most 244 are allowed."},
        {"the longest the Directory page accepts", "C:\\" + std::string(256, 'a'), false,
         ERROR_FILENAME_EXCED_RANGE, "The install path is too long: it has 259 characters"},
        {"empty", "", false, ERROR_INVALID_NAME, "No install directory was given."},
    };
    for (const PathCase& row : cases) {
        SCOPED_TRACE(row.what);
        // No row expects either of these values, so a success that writes the code, or a refusal
        // that writes no text, shows up.
        errorRecord.code = -1;
        strcpy(errorRecord.text, "untouched");
        Status status = CheckInstallPath(row.path.c_str());
        if (row.accepted) {
            EXPECT_EQ(STATUS_SUCCESS, status);
            EXPECT_EQ(-1, errorRecord.code) << "success must leave the record alone";
        } else {
            EXPECT_NE(STATUS_SUCCESS, status);
            // Back and retry differ from success too, so being unequal to success does not yet
            // make a status a plain failure.
            EXPECT_NE(STATUS_BACK, status);
            EXPECT_NE(STATUS_RETRY, status);
            EXPECT_EQ(row.code, errorRecord.code);
            // Only the start is compared, because a text such as NOT_FULL goes on with the path,
            // which the next check looks for.
            EXPECT_EQ(0, strncmp(row.textStart, errorRecord.text, strlen(row.textStart))) << errorRecord.text;
            if (row.code == ERROR_BAD_PATHNAME) {
                EXPECT_NE(nullptr, strstr(errorRecord.text, ("was: " + row.path).c_str())) << "names the path";
            }
        }
    }
}

struct UninstallCase {
    const char* what;
    const char* path;
    const char* expected;
};

TEST(ComposeUninstallString, QuotesBothNamesAndKeepsThePathAsTyped) {
    const UninstallCase cases[] = {
        {"ordinary", "C:\\Dict", "\"C:\\Dict\\Uninstall.exe\" \"C:\\Dict\\install.log\""},
        {"trailing backslash doubles", "C:\\Dict\\", "\"C:\\Dict\\\\Uninstall.exe\" \"C:\\Dict\\\\install.log\""},
        {"percent signs stay", "C:\\100%d\\%s", "\"C:\\100%d\\%s\\Uninstall.exe\" \"C:\\100%d\\%s\\install.log\""},
    };
    for (const UninstallCase& row : cases) {
        SCOPED_TRACE(row.what);
        char out[REGISTRY_VALUE_SIZE];
        ASSERT_EQ(STATUS_SUCCESS, ComposeUninstallString(row.path, out, sizeof out));
        EXPECT_STREQ(row.expected, out);
        // The path appears twice. Around it, \Uninstall.exe adds 14 characters, \install.log 12,
        // and the four quotes and the space 5, which makes 31.
        EXPECT_EQ(2 * strlen(row.path) + 31, strlen(out));
    }
}

// The longest accepted path must give a command line that fits the registry
// value whole; one more character must not.
TEST(ComposeUninstallString, LongestAcceptedPathFitsTheRegistryValue) {
    // This path gives 2 * 244 + 31 = 519 characters, which fill the 520 bytes exactly with the
    // terminating null.
    std::string longest = "C:\\" + std::string(INSTALL_PATH_MAX - 3, 'a');
    char out[REGISTRY_VALUE_SIZE];
    ASSERT_EQ(STATUS_SUCCESS, ComposeUninstallString(longest.c_str(), out, sizeof out));
    EXPECT_EQ(size_t{REGISTRY_VALUE_SIZE - 1}, strlen(out));
    EXPECT_EQ(0, strcmp(out + strlen(out) - 12, "install.log\""));

    std::string tooLong = longest + "a";
    EXPECT_NE(STATUS_SUCCESS, ComposeUninstallString(tooLong.c_str(), out, sizeof out));
    // A command that does not fit is not left cut short in the buffer: the caller finds an empty
    // string.
    EXPECT_STREQ("", out);
}

}  // namespace
