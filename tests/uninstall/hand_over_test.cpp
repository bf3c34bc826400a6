// Tests of the arguments the uninstaller starts its copy with: what the
// uninstaller writes the copy reads back whole, and the copy refuses
// anything else rather than delete by a guess.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "sysops/files.h"
#include "uninstall/hand_over.h"

namespace {

const char COPY[] = "C:\\windows\\Temp\\Uni1A2B3C4D.tmp\\Uninstall.exe";

FinisherArguments Arguments(int32_t levels, const std::string& program) {
    FinisherArguments arguments;
    memset(&arguments, 0, sizeof arguments);
    arguments.process = 124;
    arguments.ready = 128;
    arguments.report = 0x7FFFFFFC;
    arguments.levels = levels;
    strcpy(arguments.program, program.c_str());
    return arguments;
}

TEST(FinisherArguments, WhatIsWrittenIsReadBack) {
    // The longest program path there can be, and one with blanks.
    std::string longest = "C:\\" + std::string(PATH_SIZE - 1 - 3 - 14, 'p') + "\\Uninstall.exe";
    const struct {
        int32_t levels;
        std::string program;
        int32_t read;  // the levels read back
    } cases[] = {
        {1, "C:\\Program Files\\Tamberlyn\\Dizedudeviro\\Uninstall.exe", 1},
        {33, "C:\\Program Files\\Tamberlyn\\Dizedudeviro\\Uninstall.exe", 33},
        {0, longest, 0},
        {-5, "\\\\server\\share\\Dir\\Uninstall.exe", 0},  // none asked for is written as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_EQ(c.program.size() < (size_t)PATH_SIZE, true);
        FinisherArguments written = Arguments(c.levels, c.program);
        char line[3 * PATH_SIZE + 96];
        FormatFinisherCommandLine(COPY, &written, line, sizeof line);
        const char* rest = FinisherArgumentsOf(line);
        ASSERT_NE(rest, nullptr) << line;
        FinisherArguments read;
        ASSERT_TRUE(ParseFinisherArguments(rest, &read)) << line;
        EXPECT_EQ(read.process, written.process);
        EXPECT_EQ(read.ready, written.ready);
        EXPECT_EQ(read.report, written.report);
        EXPECT_EQ(read.levels, c.read);
        EXPECT_STREQ(read.program, c.program.c_str());
    }
}

TEST(FinisherArguments, OnlyTheFinisherArgumentInSecondPlaceMakesTheCopy) {
    const struct {
        const char* line;
        const char* rest;  // null: the uninstaller itself
    } cases[] = {
        {"\"C:\\x\\Uninstall.exe\" /finish 1 2 3 1 \"C:\\D\\Uninstall.exe\"", " 1 2 3 1 \"C:\\D\\Uninstall.exe\""},
        {"Uninstall.exe /finish", ""},
        {"\"C:\\D\\Uninstall.exe\" \"C:\\D\\install.log\"", nullptr},
        {"\"C:\\D\\Uninstall.exe\" /FINISH 1 2 3 1 \"C:\\D\\Uninstall.exe\"", nullptr},
        {"\"C:\\D\\Uninstall.exe\" /finishing 1 2 3 1 \"C:\\D\\Uninstall.exe\"", nullptr},
        {"\"C:\\D\\Uninstall.exe\" \"/finish\" 1 2 3 1 \"C:\\D\\Uninstall.exe\"", " 1 2 3 1 \"C:\\D\\Uninstall.exe\""},
        {"\"C:\\D\\Uninstall.exe\"", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* rest = FinisherArgumentsOf(c.line);
        if (c.rest) {
            ASSERT_NE(rest, nullptr) << c.line;
            EXPECT_STREQ(rest, c.rest) << c.line;
        } else {
            EXPECT_EQ(rest, nullptr) << c.line;
        }
    }
}

TEST(FinisherArguments, MalformedFormsAreRefused) {
    std::string tooLong = "1 2 3 1 \"C:\\" + std::string(PATH_SIZE, 'p') + "\\Uninstall.exe\"";
    const char* cases[] = {
        "",
        "1 2 3",                                        // no levels, no program
        "1 2 3 1",                                      // no program
        "1 2 3 1 \"\"",                                 // an empty one
        "1 2 3 \"C:\\D\\Uninstall.exe\"",               // no levels
        "0 2 3 1 \"C:\\D\\Uninstall.exe\"",             // no process
        "1 0 3 1 \"C:\\D\\Uninstall.exe\"",             // no event
        "1 2 0 1 \"C:\\D\\Uninstall.exe\"",             // no report
        "-1 2 3 1 \"C:\\D\\Uninstall.exe\"",
        "1x 2 3 1 \"C:\\D\\Uninstall.exe\"",
        "1 2 3 one \"C:\\D\\Uninstall.exe\"",
        "1 2 3 1 \"C:\\D\\setup.exe\"",                 // only a file named Uninstall.exe is deleted
        "1 2 3 1 \"C:\\D\\NotUninstall.exe\"",
        "1 2 3 1 \"C:\\D\\Uninstall.exe\\\"",
        tooLong.c_str(),                                // refused rather than cut
    };
    for (const char* text : cases) {
        FinisherArguments read;
        EXPECT_FALSE(ParseFinisherArguments(text, &read)) << text;
    }
    FinisherArguments read;
    EXPECT_TRUE(ParseFinisherArguments(" 1 2 3 1 \"C:\\D\\uninstall.EXE\"", &read));  // the name in any case
}

}  // namespace
