/*
 * Checks how text is put into buffers of a fixed size: formatted, copied, shortened with an
 * ellipsis or appended, and how a decimal number is read back. A capacity counts the terminating
 * NUL, so 8 leaves room for 7 bytes of text. Formatting and copying cut what is too long between
 * UTF-8 characters, so a result can end before its capacity does, while appending refuses the
 * whole text instead. Tables hold the inputs beside the exact result, and the length returned is
 * compared as well as the text.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "sysops/format.h"

namespace {

struct FormatCase {
    const char* what;
    size_t capacity;
    const char* expected;
};

TEST(FormatText, FormatsAndCutsWithinCapacity) {
    const FormatCase cases[] = {
        {"everything fits", 64, "a:-12 b:4294967295 c:ff d:x e:% f:text"},
        {"cut at the capacity", 8, "a:-12 b"},
        {"one byte holds only the terminator", 1, ""},
    };
    for (const FormatCase& row : cases) {
        SCOPED_TRACE(row.what);
        char buffer[80];
        // The fill makes a byte that was not written recognisable. The buffer is larger than the
        // largest capacity in the table, 64, so that buffer[row.capacity] below is still inside
        // it.
        memset(buffer, '#', sizeof buffer);
        size_t n = FormatText(buffer, row.capacity, "a:%d b:%u c:%x d:%c e:%% f:%s", -12, 0xFFFFFFFFu, 255u, 'x',
                              "text");
        EXPECT_STREQ(row.expected, buffer);
        EXPECT_EQ(strlen(row.expected), n);
        EXPECT_EQ('#', buffer[row.capacity]) << "wrote past the capacity";
    }
}

TEST(FormatText, SignedExtremes) {
    char buffer[32];
    // The lowest int32_t has no positive counterpart, so digits taken from its negated signed
    // value would overflow.
    FormatText(buffer, sizeof buffer, "%d %d", (int32_t)0x80000000u, 0);
    EXPECT_STREQ("-2147483648 0", buffer);
}

TEST(CopyText, CutsAndTerminates) {
    char buffer[4];
    // The result is the length written, 3, not the 6 of the source that snprintf would return.
    EXPECT_EQ(3u, CopyText(buffer, sizeof buffer, "abcdef"));
    EXPECT_STREQ("abc", buffer);
}

// A cut never leaves part of a UTF-8 character behind (Zhe is 2 bytes, the
// euro sign 3, the emoji 4); a byte that no continuation byte follows is one
// of its own, and a text that fits is copied as it is, whatever it holds.
TEST(CopyText, CutsBetweenCharacters) {
    const struct {
        const char* text;
        size_t capacity;
        const char* expected;
    } cases[] = {
        {"a\xD0\x96", 3, "a"},
        {"a\xD0\x96", 4, "a\xD0\x96"},
        {"ab\xE2\x82\xAC", 4, "ab"},
        {"ab\xE2\x82\xAC", 5, "ab"},
        {"\xF0\x9F\x98\x80z", 4, ""},
        {"\xF0\x9F\x98\x80z", 5, "\xF0\x9F\x98\x80"},
        {"ab\xE9z", 4, "ab\xE9"},   // code page 1252, not UTF-8
        {"\x82\x82", 2, ""},          // stray continuation bytes
        {"\xD0", 2, "\xD0"},           // whole text: kept, even cut short
    };
    // Both functions must cut at the same place. With capacity 5 the euro row has room for 4
    // bytes: "ab" and two of the sign's three, which are dropped again.
    for (const auto& row : cases) {
        char copied[8];
        char formatted[8];
        EXPECT_EQ(strlen(row.expected), CopyText(copied, row.capacity, row.text)) << row.text;
        EXPECT_STREQ(row.expected, copied);
        EXPECT_EQ(strlen(row.expected), FormatText(formatted, row.capacity, "%s", row.text));
        EXPECT_STREQ(row.expected, formatted);
    }
}

struct CutCase {
    const char* what;
    std::string text;
    // The longest result in bytes, ellipsis included. Of 10 bytes with `most` 8 and `head` 2, the
    // ellipsis takes 3 and the tail gets the remaining 3: "ab...hij".
    size_t most;
    // Bytes to keep before the ellipsis, limited to `most` less 3: with both at 8, 5 are kept and
    // no tail follows.
    size_t head;
    size_t capacity;
    std::string expected;
};

// "\xC3\xA9" is one character (e acute) in UTF-8, "\xE2\x82\xAC" another (the
// euro sign): no cut falls inside either, so the result can be a little
// shorter than `most`, never longer.
TEST(CopyTextCut, WholeOrCutWithAnEllipsis) {
    const std::string e = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";
    const CutCase cases[] = {
        {"fits", "abcdef", 6, 2, 64, "abcdef"},
        {"empty", "", 6, 2, 64, ""},
        {"cut in the middle", "abcdefghij", 8, 2, 64, "ab...hij"},
        {"cut at the end", "abcdefghij", 8, 8, 64, "abcde..."},
        {"a character at the head's cut", "abcd" + e + "fghijk", 9, 5, 64, "abcd...k"},
        {"a character at the tail's cut", "abcdefg" + euro + "xy", 8, 2, 64, "ab...xy"},
        {"a character whole before the cut", "abc" + e + "fghij", 8, 5, 64, "abc" + e + "..."},
        {"the capacity cuts between characters", "ab" + euro + "cd", 64, 2, 5, "ab"},
        {"the capacity cuts the ellipsis", "abcdefghij", 8, 5, 7, "abcde."},
        {"room for the ellipsis alone", "abcdef", 3, 3, 64, "..."},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        char out[64];
        size_t n = CopyTextCut(out, c.capacity, c.text.data(), c.text.size(), c.most, c.head);
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_EQ(n, c.expected.size());
    }
    // A capacity of 0 has no room even for the terminator, so nothing may be written.
    char untouched[1] = {'x'};
    EXPECT_EQ(CopyTextCut(untouched, 0, "abc", 3, 8, 2), 0u);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(AppendTextWhole, RefusesWhatDoesNotFit) {
    char buffer[6] = "ab";
    // The 5 characters and their terminator fill the 6 bytes exactly.
    EXPECT_TRUE(AppendTextWhole(buffer, sizeof buffer, "cde"));
    EXPECT_STREQ("abcde", buffer);
    EXPECT_FALSE(AppendTextWhole(buffer, sizeof buffer, "f"));
    EXPECT_STREQ("abcde", buffer);
}

TEST(ScanDecimal, ReadsAsPercentDWould) {
    struct Row {
        const char* text;
        bool found;
        int32_t value;
        const char* rest;
    } rows[] = {
        {"12 34", true, 12, " 34"}, {"  -7x", true, -7, "x"}, {"+5", true, 5, ""},
        {"x1", false, 0, nullptr},  {"-", false, 0, nullptr}, {"", false, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A value no row expects, so that a failed scan can be seen to leave it alone.
        int32_t value = 99;
        const char* rest = ScanDecimal(row.text, &value);
        if (!row.found) {
            EXPECT_EQ(nullptr, rest);
            EXPECT_EQ(99, value);
            continue;
        }
        ASSERT_NE(nullptr, rest);
        EXPECT_EQ(row.value, value);
        EXPECT_STREQ(row.rest, rest);
    }
}

}  // namespace
