// Tests of the roots of paths and of the folders above a directory: one row
// per form of path, with what each rule makes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysops/files.h"
#include "sysops/path_roots.h"

namespace {

struct RootCase {
    const char* what;
    const char* path;
    int32_t form;
    size_t root;                       // RootOfPath's length
    size_t full;                       // FullRootLength
    std::vector<std::string> folders;  // below the root, innermost first
};

// The folders below a root of `root` characters, as the walk gives them.
std::vector<std::string> FoldersOf(const char* path, size_t root) {
    std::vector<std::string> folders;
    // `end` is the length of the part of the path that names a folder, and 0 ends the walk. The
    // limit of 50 turns a walk that never reaches the root into a failed comparison instead of an
    // endless loop.
    for (size_t end = InnermostFolder(path, root); end != 0 && folders.size() < 50;
         end = NextFolderOutward(path, end, root))
        folders.push_back(std::string(path, end));
    return folders;
}

TEST(PathRoots, EveryForm) {
    const RootCase cases[] = {
        {"a drive's root", "C:\\", ROOT_DRIVE, 3, 3, {}},
        {"a deep drive path", "c:\\a\\b\\c", ROOT_DRIVE, 3, 3, {"c:\\a\\b\\c", "c:\\a\\b", "c:\\a"}},
        {"a closing backslash", "C:\\a\\b\\", ROOT_DRIVE, 3, 3, {"C:\\a\\b", "C:\\a"}},
        {"a doubled backslash names no folder", "C:\\a\\\\b", ROOT_DRIVE, 3, 3, {"C:\\a\\\\b", "C:\\a"}},
        {"a drive without its backslash", "C:", ROOT_NONE, 0, 0, {}},
        {"a drive-relative path", "C:a\\b", ROOT_NONE, 0, 0, {}},
        {"no letter before the colon", "1:\\a", ROOT_NONE, 0, 0, {}},
        {"from the current drive's root", "\\a\\b", ROOT_NONE, 0, 0, {}},
        {"relative", "a\\b", ROOT_NONE, 0, 0, {}},
        {"empty", "", ROOT_NONE, 0, 0, {}},
        {"a share's root", "\\\\server\\share\\", ROOT_SHARE, 15, 15, {}},
        {"in a share",
         "\\\\server\\share\\a\\b",
         ROOT_SHARE,
         15,
         15,
         {"\\\\server\\share\\a\\b", "\\\\server\\share\\a"}},
        {"a share without its backslash", "\\\\server\\share", ROOT_NONE, 0, 0, {}},
        {"a server alone", "\\\\server\\", ROOT_NONE, 0, 0, {}},
        {"no server", "\\\\\\share\\a", ROOT_NONE, 0, 0, {}},
        {"no share", "\\\\server\\\\a", ROOT_NONE, 0, 0, {}},
        {"a long drive path", "\\\\?\\C:\\a\\b", ROOT_DEVICE, 7, 0, {"\\\\?\\C:\\a\\b", "\\\\?\\C:\\a"}},
        {"a device's drive", "\\\\.\\C:\\a", ROOT_DEVICE, 7, 0, {"\\\\.\\C:\\a"}},
        {"a long share path", "\\\\?\\UNC\\server\\share\\a", ROOT_DEVICE, 21, 0, {"\\\\?\\UNC\\server\\share\\a"}},
        {"UNC in other letter case", "\\\\?\\unc\\server\\share\\", ROOT_DEVICE, 21, 0, {}},
        {"a long share path without its share", "\\\\?\\UNC\\server\\", ROOT_NONE, 0, 0, {}},
        {"a volume", "\\\\?\\Volume{1}\\a", ROOT_DEVICE, 14, 0, {"\\\\?\\Volume{1}\\a"}},
        {"a device prefix alone", "\\\\?\\", ROOT_NONE, 0, 0, {}},
        {"a device without its backslash", "\\\\.\\C:", ROOT_NONE, 0, 0, {}},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.what);
        PathRoot root = RootOfPath(c.path);
        EXPECT_EQ(root.form, c.form);
        EXPECT_EQ(root.length, c.root);
        EXPECT_EQ(FullRootLength(c.path), c.full);
        EXPECT_EQ(FoldersOf(c.path, root.length), c.folders);
        // A root length of 0 must stop the walk at once, even for \\?\C:\a\b, which has two
        // folders when walked from its root of 7.
        if (c.full == 0) {
            EXPECT_TRUE(FoldersOf(c.path, c.full).empty());
        }
    }
}

// The text of \\server\share, which the chooser walks as one component, is
// read without regard to what the server's name is.
TEST(PathRoots, ShareName) {
    // The length ends before the backslash that follows the share, one less than the root's 15,
    // and that backslash need not be there.
    EXPECT_EQ(ShareNameLength("\\\\server\\share"), 14u);
    EXPECT_EQ(ShareNameLength("\\\\server\\share\\a"), 14u);
    // Here ? stands in the server's place and C: in the share's: 2 + 1 + 1 + 2 = 6.
    EXPECT_EQ(ShareNameLength("\\\\?\\C:\\a"), 6u);
    EXPECT_EQ(ShareNameLength("\\\\server\\"), 0u);
    EXPECT_EQ(ShareNameLength("\\\\server"), 0u);
    EXPECT_EQ(ShareNameLength("C:\\a"), 0u);
}

TEST(PathRoots, JoinInDirectory) {
    char path[PATH_SIZE];
    ASSERT_EQ(JoinInDirectory("C:\\a", "b.txt", path), STATUS_SUCCESS);
    EXPECT_STREQ(path, "C:\\a\\b.txt");
    // A directory that already ends in a backslash gets no second one.
    ASSERT_EQ(JoinInDirectory("C:\\a\\", "b.txt", path), STATUS_SUCCESS);
    EXPECT_STREQ(path, "C:\\a\\b.txt");
    // One short of a path's limit fits; one more is refused, never cut.
    const std::string directory = "C:\\" + std::string(PATH_SIZE - 1 - 3 - 2, 'd');
    // The directory has PATH_SIZE - 3 characters. The backslash and "x" bring it to PATH_SIZE - 1,
    // which leaves the last byte of `path` for the terminator; "xy" would need that byte too.
    ASSERT_EQ(JoinInDirectory(directory.c_str(), "x", path), STATUS_SUCCESS);
    EXPECT_EQ(strlen(path), (size_t)PATH_SIZE - 1);
    EXPECT_NE(JoinInDirectory(directory.c_str(), "xy", path), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_FILENAME_EXCED_RANGE);
    const std::string tooLong(PATH_SIZE, 'd');
    // The directory alone is already over the limit, whatever name follows.
    EXPECT_NE(JoinInDirectory(tooLong.c_str(), "x", path), STATUS_SUCCESS);
}

}  // namespace
