// Tests of the rule that keeps the uninstaller inside its directory, on real
// directories: every path is resolved by the system as the uninstaller's are.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>

#include "sysops/files.h"
#include "uninstall/confine.h"

namespace {

// Nothing here removes this tree after the tests, so the set-up has to work when it is already
// there.
const std::string ROOT = "C:\\uninst-confine";
const std::string DIR = ROOT + "\\Install Directory Long";      // the uninstaller's directory
const std::string OTHER = ROOT + "\\Install Directory Other";   // a sibling with a similar short name

// Gives the path back unchanged when the call fails or the buffer is too small; in the latter case
// n is the size needed, not a length, hence the second comparison.
std::string ShortName(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return n && n < sizeof buffer ? std::string(buffer, n) : path;
}

// The same directory as Wine's drive Z: (the Unix root) shows it.
std::string ThroughDriveZ(const std::string& path) {
    char unixPath[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("WINEPREFIX", unixPath, sizeof unixPath);
    if (n == 0 || n >= sizeof unixPath) return "Z:\\nonexistent" + path.substr(2);
    std::string z = "Z:" + std::string(unixPath) + "\\drive_c" + path.substr(2);
    for (char& c : z)
        if (c == '/') c = '\\';
    return z;
}

class Confine : public testing::Test {
protected:
    // Runs once, before the first test of the suite. Parents come before children because
    // CreateDirectoryA makes one level only, and its result is not looked at, so directories left
    // by an earlier run do no harm. French.dic is put in the directory, its sibling and its
    // sub-directory, so that a path to either of the latter two is refused although the file
    // exists.
    static void SetUpTestSuite() {
        CreateDirectoryA(ROOT.c_str(), nullptr);
        CreateDirectoryA(DIR.c_str(), nullptr);
        CreateDirectoryA((DIR + "\\sub").c_str(), nullptr);
        CreateDirectoryA(OTHER.c_str(), nullptr);
        for (const std::string& file : {DIR + "\\French.dic", OTHER + "\\French.dic", DIR + "\\sub\\French.dic"}) {
            HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(h);
        }
    }

    // Every test gets the directory in its canonical form; a failed ASSERT here keeps the test's
    // body from running.
    void SetUp() override {
        ASSERT_EQ(CanonicalDirectory(DIR.c_str(), directory), STATUS_SUCCESS);
    }

    char directory[PATH_SIZE];
};

TEST_F(Confine, CanonicalDirectoryIsOneFormForEverySpelling) {
    EXPECT_EQ(std::string(directory), DIR + "\\");
    for (const std::string& spelling : {DIR + "\\", DIR + "\\\\", ShortName(DIR), DIR + "\\sub\\..", ROOT + "/Install Directory Long/"}) {
        SCOPED_TRACE(spelling);
        char canonical[PATH_SIZE];
        ASSERT_EQ(CanonicalDirectory(spelling.c_str(), canonical), STATUS_SUCCESS);
        EXPECT_EQ(std::string(canonical), DIR + "\\");
    }
    char canonical[PATH_SIZE];
    // A directory that does not exist is an error, while a drive's root is valid and keeps its
    // single backslash.
    EXPECT_NE(CanonicalDirectory((ROOT + "\\missing").c_str(), canonical), STATUS_SUCCESS);
    char root[PATH_SIZE];
    ASSERT_EQ(CanonicalDirectory("C:\\", root), STATUS_SUCCESS);
    EXPECT_STREQ(root, "C:\\");
}

struct PathCase {
    const char* what;
    std::string path;
    bool accepted;
    std::string name;  // the name after the directory when accepted
};

TEST_F(Confine, PathsInsideAndOutside) {
    const std::string shortDir = ShortName(DIR);
    const std::string shortOther = ShortName(OTHER);
    // ShortName returns its argument when there is no short form, and the short-name case below
    // would then test nothing but the sibling's long name.
    ASSERT_NE(shortOther, OTHER) << "Wine gives long names a short form";
    std::string upper = DIR;
    // toupper is undefined for negative values, which a plain char can hold.
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    std::string slashes = DIR + "\\French.dic";
    for (char& c : slashes)
        if (c == '\\') c = '/';
    // The accepted rows are all spellings of one file, and the result must carry DIR's own letter
    // case even where the input is in capitals. The refused rows include ones that reach the same
    // directory by another route, such as drive Z:, UNC or the device namespace.
    const PathCase cases[] = {
        {"as the installer writes it", DIR + "\\French.dic", true, "French.dic"},
        {"directory in other letter case", upper + "\\French.dic", true, "French.dic"},
        {"\"..\" that stays inside", DIR + "\\sub\\..\\French.dic", true, "French.dic"},
        {"\".\" components", DIR + "\\.\\French.dic", true, "French.dic"},
        {"forward slashes", slashes, true, "French.dic"},
        {"the directory's short name", shortDir + "\\French.dic", true, "French.dic"},
        {"doubled separators", ROOT + "\\\\Install Directory Long\\\\French.dic", true, "French.dic"},
        {"\"..\" that leaves", DIR + "\\..\\Install Directory Other\\French.dic", false, ""},
        {"\"..\" to the parent", DIR + "\\..\\French.dic", false, ""},
        {"a short name that resolves elsewhere", shortOther + "\\French.dic", false, ""},
        {"a sub-directory", DIR + "\\sub\\French.dic", false, ""},
        {"another drive", "D:" + DIR.substr(2) + "\\French.dic", false, ""},
        {"the same directory through drive Z:", ThroughDriveZ(DIR) + "\\French.dic", false, ""},
        {"UNC", "\\\\localhost\\C$" + DIR.substr(2) + "\\French.dic", false, ""},
        {"device namespace", "\\\\?\\" + DIR + "\\French.dic", false, ""},
        {"default data stream", DIR + "\\French.dic::$DATA", false, ""},
        {"named stream", DIR + "\\French.dic:hidden", false, ""},
        {"the directory itself", DIR + "\\", false, ""},
        {"wildcard", DIR + "\\*.dic", false, ""},
        {"relative to the current directory", "French.dic", false, ""},
        {"longer than a path", DIR + "\\" + std::string(300, 'a'), false, ""},
        {"empty", "", false, ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.path);
        char resolved[PATH_SIZE];
        int accepted = ResolveInDirectory(c.path.c_str(), directory, resolved);
        EXPECT_EQ(accepted != 0, c.accepted);
        // A refused path must leave an empty string. The buffer is not initialised here, so
        // ResolveInDirectory has to write to it on refusal too.
        EXPECT_EQ(std::string(resolved), c.accepted ? DIR + "\\" + c.name : "");
    }
}

// The system drops trailing dots and blanks of the last component; whatever
// it makes of them, an accepted path is only ever the directory and a plain
// name, which the name table then judges.
TEST_F(Confine, TrailingDotsAndBlanksNeverLeaveTheDirectory) {
    for (const std::string& path : {DIR + "\\French.dic.", DIR + "\\French.dic ", DIR + "\\French.dic. . ",
                                    DIR + ".\\French.dic", DIR + " \\French.dic", DIR + "\\sub.\\French.dic"}) {
        SCOPED_TRACE(path);
        char resolved[PATH_SIZE];
        // Refusal passes as well; only an accepted path is examined.
        if (ResolveInDirectory(path.c_str(), directory, resolved)) {
            std::string r = resolved;
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // search below begins just after the directory's backslash, and finding another one
            // would mean a sub-directory.
            ASSERT_EQ(r.rfind(DIR + "\\", 0), 0u);
            EXPECT_EQ(r.find('\\', DIR.size() + 1), std::string::npos);
        }
    }
}

struct LevelsCase {
    const char* what;
    std::string folder;  // canonical, as CanonicalDirectory gives it
    int levels;
};

// Only folders strictly above the directory count, never a root.
TEST_F(Confine, LevelsAboveCountsOnlyFoldersAboveAndNoRoot) {
    std::string upper = ROOT;
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    // "Install\" guards against a bare text comparison: "Install Directory Long" begins with the
    // same letters, but a blank follows where the component would have to end. The drive's root
    // gives 0 although it does lie above the directory.
    const LevelsCase cases[] = {
        {"the parent", ROOT + "\\", 1},
        {"the parent in other letter case", upper + "\\", 1},
        {"the directory itself", DIR + "\\", 0},
        {"a sibling", OTHER + "\\", 0},
        {"a name that only begins the same", ROOT + "\\Install\\", 0},
        {"a sub-directory", DIR + "\\sub\\", 0},
        {"the drive's root", "C:\\", 0},
        {"another drive", "D:" + ROOT.substr(2) + "\\", 0},
        {"without its trailing backslash", ROOT, 0},
    };
    for (const LevelsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LevelsAbove(c.folder.c_str(), directory), c.levels);
    }
    EXPECT_EQ(LevelsAbove("\\\\server\\share\\a\\", "\\\\server\\share\\a\\b\\c\\"), 2);
    EXPECT_EQ(LevelsAbove("\\\\server\\share\\", "\\\\server\\share\\a\\"), 0);
    EXPECT_EQ(LevelsAbove("\\\\?\\C:\\a\\", "\\\\?\\C:\\a\\b\\"), 0);
}

}  // namespace
