// Tests of reading install.log line by line, the command line, and the table
// of what the installation writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysops/ascii_case.h"
#include "uninstall/log_lines.h"

namespace {

// Feeds strings built in place to the functions that read a log, split a command line and vet
// names, and compares the results with literals. Two of those functions work as cursors:
// NextLogLine moves an offset through a buffer and NextArgument returns the place to go on from,
// so the tests call them in a loop until they report the end. The vetting functions are called
// once per string, with accepted spellings next to near misses. The tests share no state and can
// run in any order.
struct ReadLine {
    int kind;
    std::string text;
    std::string argument;
};

std::vector<ReadLine> ReadAll(const std::string& data) {
    std::vector<ReadLine> lines;
    // NextLogLine moves this on with each line it returns, so it has to start at 0 and be left
    // alone between calls.
    uint32_t offset = 0;
    LogLine line;
    while (NextLogLine(data.data(), (uint32_t)data.size(), &offset, &line)) {
        // The argument is the tail of text that starts at index line.argument. Both are copied
        // into strings because the next call fills the same LogLine again.
        lines.push_back({line.kind, line.text, line.text + line.argument});
        // Stops at 101 lines, so that a reader that fails to move its offset on makes the size
        // checks fail instead of looping forever.
        if (lines.size() > 100) break;
    }
    return lines;
}

TEST(NextLogLine, ReadsTheInstallersLinesNewestFirst) {
    std::string log =
        "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\n"
        "file:C:\\Program Files\\Tamberlyn\\Dizedudeviro\\French.dic\r\n"
        "dir:C:\\Program Files\\Tamberlyn\\Dizedudeviro\r\n";
    // The lines come back in the order they stand in the text, top to bottom: the key, the file,
    // then the directory.
    std::vector<ReadLine> lines = ReadAll(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, LOG_LINE_KEY);
    EXPECT_EQ(lines[0].argument, "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\");
    EXPECT_EQ(lines[1].kind, LOG_LINE_FILE);
    EXPECT_EQ(lines[1].argument, "C:\\Program Files\\Tamberlyn\\Dizedudeviro\\French.dic");
    EXPECT_EQ(lines[2].kind, LOG_LINE_DIR);
    EXPECT_EQ(lines[2].argument, "C:\\Program Files\\Tamberlyn\\Dizedudeviro");
}

struct LineCase {
    const char* what;
    std::string data;
    int kind;          // of the only line read
    std::string text;  // as the message names it
};

// The line's kind by its prefix; how lines are split, and which are invalid,
// is the shared reader's (tests/sysops/record_lines_test.cpp).
TEST(NextLogLine, KindsOfLines) {
    // A known prefix counts only in lower case and with something valid after it; otherwise the
    // line is LOG_LINE_OTHER. In the last case the 5 characters of "file:" and
    // INSTALL_RECORD_LINE_MAX - 4 x's come to one more than the maximum; the text is then cut to 5
    // + (maximum - 8) + 3 dots, exactly the maximum.
    const LineCase cases[] = {
        {"a directory that was made", "newdir:C:\\a\r\n", LOG_LINE_NEW_DIR, "newdir:C:\\a"},
        {"a key that was made", "newkey:HKLM\\Software\\Tamberlyn\r\n", LOG_LINE_NEW_KEY,
         "newkey:HKLM\\Software\\Tamberlyn"},
        {"unknown prefix", "run:cmd.exe\r\n", LOG_LINE_OTHER, "run:cmd.exe"},
        {"prefix in capitals", "FILE:C:\\a\r\n", LOG_LINE_OTHER, "FILE:C:\\a"},
        {"prefix and nothing", "file:\r\n", LOG_LINE_OTHER, "file:"},
        {"a control character after a known prefix", "file:C:\\a\tb\r\n", LOG_LINE_OTHER, "file:C:\\a?b"},
        {"longer than the installer writes", "file:" + std::string(INSTALL_RECORD_LINE_MAX - 4, 'x') + "\r\n",
         LOG_LINE_OTHER, "file:" + std::string(INSTALL_RECORD_LINE_MAX - 8, 'x') + "..."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ReadLine> lines = ReadAll(c.data);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, c.kind);
        EXPECT_EQ(lines[0].text, c.text);
    }
}

struct ArgumentCase {
    const char* what;
    const char* commandLine;
    std::vector<std::string> arguments;
};

TEST(NextArgument, SplitsOurOwnQuoting) {
    const ArgumentCase cases[] = {
        {"the uninstall entry's form", "\"C:\\Program Files\\D\\Uninstall.exe\" \"C:\\Program Files\\D\\install.log\"",
         {"C:\\Program Files\\D\\Uninstall.exe", "C:\\Program Files\\D\\install.log"}},
        {"unquoted", "C:\\D\\Uninstall.exe C:\\D\\install.log", {"C:\\D\\Uninstall.exe", "C:\\D\\install.log"}},
        {"extra blanks and tabs", "  a \t  b  ", {"a", "b"}},
        {"a backslash before the closing quote", "\"C:\\D\\\" x", {"C:\\D\\", "x"}},
        {"an unclosed quote runs to the end", "\"C:\\D x", {"C:\\D x"}},
        {"empty quotes", "\"\" x", {"", "x"}},
        {"nothing", "", {}},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        const char* p = c.commandLine;
        char argument[64];
        int found = 0;
        while ((p = NextArgument(p, argument, sizeof argument, &found)) && found) got.push_back(argument);
        // Null means an argument was refused; the plain end of the line is a non-null pointer with
        // found at 0. Empty quotes still set found, so an empty argument does not end the loop.
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(got, c.arguments);
    }
}

TEST(NextArgument, RefusesAnArgumentThatDoesNotFit) {
    // Room for seven characters and the terminating null: 1234567 just fits, 12345678 is one too
    // many and is refused, not cut.
    char argument[8];
    // Starts at 1 so that the 0 expected at the end must have been written by a call.
    int found = 1;
    EXPECT_NE(NextArgument("1234567 x", argument, sizeof argument, &found), nullptr);
    EXPECT_STREQ(argument, "1234567");
    EXPECT_EQ(NextArgument("\"12345678\"", argument, sizeof argument, &found), nullptr);
    EXPECT_EQ(found, 0);
}

TEST(InstalledRegistryPath, OnlyThePathsTheInstallerWrites) {
    // The closing backslash marks a key; a path without one names a value of the key before it.
    // Appending "DisplayName" therefore gives a value.
    const std::string uninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TamberlynDictionaries\\";
    const std::string accepted[] = {
        "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\", uninstallKey, uninstallKey + "DisplayName",
        uninstallKey + "UninstallString", uninstallKey + "Contact", uninstallKey + "Publisher",
        uninstallKey + "HelpLink", uninstallKey + "URLInfoAbout", uninstallKey + "DisplayIcon",
        uninstallKey + "DisplayVersion", uninstallKey + "InstallLocation", uninstallKey + "EstimatedSize",
        uninstallKey + "NoModify", uninstallKey + "NoRepair",
    };
    for (const std::string& path : accepted) {
        SCOPED_TRACE(path);
        const char* known = InstalledRegistryPath(path.c_str());
        // Has to stop the test on null, since the comparison below would read through the pointer.
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(path, known);
    }
    // The match is exact, case and root name included, although the registry itself ignores case.
    const std::string refused[] = {
        "HKLM\\Software\\Tamberlyn\\Dizedudeviro",       // the value "Dizedudeviro" of key Tamberlyn
        "HKLM\\Software\\Tamberlyn\\",                   // the parent
        "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\Other",
        "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\Sub\\",
        "HKEY_LOCAL_MACHINE\\Software\\Tamberlyn\\Dizedudeviro\\",
        "hklm\\software\\tamberlyn\\dizedudeviro\\",
        "HKCU\\Software\\Tamberlyn\\Dizedudeviro\\",
        uninstallKey + "DisplayName\\",
        uninstallKey + "displayicon",
        uninstallKey + "NoRemove",
        uninstallKey + "EstimatedSize\\",
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\",
        "",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(InstalledRegistryPath(path.c_str()), nullptr);
    }
}

// Windows ignores case and drops a trailing blank or dot, and ::$DATA names a file's main stream,
// so several of the refused names could open French.dic itself. They are refused because only the
// exact spelling counts.
TEST(IsInstalledFileName, ExactNamesOnly) {
    EXPECT_TRUE(IsInstalledFileName("French.dic"));
    EXPECT_TRUE(IsInstalledFileName("Uninstall.exe"));
    for (const char* name : {"french.dic", "FRENCH~1.DIC", "French.dic ", "French.dic.", "install.log",
                             "licence.txt", "French.dic::$DATA", ""})
        EXPECT_FALSE(IsInstalledFileName(name)) << name;
}

// The bytes E9 and C9 differ only in bit 0x20, and so do [ and {, just like a letter's two cases.
// A fold that flipped that bit without checking for a letter would wrongly match both pairs.
TEST(SameTextIgnoringAsciiCase, OnlyAsciiLettersFold) {
    EXPECT_TRUE(SameTextIgnoringAsciiCase("C:\\Program Files\\", "c:\\PROGRAM FILES\\"));
    EXPECT_FALSE(SameTextIgnoringAsciiCase("C:\\a", "C:\\a\\"));
    EXPECT_FALSE(SameTextIgnoringAsciiCase("C:\\\xe9", "C:\\\xc9"));  // é and É: refused, never wrongly taken
    EXPECT_FALSE(SameTextIgnoringAsciiCase("C:\\[", "C:\\{"));
}

}  // namespace
