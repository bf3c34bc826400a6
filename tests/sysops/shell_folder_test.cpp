/*
 * Checks how the default install folder is put together: a version number read from a library
 * decides whether the shell is asked for the Program Files folder or a fixed path is used, and a
 * suffix is then joined on within the size of the buffer. The tests steer this through two pieces
 * of shared state, the global shellVersion and a machine-wide registry value. The fixture saves
 * both before a test changes them and puts them back afterwards, so the account running the tests
 * needs write access to that key.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include <string>

#include "sysops/files.h"
#include "sysops/shell_folder.h"
#include "sysops/status.h"
#include "tests/common/system_message.h"

namespace {

const char SUFFIX[] = "\\Tamberlyn\\Dizedudeviro";
const char CURRENT_VERSION[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char MOVED_FOLDER[] = "C:\\tests\\sysops\\Programs";

// The shell reads the Program Files folder from ProgramFilesDir below
// CurrentVersion. Each test may point it at a folder of its own, to tell the
// shell's answer from the fallback; the value is restored at the end, and
// shellVersion is restored to what start-up found.
class ShellFolderTest : public testing::Test {
protected:
    void SetUp() override {
        savedVersion = shellVersion;
        HKEY key;
        // A failed assertion here skips the test body, so a test never runs without the saved
        // value.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, 0, KEY_ALL_ACCESS, &key));
        // Goes in as the capacity of the buffer and comes back as the number of bytes stored.
        DWORD size = sizeof savedFolder;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr, (BYTE*)savedFolder, &size));
        RegCloseKey(key);
    }
    void TearDown() override {
        SetProgramFilesValue(savedFolder);
        // Innermost first, because RemoveDirectory takes only empty directories. Tests that never
        // moved the folder have nothing to remove, so the results are ignored.
        RemoveDirectoryA(MOVED_FOLDER);
        RemoveDirectoryA("C:\\tests\\sysops");
        RemoveDirectoryA("C:\\tests");
        shellVersion = savedVersion;
    }
    // Returns void because the ASSERT macros leave the function with a plain return.
    static void SetProgramFilesValue(const char* folder) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, 0, KEY_ALL_ACCESS, &key));
        // The size of a REG_SZ value includes the terminating zero, hence the + 1.
        RegSetValueExA(key, "ProgramFilesDir", 0, REG_SZ, (const BYTE*)folder, (DWORD)strlen(folder) + 1);
        RegCloseKey(key);
    }
    // Creates the two parents but not MOVED_FOLDER itself.
    static void MoveProgramFiles() {
        CreateDirectoryA("C:\\tests", nullptr);
        CreateDirectoryA("C:\\tests\\sysops", nullptr);
        SetProgramFilesValue(MOVED_FOLDER);
    }
    uint32_t savedVersion = 0;
    char savedFolder[MAX_PATH] = "";
};

TEST(GetShellVersion, ShellOfThisSystemAndLibrariesWithoutAVersion) {
    uint32_t version = GetShellVersion("Shell32.dll");
    // The major version is in the upper 16 bits and the minor in the lower, so 0x50000 is 5.0 and
    // 4.71 is 0x40047.
    EXPECT_GE(version, 0x50000u) << std::hex << version;
    EXPECT_EQ(0u, GetShellVersion("no-such-library.dll"));
    EXPECT_EQ(0u, GetShellVersion("kernel32.dll"));  // has no DllGetVersion

    // Cleared first, so that a match below can only come from InitShellServices.
    shellVersion = 0;
    EXPECT_EQ(STATUS_SUCCESS, InitShellServices());
    EXPECT_EQ(version, shellVersion);
}

TEST_F(ShellFolderTest, ShellIsAskedFromVersionFiveOn) {
    MoveProgramFiles();
    struct Row {
        const char* what;
        uint32_t version;
        std::string expected;
    };
    // 4.255 has a large minor number but is still below 5.0, so it must get the fallback.
    const Row rows[] = {
        {"no version", 0, std::string("C:\\Program Files") + SUFFIX},
        {"version 4.71", 0x40047, std::string("C:\\Program Files") + SUFFIX},
        {"version 4.255", 0x400FF, std::string("C:\\Program Files") + SUFFIX},
        {"version 5.0", 0x50000, std::string(MOVED_FOLDER) + SUFFIX},
        {"this system's version", savedVersion, std::string(MOVED_FOLDER) + SUFFIX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        shellVersion = row.version;
        char buffer[PATH_SIZE];
        // The filler leaves no zero in the buffer, so the comparison passes only if the call
        // terminates its result.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(STATUS_SUCCESS, GetDefaultInstallDir(nullptr, buffer, sizeof buffer, SUFFIX));
        EXPECT_STREQ(row.expected.c_str(), buffer);
    }
}

// Under this system the shell's answer is the prefix's own Program Files.
TEST_F(ShellFolderTest, DefaultInstallDirIsTheShellsProgramFilesAndTheSuffix) {
    shellVersion = savedVersion;
    char expected[MAX_PATH] = "";
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, expected, CSIDL_PROGRAM_FILES, FALSE));
    char buffer[PATH_SIZE];
    EXPECT_EQ(STATUS_SUCCESS, GetProgramFilesDir(nullptr, buffer));
    EXPECT_STREQ(expected, buffer);
    EXPECT_EQ(STATUS_SUCCESS, GetDefaultInstallDir(nullptr, buffer, sizeof buffer, SUFFIX));
    EXPECT_EQ(std::string(expected) + SUFFIX, buffer);
}

TEST_F(ShellFolderTest, FolderAndSuffixLongerThanAPathAreRefused) {
    shellVersion = 0;
    char buffer[PATH_SIZE];
    // The fallback has 16 characters, so the suffix is a backslash and 242 letters: 16 + 1 + 242 =
    // 259, the longest path that leaves room for the zero within MAX_PATH.
    std::string fits = "\\" + std::string(259 - strlen("C:\\Program Files") - 1, 's');
    EXPECT_EQ(STATUS_SUCCESS, GetDefaultInstallDir(nullptr, buffer, sizeof buffer, fits.c_str()));
    EXPECT_EQ(259u, strlen(buffer));

    std::string tooLong = fits + "s";
    EXPECT_EQ(FailureStatus(), GetDefaultInstallDir(nullptr, buffer, sizeof buffer, tooLong.c_str()));
    // On refusal the buffer keeps the folder without any part of the suffix.
    EXPECT_STREQ("C:\\Program Files", buffer);
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
    std::string head = SystemMessage(206) + "(GetDefaultInstallDir) (206) (C:\\Program Files\\sss";
    // Only the start of the message is compared.
    EXPECT_EQ(head, std::string(errorRecord.text).substr(0, head.size()));

    // A smaller buffer than a path bounds the result too.
    char small[24];
    memset(small, '#', sizeof small);
    // Folder and suffix need 16 + 23 characters and a zero, 40 bytes in all, but the folder alone
    // fits into 24.
    EXPECT_EQ(FailureStatus(), GetDefaultInstallDir(nullptr, small, sizeof small, SUFFIX));
    EXPECT_STREQ("C:\\Program Files", small);
    memset(small, '#', sizeof small);
    // With a size of 8 even the folder is cut, to 7 characters and the zero; small[8] shows that
    // nothing is written past the given size.
    EXPECT_EQ(FailureStatus(), GetDefaultInstallDir(nullptr, small, 8, SUFFIX));
    EXPECT_STREQ("C:\\Prog", small);
    EXPECT_EQ('#', small[8]);
}

}  // namespace
