// A log's text in UTF-8: the mark that says it is UTF-8 already, and an
// earlier version's log in the system code page converted.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>

#include "product/product.h"
#include "sysops/log_encoding.h"
#include "sysops/status.h"
#include "sysops/wide_text.h"

namespace {

const std::string MARK = LOG_UTF8_MARK;
const std::string SUB(1, UNREADABLE_BYTE);

std::string Converted(const std::string& log, UINT codePage) {
    std::string out(LOG_UTF8_GROWTH * log.size(), '#');
    uint32_t used = 0;
    Status s = LogToUtf8(log.data(), (uint32_t)log.size(), codePage, out.data(), (uint32_t)out.size(), &used);
    if (s != STATUS_SUCCESS) return std::string("failed: ") + errorRecord.text;
    return out.substr(0, used);
}

TEST(LogEncoding, TheMarkIsTheByteOrderMarkAndItsLine) {
    struct Row {
        const char* what;
        std::string log;
        uint32_t markLength;
    } rows[] = {
        {"as the installer writes it", MARK + "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\n", 19},
        {"the mark alone", MARK, 19},
        {"saved again by an editor without the line", "\xEF\xBB\xBF" "dir:C:\\x\r\n", 3},
        {"an earlier version's log", "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\n", 0},
        {"the first two bytes of the mark only", "\xEF\xBB", 0},
        {"empty", "", 0},
    };
    static_assert(sizeof LOG_UTF8_MARK - 1 == 19);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.markLength, LogMarkLength(row.log.data(), (uint32_t)row.log.size()));
    }
}

// ASCII stays as it is in every code page; the other bytes are read in the
// given one, and a byte sequence it does not define becomes UNREADABLE_BYTE
// alone, the line breaks around it kept.
TEST(LogEncoding, ALogWithoutTheMarkIsReadInItsCodePage) {
    struct Row {
        const char* what;
        UINT codePage;
        std::string log;
        std::string expected;
    } rows[] = {
        {"French in 1252", 1252, "dir:C:\\Dictionnaire fran\xE7" "ais\\Donn\xE9" "es \xC9t\xE9\r\n",
         "dir:C:\\Dictionnaire français\\Données Été\r\n"},
        {"the euro sign, 3 bytes from 1", 1252, "\x80", "€"},
        {"Cyrillic in 1251", 1251, "newdir:C:\\\xD1\xEB\xEE\xE2\xE0\xF0\xFC\r\n", "newdir:C:\\Словарь\r\n"},
        {"Greek in 1253", 1253, "dir:C:\\\xD9mega\r\n", "dir:C:\\Ωmega\r\n"},
        {"Japanese in 932, two bytes a letter", 932, "dir:C:\\\x8E\xAB\x8F\x91\r\n", "dir:C:\\辞書\r\n"},
        {"a lead byte before the line break", 932, "file:C:\\\x82\r\nkey:x\r\n", "file:C:\\" + SUB + "\r\nkey:x\r\n"},
        {"a lead byte at the end", 932, "dir:\x82", "dir:" + SUB},
        {"a byte 932 does not define", 932, "dir:\xA0" "a", "dir:" + SUB + "a"},
        {"a byte 1253 does not define", 1253, "dir:\xAA", "dir:" + SUB},
        {"NUL bytes stay, for the readers to refuse", 1252, std::string("a\0b", 3), std::string("a\0b", 3)},
        {"a system whose code page is UTF-8", CP_UTF8, "dir:C:\\字\xC0\xAF\r\n", "dir:C:\\字" + SUB + SUB + "\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, Converted(row.log, row.codePage));
    }
}

// The tests' prefix is set to code page 1252, as a French or English
// Windows is; CP_ACP is what the readers pass.
TEST(LogEncoding, TheSystemCodePageIsTheDefault) {
    if (GetACP() != 1252) GTEST_SKIP() << "the prefix has code page " << GetACP() << ", not 1252";
    EXPECT_EQ("newdir:C:\\Donn\xC3\xA9" "es\r\n", Converted("newdir:C:\\Donn\xE9" "es\r\n", CP_ACP));
}

// A marked log is UTF-8 whatever the code page; only what is no part of a
// well-formed character is made unreadable.
TEST(LogEncoding, ALogWithTheMarkIsTakenAsUtf8AfterIt) {
    EXPECT_EQ("dir:C:\\Словарь\r\n", Converted(MARK + "dir:C:\\Словарь\r\n", 1252));
    EXPECT_EQ("dir:C:\\Словарь\r\n", Converted(MARK + "dir:C:\\Словарь\r\n", 932));
    EXPECT_EQ("file:" + SUB + SUB + "x\r\ndir:C:\\\r\n", Converted(MARK + "file:\xED\xA0x\r\ndir:C:\\\r\n", 1252));
    EXPECT_EQ("", Converted(MARK, 1252));
}

TEST(LogEncoding, WhatDoesNotFitIsRefusedAndNothingWrittenPastTheEnd) {
    std::string log = "dir:C:\\\xC9t\xE9\r\n";  // 14 bytes in UTF-8
    for (uint32_t capacity : {13u, 0u}) {
        SCOPED_TRACE(capacity);
        char out[32];
        memset(out, '#', sizeof out);
        uint32_t used = 99;
        EXPECT_EQ(FailureStatus(), LogToUtf8(log.data(), (uint32_t)log.size(), 1252, out, capacity, &used));
        EXPECT_EQ(0u, used);
        EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, errorRecord.code);
        EXPECT_EQ('#', out[capacity]);
    }
    char out[14];
    uint32_t used = 0;
    ASSERT_EQ(STATUS_SUCCESS, LogToUtf8(log.data(), (uint32_t)log.size(), 1252, out, sizeof out, &used));
    EXPECT_EQ(14u, used);
}

// The largest log a reader takes, in the bytes that grow most: LOG_UTF8_GROWTH
// times its size holds it, and reading it one character at a time through
// the system's table stays quick.
TEST(LogEncoding, TheLargestLogFitsItsGrowth) {
    std::string log(64 * 1024, '\x80');
    DWORD start = GetTickCount();
    std::string text = Converted(log, 1252);
    DWORD took = GetTickCount() - start;
    ASSERT_EQ(LOG_UTF8_GROWTH * log.size(), text.size());
    EXPECT_EQ("€€", text.substr(0, 6));
    EXPECT_LT(took, 1000u);
}

}  // namespace
