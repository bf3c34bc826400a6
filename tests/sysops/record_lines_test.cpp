// Tests of reading install.log and the journal line by line: where a line
// ends, and which lines no installation writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysops/record_lines.h"

namespace {

struct ReadLine {
    int valid;
    std::string text;
};

std::vector<ReadLine> ReadAll(const std::string& data) {
    std::vector<ReadLine> lines;
    uint32_t offset = 0;
    char text[RECORD_LINE_SIZE];
    int valid = 0;
    // `offset` is the reader's place in the data: it starts at 0 and each call moves it on, until
    // a call finds no further line.
    while (NextRecordLine(data.data(), (uint32_t)data.size(), &offset, text, &valid)) {
        lines.push_back({valid, text});
        // Ends the loop, should `offset` ever stop moving; the callers' checks on the number of
        // lines then fail.
        if (lines.size() > 100) break;
    }
    return lines;
}

struct LineCase {
    const char* what;
    std::string data;
    int valid;         // of the only line read
    std::string text;  // as a message names it
};

TEST(NextRecordLine, OddLines) {
    // "file:" is 5 characters, so this line has exactly INSTALL_RECORD_LINE_MAX and the next one a
    // single character more. The longer one is reported cut to the limit less 3, plus the
    // ellipsis; if that cut would split a character, the text ends one byte earlier.
    const std::string longest = "file:" + std::string(INSTALL_RECORD_LINE_MAX - 5, 'x');
    const std::string tooLong = "file:" + std::string(INSTALL_RECORD_LINE_MAX - 4, 'x');
    const LineCase cases[] = {
        {"bare LF", "dir:C:\\a\n", 1, "dir:C:\\a"},
        {"no line break at the end", "dir:C:\\a", 1, "dir:C:\\a"},
        {"CR at the very end", "dir:C:\\a\r", 1, "dir:C:\\a"},
        {"empty lines around", "\r\n\r\n\ndir:C:\\a\r\n\r\n", 1, "dir:C:\\a"},
        {"NUL inside", std::string("file:C:\\a\0b\r\n", 13), 0, "file:C:\\a?b"},
        {"CR inside", "file:C:\\a\rb\r\n", 0, "file:C:\\a?b"},
        {"tab inside", "file:C:\\a\tb\r\n", 0, "file:C:\\a?b"},
        {"as long as the installer writes", longest + "\r\n", 1, longest},
        {"longer than the installer writes", tooLong + "\r\n", 0, tooLong.substr(0, INSTALL_RECORD_LINE_MAX - 3) + "..."},
        {"too long, cut before a character", tooLong.substr(0, INSTALL_RECORD_LINE_MAX - 4) + "\xD0\xB4\xD0\xB4xxxx\r\n",
         0,
         tooLong.substr(0, INSTALL_RECORD_LINE_MAX - 4) + "..."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ReadLine> lines = ReadAll(c.data);
        // An ASSERT, since lines[0] below must exist.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].valid, c.valid);
        EXPECT_EQ(lines[0].text, c.text);
    }
}

// A log cut at every length yields only lines within the data and ends.
TEST(NextRecordLine, TruncatedAtEveryLength) {
    std::string log = "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\ndir:C:\\dir\r\n";
    // The lengths include 0 and cuts between CR and LF, where the CR alone has to end the line.
    for (size_t n = 0; n <= log.size(); n++) {
        SCOPED_TRACE(n);
        std::vector<ReadLine> lines = ReadAll(log.substr(0, n));
        // The whole log has two lines, and a cut may shorten one but never add another.
        EXPECT_LE(lines.size(), 2u);
        for (const ReadLine& line : lines) EXPECT_LE(line.text.size(), n);
    }
    EXPECT_TRUE(ReadAll("").empty());
    EXPECT_TRUE(ReadAll("\r\n\r\n").empty());
}

}  // namespace
