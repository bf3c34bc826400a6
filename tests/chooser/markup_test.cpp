/*
 * Checks the two directions of the item markup: EscapeMarkupText makes plain text fit for an item
 * string, and NextMarkupToken takes an item string apart into a letter and its argument.
 * ReadTokens drives the reader to the end of a string and collects the pieces, which the tests
 * compare with tables. The last test joins both directions and expects the text back unchanged.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "chooser/markup.h"

namespace {

// Reads a whole item string into "letter:argument" pieces.
std::vector<std::string> ReadTokens(const char* item, size_t capacity = 256) {
    // Each call returns where the next token starts, and that pointer is fed back in until the
    // terminating NUL. A letter of '\0' means nothing was read, as for a trailing backslash, and
    // adds no piece.
    std::vector<std::string> tokens;
    const char* p = item;
    while (*p != '\0') {
        char letter = '?';
        char argument[256];
        const char* next = NextMarkupToken(p, &letter, argument, capacity);
        EXPECT_GT(next, p) << "the reading must move on";
        // EXPECT_GT does not stop the test, so without this break a reader that stands still would
        // loop forever.
        if (next <= p) break;
        p = next;
        if (letter != '\0') tokens.push_back(std::string(1, letter) + ":" + argument);
    }
    return tokens;
}

struct EscapeCase {
    const char* what;
    const char* text;
    size_t capacity;
    const char* expected;
};

// Capacity counts the NUL. For "ab\cd" with 4 bytes, "ab" leaves room for one character before the
// NUL, so the two-character escape is dropped whole; with 5 bytes it fits.
TEST(EscapeMarkupText, EscapesBackslashesAndQuotesWithinCapacity) {
    const EscapeCase cases[] = {
        {"drive root", "c:\\", 16, "c:\\\\"},
        {"plain name", "docs", 16, "docs"},
        {"double quote", "a\"b", 16, "a\\\"b"},
        {"empty", "", 16, ""},
        {"cut before a whole character", "abcdef", 4, "abc"},
        {"an escape pair is never split", "ab\\cd", 4, "ab"},
        {"pair that just fits", "ab\\cd", 5, "ab\\\\"},
    };
    for (const EscapeCase& row : cases) {
        SCOPED_TRACE(row.what);
        char out[32];
        memset(out, '#', sizeof out);
        EXPECT_EQ(out, EscapeMarkupText(out, row.capacity, row.text));
        EXPECT_STREQ(row.expected, out);
        EXPECT_EQ('#', out[row.capacity]) << "wrote past the capacity";
    }
}

struct TokenCase {
    const char* what;
    const char* item;
    std::vector<std::string> tokens;
};

TEST(NextMarkupToken, ReadsItemStrings) {
    const TokenCase cases[] = {
        {"no leading backslash is one s token", "docs", {"s:docs"}},
        {"list item of the chooser", "\\t8\\l5 3\\sdocs", {"t:8", "l:5 3", "s:docs"}},
        {"doubled backslash is one", "\\sc:\\\\", {"s:c:\\"}},
        {"doubled backslash inside", "a\\\\b\\t4", {"s:a\\b", "t:4"}},
        {"escaped quote is a literal quote", "\\sa\\\"b", {"s:a\"b"}},
        {"unknown letter", "\\xjunk\\sname", {"x:junk", "s:name"}},
        {"trailing backslash gives no token", "ab\\", {"s:ab"}},
        {"lone backslash gives none", "\\", {}},
        {"token without argument", "\\c\\sbox", {"c:", "s:box"}},
        {"two texts in a row", "\\sab\\scd", {"s:ab", "s:cd"}},
    };
    for (const TokenCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.tokens, ReadTokens(row.item));
    }
}

TEST(NextMarkupToken, CutsLongArgumentsButFindsTheNextToken) {
    // A capacity of 4 holds "abc" and the NUL; the reader must still skip "defgh" to arrive at the
    // next backslash.
    EXPECT_EQ((std::vector<std::string>{"s:abc", "t:12"}), ReadTokens("\\sabcdefgh\\t12", 4));
}

TEST(NextMarkupToken, EscapedTextReadsBackUnchanged) {
    const char* texts[] = {"c:\\", "a\\b", "say \"hi\"", "\\\\server", "plain"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        char escaped[64];
        EscapeMarkupText(escaped, sizeof escaped, text);
        std::string item = std::string("\\l0 0\\s") + escaped;
        EXPECT_EQ((std::vector<std::string>{"l:0 0", std::string("s:") + text}), ReadTokens(item.c_str()));
    }
}

}  // namespace
