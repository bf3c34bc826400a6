/*
 * Runs tables of typed paths through the install path's check, its normalisation and the composing
 * of the uninstall command, comparing each result with the expected text. The pieces are tied by
 * one limit, INSTALL_PATH_MAX: the check refuses a longer path, and the last test shows that a
 * path of just that length still yields a command line that fits the registry value. The check
 * reports its reason through the shared errorRecord, so its loop resets that record before each
 * row. The other two functions write to a caller's buffer and are expected to leave it empty when
 * they refuse.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>

#include "shell/install_path.h"
#include "sysops/registry.h"

namespace {

// One row for the check. The code and textStart are compared only when accepted is false, so
// accepted rows carry 0 and an empty text as fillers. The path is a std::string because the rows
// at the length limit are built at run time.
struct PathCase {
    const char* what;
    std::string path;
    bool accepted;
    int32_t code;
    const char* textStart;
};

// Takes a string rather than a char because one letter may be several UTF-8 bytes, which
// std::string(count, character) cannot repeat. The count is therefore in letters: 241 Cyrillic
// ones give 482 bytes.
std::string Repeated(const char* character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++) text += character;
    return text;
}

// Only the start of the message; the loop looks separately for the refused path that the full text
// also quotes.
const char NOT_FULL[] = "The install path is not a full path. Go back and choose a full path such as C:\\Dictionaries.";

TEST(CheckInstallPath, RefusesEmptyTooLongAndPartialPaths) {
    // The limit is 244 characters, so "C:\" plus 241 letters is accepted and plus 242 is refused
    // as 245. The row beyond the BMP has 3 + 240 + 2 units, again 245. A path that is both too
    // long and not full must get the length error, which fixes the order of the two checks.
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
        // The limit counts characters as the system does, whatever their UTF-8
        // takes: 2 bytes for a Cyrillic letter, 3 for a CJK one, 4 for two
        // units beyond the BMP.
        {"the longest accepted in Cyrillic", "C:\\" + Repeated("д", INSTALL_PATH_MAX - 3), true, 0, ""},
        {"the longest accepted in CJK", "C:\\" + Repeated("字", INSTALL_PATH_MAX - 3), true, 0, ""},
        {"one Cyrillic letter too many", "C:\\" + Repeated("д", INSTALL_PATH_MAX - 2), false,
         ERROR_FILENAME_EXCED_RANGE,
         "The install path is too long: it has 245 characters, and at most 244 are allowed."},
        {"two units beyond the BMP are two characters",
         "C:\\" + Repeated("a", INSTALL_PATH_MAX - 4) + "\xF0\x9F\x98\x80", false, ERROR_FILENAME_EXCED_RANGE,
         "The install path is too long: it has 245 characters"},
        {"empty", "", false, ERROR_INVALID_NAME, "No install directory was given."},
        {"a trailing backslash ends it", "C:\\Dict\\", true, 0, ""},
        {"an empty component", "C:\\a\\\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"an empty component right after the root", "C:\\\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a component of blanks", "C:\\ \\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a last component of blanks", "C:\\Dict\\  ", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"the folder itself", "C:\\Dict\\.", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"the folder above", "C:\\a\\..\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"dots and blanks", "\\\\server\\share\\. .\\Dict", false, ERROR_BAD_PATHNAME, NOT_FULL},
        {"a name with dots inside", "C:\\a..b\\.Dict", true, 0, ""},
    };
    for (const PathCase& row : cases) {
        SCOPED_TRACE(row.what);
        // No row expects -1, so an accepted path that writes a code, even 0, is noticed, and so is
        // a refusal that sets none. It also keeps one row's error from passing for the next row's.
        errorRecord.code = -1;
        strcpy(errorRecord.text, "untouched");
        Status status = CheckInstallPath(row.path.c_str());
        if (row.accepted) {
            EXPECT_EQ(STATUS_SUCCESS, status);
            EXPECT_EQ(-1, errorRecord.code) << "success must leave the record alone";
        } else {
            EXPECT_NE(STATUS_SUCCESS, status);
            // A refusal must be a plain failure, distinct from the statuses for going back and for
            // retrying.
            EXPECT_NE(STATUS_BACK, status);
            EXPECT_NE(STATUS_RETRY, status);
            EXPECT_EQ(row.code, errorRecord.code);
            // Compares only as many characters as the row gives, so a row may stop before the part
            // of the message it does not care about.
            EXPECT_EQ(0, strncmp(row.textStart, errorRecord.text, strlen(row.textStart))) << errorRecord.text;
            if (row.code == ERROR_BAD_PATHNAME) {
                EXPECT_NE(nullptr, strstr(errorRecord.text, ("was: " + row.path).c_str())) << "names the path";
            }
        }
    }
}

struct NormalCase {
    const char* what;
    std::string typed;
    std::string normal;
};

// The form the install checks, creates and records: "/" made "\", trailing
// blanks and dots of every component dropped, nothing else touched.
TEST(NormaliseInstallPath, GivesThePathTheFormTheSystemGivesIt) {
    // Trimming applies only after the root of a full path: the drive, or the server and share,
    // keep their blanks and dots, and a path that is not full has only its slashes changed. A
    // component made up wholly of blanks or dots is kept, since dropping it would turn a path the
    // check refuses into a different one it accepts. In the row on case, the literal is split
    // after \xe9 because the following "e" would otherwise be read as another hex digit.
    const NormalCase cases[] = {
        {"unchanged", "C:\\Program Files\\Tamberlyn\\Dizedudeviro", "C:\\Program Files\\Tamberlyn\\Dizedudeviro"},
        {"trailing blanks", "C:\\trail\\Dict   ", "C:\\trail\\Dict"},
        {"a trailing dot", "C:\\trail\\Dict.", "C:\\trail\\Dict"},
        {"blanks and dots inside the path", "C:\\trail. \\mid . .\\Dict", "C:\\trail\\mid\\Dict"},
        {"blanks and dots inside names stay", "C:\\a b.c\\ lead", "C:\\a b.c\\ lead"},
        {"slashes only", "C:/fwd/Dict", "C:\\fwd\\Dict"},
        {"slashes mixed in", "C:\\mix/sub\\Dict", "C:\\mix\\sub\\Dict"},
        {"a slash after the drive", "C:/Dict", "C:\\Dict"},
        {"a share by slashes", "//server/share/Dict. ", "\\\\server\\share\\Dict"},
        {"the server and share stay", "\\\\server.\\share \\Dict", "\\\\server.\\share \\Dict"},
        {"a trailing slash stays a separator", "C:\\Dict /", "C:\\Dict\\"},
        {"a doubled backslash stays", "C:\\a\\\\Dict ", "C:\\a\\\\Dict"},
        {"a component of blanks is left for the check", "C:\\ \\Dict.", "C:\\ \\Dict"},
        {"so are dot components", "C:\\a\\..\\.\\Dict", "C:\\a\\..\\.\\Dict"},
        {"case stays", "c:\\\xc9T\xc9\\donn\xe9""es ", "c:\\\xc9T\xc9\\donn\xe9""es"},
        {"not a full path: only slashes change", "C: \\Dict ", "C: \\Dict "},
        {"a relative path", "Dict./x ", "Dict.\\x "},
        {"a device path", "\\\\?\\C:\\Dict ", "\\\\?\\C:\\Dict "},
        {"a drive's root", "D:/", "D:\\"},
        {"empty", "", ""},
    };
    for (const NormalCase& row : cases) {
        SCOPED_TRACE(row.what);
        char path[MAX_PATH];
        ASSERT_EQ(STATUS_SUCCESS, NormaliseInstallPath(row.typed.c_str(), path, sizeof path));
        EXPECT_EQ(row.normal, path);
        // In place, as the Directory page takes it, and once is enough.
        strcpy(path, row.typed.c_str());
        // Source and destination are the same buffer here, so the function must not overwrite text
        // it has yet to read.
        ASSERT_EQ(STATUS_SUCCESS, NormaliseInstallPath(path, path, sizeof path));
        EXPECT_EQ(row.normal, path);
        // Feeds the normal form back in; a second pass must change nothing.
        ASSERT_EQ(STATUS_SUCCESS, NormaliseInstallPath(path, path, sizeof path));
        EXPECT_EQ(row.normal, path);
    }
}

TEST(NormaliseInstallPath, RefusesABufferThatCannotHoldTheText) {
    // The room needed is measured on the typed text, before trimming. "C:\Dict " has 8 characters
    // and needs 9 bytes with its terminator, so it is refused although the trimmed "C:\Dict" would
    // fit in 8. "C:\Dic " needs exactly 8 and passes. The initial "x" shows that a refusal empties
    // the buffer.
    char path[8] = "x";
    EXPECT_NE(STATUS_SUCCESS, NormaliseInstallPath("C:\\Dict ", path, sizeof path));
    EXPECT_STREQ("", path);
    EXPECT_EQ(STATUS_SUCCESS, NormaliseInstallPath("C:\\Dic ", path, sizeof path));
    EXPECT_STREQ("C:\\Dic", path);
}

struct UninstallCase {
    const char* what;
    const char* path;
    const char* expected;
};

// The path goes in twice, unchanged: a closing backslash is not merged with the separator, and
// percent signs are not taken as format directives.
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
        // The fixed part is 31 characters: four quotes, one space, 14 for "\Uninstall.exe" and 12
        // for "\install.log". For "C:\Dict", 2 * 7 + 31 = 45.
        EXPECT_EQ(2 * strlen(row.path) + 31, strlen(out));
    }
}

// The longest accepted path must give a command line that fits the registry
// value whole; one more character must not.
TEST(ComposeUninstallString, LongestAcceptedPathFitsTheRegistryValue) {
    std::string longest = "C:\\" + std::string(INSTALL_PATH_MAX - 3, 'a');
    char out[REGISTRY_VALUE_SIZE];
    ASSERT_EQ(STATUS_SUCCESS, ComposeUninstallString(longest.c_str(), out, sizeof out));
    // With 244 characters the command has 2 * 244 + 31 = 519, which must equal the registry limit
    // exactly. Raising INSTALL_PATH_MAX or lengthening either file name breaks this equality, so
    // the limits have to change together.
    EXPECT_EQ(size_t{REGISTRY_VALUE_CHARACTERS}, strlen(out));
    // The last 12 characters, closing quote included, show that the end was not cut off.
    EXPECT_EQ(0, strcmp(out + strlen(out) - 12, "install.log\""));

    // Each further character of the path adds two to the command, giving 521 here. The buffer
    // still holds the previous command, so the empty string proves that a refusal clears it and
    // leaves no shortened command behind.
    std::string tooLong = longest + "a";
    EXPECT_NE(STATUS_SUCCESS, ComposeUninstallString(tooLong.c_str(), out, sizeof out));
    EXPECT_STREQ("", out);
}

}  // namespace
