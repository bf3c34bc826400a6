/*
 * Checks how the chooser splits a path, finds its root and depth, and turns a starting path into
 * one it can show. The first tests work on text alone, in tables that give the expected parts for
 * each path; Components and WalkedComponents collect those parts by repeated calls. The
 * NormaliseInitialPath tests look at the disk as well, so they build a TempTree and derive their
 * paths from its root.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "chooser/paths.h"
#include "sysops/files.h"
#include "tests/chooser/fixture.h"

namespace {

// Each call fills in one component and returns where to go on, or null when none is left, in which
// case the buffer is not used.
std::vector<std::string> Components(const char* path) {
    std::vector<std::string> parts;
    char component[PATH_SIZE];
    for (const char* p = path; (p = NextPathComponent(p, component, sizeof component)) != nullptr;)
        parts.push_back(component);
    return parts;
}

// PathDepth counts levels below a drive root, so "\a\b" and "rel\a" have depth 0 although they
// have several components.
struct PathCase {
    const char* path;
    std::vector<std::string> components;
    const char* root;
    int32_t depth;
};

TEST(PathOperations, TakePathsApart) {
    const PathCase cases[] = {
        {"c:\\a\\b", {"c:", "a", "b"}, "c:\\", 2},
        {"c:\\", {"c:"}, "c:\\", 0},
        {"c:\\a\\", {"c:", "a"}, "c:\\", 1},
        {"c:\\a", {"c:", "a"}, "c:\\", 1},
        {"c:\\\\a", {"c:", "", "a"}, "c:\\", 2},
        {"C:\\Program Files", {"C:", "Program Files"}, "C:\\", 1},
        {"", {}, "\\", 0},
        {"\\a\\b", {"", "a", "b"}, "\\", 0},
        {"rel\\a", {"rel", "a"}, "rel\\", 0},
        {"c:", {"c:"}, "c:\\", 0},
    };
    for (const PathCase& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.components, Components(row.path));
        char root[PATH_SIZE];
        EXPECT_EQ(STATUS_SUCCESS, DriveRootOf(row.path, root, sizeof root));
        EXPECT_STREQ(row.root, root);
        // Starts at a value no path yields, so an expected 0 shows that the result was written.
        int32_t depth = -1;
        EXPECT_EQ(STATUS_SUCCESS, PathDepth(row.path, &depth));
        EXPECT_EQ(row.depth, depth);
        // The depth pointer may be null.
        EXPECT_EQ(STATUS_SUCCESS, PathDepth(row.path, nullptr));
    }
}

TEST(PathOperations, ComponentStartFindsEachLevel) {
    const char* path = "c:\\ab\\\\cd\\e";  // c:, ab, (empty), cd, e: depth 4
    // The backslashes are at 2, 5, 6 and 9. The empty component lies between those at 5 and 6, so
    // it starts at 6, on the second backslash itself.
    const int offsets[] = {0, 3, 6, 7, 10};
    for (int n = 0; n <= 4; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(path + offsets[n], ComponentStart(path, n));
    }
    EXPECT_EQ(path + strlen(path), ComponentStart(path, 5)) << "past the depth: the end";
    EXPECT_EQ(4, ComponentDepth(path));
    EXPECT_EQ(1, ComponentDepth("\\a")) << "levels of a path that is not a drive path";
    // The backslash at the end adds no level.
    EXPECT_EQ(1, ComponentDepth("rel\\a\\"));
}

// The chooser's view of a path: component 0 (a whole \\server\share for a
// network path), the root shown for it, the levels below it and where each
// level starts.
struct WalkCase {
    const char* path;
    std::vector<std::string> components;
    const char* root;
    int32_t depth;
    std::vector<std::string> levels;  // the text from ComponentStart(path, n), n = 1 .. depth
};

std::vector<std::string> WalkedComponents(const char* path) {
    std::vector<std::string> parts;
    char component[PATH_SIZE];
    // The first step differs from Components: FirstPathComponent takes "\\srv\sh" as one piece,
    // and NextPathComponent then continues behind it.
    const char* p = FirstPathComponent(path, component, sizeof component);
    for (; p != nullptr; p = NextPathComponent(p, component, sizeof component)) parts.push_back(component);
    return parts;
}

TEST(PathOperations, AShareIsOneComponent) {
    const WalkCase cases[] = {
        {"\\\\srv\\sh\\a\\b", {"\\\\srv\\sh", "a", "b"}, "\\\\srv\\sh\\", 2, {"a\\b", "b"}},
        {"\\\\srv\\sh\\a", {"\\\\srv\\sh", "a"}, "\\\\srv\\sh\\", 1, {"a"}},
        {"\\\\srv\\sh\\", {"\\\\srv\\sh"}, "\\\\srv\\sh\\", 0, {}},
        {"\\\\srv\\sh", {"\\\\srv\\sh"}, "\\\\srv\\sh\\", 0, {}},
        {"c:\\a\\b", {"c:", "a", "b"}, "c:\\", 2, {"a\\b", "b"}},
        {"c:\\", {"c:"}, "c:\\", 0, {}},
        // Not shares: taken apart as any other path.
        {"\\\\srv\\", {"", "", "srv"}, "\\", 2, {"\\srv\\", "srv\\"}},
        {"\\\\\\sh\\a", {"", "", "", "sh", "a"}, "\\", 4, {"\\\\sh\\a", "\\sh\\a", "sh\\a", "a"}},
    };
    for (const WalkCase& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.components, WalkedComponents(row.path));
        char root[PATH_SIZE];
        DriveRootOf(row.path, root, sizeof root);
        EXPECT_STREQ(row.root, root);
        EXPECT_EQ(row.depth, ComponentDepth(row.path));
        std::vector<std::string> levels;
        // Starts at 1 because component 0 is the drive or share, which is compared through the
        // root instead.
        for (int32_t n = 1; n <= row.depth; n++) levels.push_back(ComponentStart(row.path, n));
        EXPECT_EQ(row.levels, levels);
    }
}

TEST(NormaliseInitialPath, KeepsTheLongestPrefixThatExists) {
    TempTree tree;
    tree.Directory("Program Files");
    tree.File("Program Files\\readme.txt");
    const std::string base = tree.root;
    // The fields are std::string rather than char pointers because the paths are put together at
    // run time from the tree's root. In several rows base.substr(3) removes the leading "C:\", so
    // that the rest can follow a different beginning.
    struct Case {
        std::string what, path, expected;
    } cases[] = {
        {"missing tail cut off", base + "\\Program Files\\Some\\Where", base + "\\Program Files"},
        {"whole path exists", base + "\\Program Files", base + "\\Program Files"},
        {"a file counts as found", base + "\\Program Files\\readme.txt\\x", base + "\\Program Files\\readme.txt"},
        {"trailing backslash", base + "\\Program Files\\", base + "\\Program Files"},
        {"empty component adds no backslash", "C:\\\\" + base.substr(3), base},
        {"drive root", "C:\\", "C:\\"},
        {"drive without a drive kept alone", "q:\\x\\y", "q:\\"},
        {"empty text", "", "c:\\"},
        {"a drive alone", "C:", "C:\\"},
        {"an unreachable share kept alone", "\\\\nosuchserver\\share\\x", "\\\\nosuchserver\\share\\"},
        // Not full paths: the chooser does not walk them, so it never hands
        // back "\" or a path relative to where the program runs.
        {"the current drive's root", "\\", "c:\\"},
        {"from the current drive's root", "\\" + base.substr(3), "c:\\"},
        {"relative", "Program Files", "c:\\"},
        {"relative to a drive's current directory", "C:Dict", "c:\\"},
        {"a server without a share", "\\\\srv\\", "c:\\"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        char out[PATH_SIZE];
        // The filler makes a result without its terminating NUL show up as a mismatch.
        memset(out, '#', sizeof out);
        EXPECT_EQ(STATUS_SUCCESS, NormaliseInitialPath(out, row.path.c_str()));
        EXPECT_EQ(row.expected, out);
    }
}

// The buffer has 8 bytes beyond PATH_SIZE, and the filler at out[PATH_SIZE] must survive a text of
// 303 characters. No directory has the long name, so the drive root is what remains.
TEST(NormaliseInitialPath, TooLongTextStaysBounded) {
    std::string path = "C:\\" + std::string(300, 'x');
    char out[PATH_SIZE + 8];
    memset(out, '#', sizeof out);
    NormaliseInitialPath(out, path.c_str());
    EXPECT_STREQ("C:\\", out);
    EXPECT_EQ('#', out[PATH_SIZE]);
}

}  // namespace
