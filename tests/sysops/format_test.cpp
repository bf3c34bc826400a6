/*
 * Checks the text helpers that work in fixed buffers, where a capacity includes the terminator:
 * formatting and copying cut what does not fit, appending refuses it whole, and number scanning
 * leaves its output alone when there is no number.
 */
#include <gtest/gtest.h>

#include <string.h>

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
        // The '#' fill makes a write beyond the capacity visible. The buffer is larger than the
        // largest capacity, 64, so buffer[capacity] exists in every row.
        memset(buffer, '#', sizeof buffer);
        size_t n = FormatText(buffer, row.capacity, "a:%d b:%u c:%x d:%c e:%% f:%s", -12, 0xFFFFFFFFu, 255u, 'x',
                              "text");
        EXPECT_STREQ(row.expected, buffer);
        // The result counts what was stored, not what the full text would need: with capacity 8 it
        // is 7.
        EXPECT_EQ(strlen(row.expected), n);
        EXPECT_EQ('#', buffer[row.capacity]) << "wrote past the capacity";
    }
}

TEST(FormatText, SignedExtremes) {
    char buffer[32];
    // The smallest int32_t has no positive counterpart, so negating it as a signed number would
    // overflow.
    FormatText(buffer, sizeof buffer, "%d %d", (int32_t)0x80000000u, 0);
    EXPECT_STREQ("-2147483648 0", buffer);
}

TEST(CopyText, CutsAndTerminates) {
    char buffer[4];
    EXPECT_EQ(3u, CopyText(buffer, sizeof buffer, "abcdef"));
    EXPECT_STREQ("abc", buffer);
}

TEST(AppendTextWhole, RefusesWhatDoesNotFit) {
    char buffer[6] = "ab";
    // Two characters, three more and the terminator fill all 6 bytes.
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
        // 99 shows that a failed scan does not touch the output.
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
