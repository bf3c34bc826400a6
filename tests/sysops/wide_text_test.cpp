// The conversions at the wrappers: names of several scripts there and back,
// through the file system too; names that do not fit; invalid UTF-8 and
// unpaired surrogates refused; the UTF-16 counts of the path limits; the
// texts the windows show, which replace what is not UTF-8.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>

#include "sysops/shown_text.h"
#include "sysops/status.h"
#include "sysops/wide_text.h"
#include "tests/common/system_message.h"
#include "tests/common/test_files.h"

namespace {

std::string Described(const char* operation, int32_t code, const std::string& detail) {
    return SystemMessage(code) + "(" + operation + ") (" + std::to_string(code) + ") (" + detail + ")";
}

std::string Repeated(const char* character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++) text += character;
    return text;
}

// UTF-8 as bytes, UTF-16 as the compiler makes it from the same source text.
struct Name {
    const char* what;
    const char* utf8;
    const wchar_t* utf16;
    bool folder;  // may be one folder's name
};

const Name NAMES[] = {
    {"ASCII", "Dictionaries", L"Dictionaries", true},
    {"Latin with accents", "Données Été français", L"Données Été français", true},
    {"Cyrillic", "Словарь Родина", L"Словарь Родина", true},
    {"Greek", "Ωmega λεξικό", L"Ωmega λεξικό", true},
    {"CJK", "字典 张伟", L"字典 张伟", true},
    {"an emoji beyond the BMP", "ok \xF0\x9F\x98\x80 done", L"ok \U0001F600 done", true},
    {"the edges of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                                 "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     L"\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", false},
    {"a whole path", "C:\\Словарь\\Données Été 字典", L"C:\\Словарь\\Données Été 字典", false},
};

TEST(WideText, NamesOfEveryScriptGoThereAndBackUnchanged) {
    for (const Name& name : NAMES) {
        SCOPED_TRACE(name.what);
        WCHAR wide[64];
        ASSERT_EQ(STATUS_SUCCESS, Utf8ToWide(name.utf8, wide, 64, "CreateFile"));
        EXPECT_EQ(std::wstring(name.utf16), std::wstring(wide));
        EXPECT_EQ(wcslen(name.utf16), Utf16Length(name.utf8));
        char back[256];
        ASSERT_EQ(STATUS_SUCCESS, WideToUtf8(wide, back, sizeof back, "FindFirstFile"));
        EXPECT_STREQ(name.utf8, back);
    }
}

// The same names made as folders with the W call and listed back, so that
// the system's own reading of the units agrees with ours.
TEST(WideText, NamesComeBackFromTheFileSystemAsTheyWereMade) {
    const std::wstring dir = L"C:\\tests\\wide_text";
    RemoveTreeWide(dir);
    CreateDirectoryW(L"C:\\tests", nullptr);
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    for (const Name& name : NAMES) {
        if (!name.folder) continue;
        SCOPED_TRACE(name.what);
        std::string path = "C:\\tests\\wide_text\\" + std::string(name.utf8);
        WCHAR wide[MAX_PATH];
        ASSERT_EQ(STATUS_SUCCESS, Utf8ToWide(path.c_str(), wide, MAX_PATH, "Create Directory"));
        ASSERT_TRUE(CreateDirectoryW(wide, nullptr)) << GetLastError();
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(wide, &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, search);
        FindClose(search);
        char listed[PATH_UTF8_SIZE];
        ASSERT_EQ(STATUS_SUCCESS, WideToUtf8(found.cFileName, listed, sizeof listed, "FindFirstFile"));
        EXPECT_STREQ(name.utf8, listed);
    }
    RemoveTreeWide(dir);
    RemoveDirectoryW(L"C:\\tests");
}

// Every code point there and back, and every sequence of up to three bytes:
// our decoder takes exactly the shortest encodings of the code points that
// are not surrogates, which is what well-formed UTF-8 is.
TEST(WideText, DecoderTakesExactlyTheShortestFormsOfCharacters) {
    for (uint32_t codePoint = 0; codePoint <= 0x10FFFF; codePoint++) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
        char bytes[4];
        size_t n = EncodeUtf8(codePoint, bytes);
        uint32_t decoded = 0xFFFFFFFF;
        ASSERT_EQ(n, DecodeUtf8(bytes, n, &decoded)) << codePoint;
        ASSERT_EQ(codePoint, decoded);
        ASSERT_EQ(0u, DecodeUtf8(bytes, n - 1, &decoded)) << "a sequence cut short: " << codePoint;
    }
    for (uint32_t value = 0; value < 0x1000000; value++) {
        const char bytes[3] = {(char)(value >> 16), (char)(value >> 8), (char)value};
        for (size_t length = 1; length <= 3; length++) {
            if (length < 3 && (value & (0xFFFFFF >> (8 * length))) != 0) continue;  // each shorter one once
            uint32_t codePoint = 0;
            size_t n = DecodeUtf8(bytes, length, &codePoint);
            if (n == 0) continue;
            char again[4];
            ASSERT_EQ(n, EncodeUtf8(codePoint, again)) << std::hex << value;
            ASSERT_EQ(0, memcmp(bytes, again, n)) << std::hex << value;
            ASSERT_FALSE(codePoint >= 0xD800 && codePoint <= 0xDFFF) << std::hex << value;
        }
    }
}

TEST(WideText, InvalidUtf8IsRefusedAndNothingIsHandedOn) {
    struct Row {
        const char* what;
        const char* bytes;
        const char* shown;  // how the detail shows the text
    } rows[] = {
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"overlong NUL", "\xC0\x80", "\\xC0\\x80"},
        {"overlong in three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"overlong in four bytes", "\xF0\x80\x80\xAF", "\\xF0\\x80\\x80\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"a surrogate pair, each encoded", "\xED\xA0\xBD\xED\xB8\x80", "\\xED\\xA0\\xBD\\xED\\xB8\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a byte above F4", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
        {"FF", "\xFF", "\\xFF"},
        {"a continuation byte alone", "\x80", "\\x80"},
        {"a sequence cut by the next character", "\xE2\x82" "b", "\\xE2\\x82b"},
        {"a sequence cut by the end", "b\xF0\x9F\x98", "b\\xF0\\x9F\\x98"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string text = std::string("C:\\Données\\") + row.bytes;
        WCHAR wide[MAX_PATH];
        wmemset(wide, L'#', MAX_PATH);
        EXPECT_EQ(FailureStatus(), Utf8ToWide(text.c_str(), wide, MAX_PATH, "Create Directory"));
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, errorRecord.code);
        EXPECT_EQ(Described("Create Directory", ERROR_NO_UNICODE_TRANSLATION,
                            std::string("C:\\Données\\") + row.shown),
                  errorRecord.text);
        EXPECT_EQ(0, wide[0]) << "part of the name was handed on";
        EXPECT_EQ(L'#', wide[1]);
    }
}

TEST(WideText, NamesThatDoNotFitAreRefusedWithTheTooLongMessage) {
    std::string cyrillic = Repeated("Ж", 10);  // 10 units, 20 bytes
    std::string emoji = "abc\xF0\x9F\x98\x80";   // 5 units, 7 bytes
    struct Row {
        const char* what;
        const std::string* text;
        size_t units;  // capacity of the UTF-16 buffer
        bool fits;
    } rows[] = {
        {"exactly with the terminator", &cyrillic, 11, true},
        {"one unit short", &cyrillic, 10, false},
        {"room for one unit of the pair", &emoji, 5, false},
        {"the whole pair", &emoji, 6, true},
        {"no room at all", &emoji, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WCHAR wide[16];
        wmemset(wide, L'#', 16);
        Status s = Utf8ToWide(row.text->c_str(), wide, row.units, "CreateFile");
        if (row.fits) {
            EXPECT_EQ(STATUS_SUCCESS, s);
            EXPECT_EQ(row.units - 1, wcslen(wide));
        } else {
            EXPECT_EQ(FailureStatus(), s);
            EXPECT_EQ(Described("CreateFile", ERROR_FILENAME_EXCED_RANGE, *row.text), errorRecord.text);
            if (row.units > 0) {
                EXPECT_EQ(0, wide[0]);
            }
        }
        EXPECT_EQ(L'#', wide[row.units]) << "written past the end";
    }

    // Back to UTF-8: the bytes count, a character is never cut.
    const WCHAR* name = L"éé\U0001F600";  // 2 + 2 + 4 bytes
    struct Back {
        size_t capacity;
        bool fits;
    } backs[] = {{9, true}, {8, false}, {5, false}, {1, false}};
    for (const Back& row : backs) {
        SCOPED_TRACE(row.capacity);
        char out[16];
        memset(out, '#', sizeof out);
        Status s = WideToUtf8(name, out, row.capacity, "GetTempPath");
        if (row.fits) {
            EXPECT_EQ(STATUS_SUCCESS, s);
            EXPECT_STREQ("éé\xF0\x9F\x98\x80", out);
        } else {
            EXPECT_EQ(FailureStatus(), s);
            EXPECT_EQ(Described("GetTempPath", ERROR_FILENAME_EXCED_RANGE, "éé\xF0\x9F\x98\x80"), errorRecord.text);
            EXPECT_EQ('\0', out[0]);
        }
        EXPECT_EQ('#', out[row.capacity]) << "written past the end";
    }
}

// Any path of MAX_PATH - 1 units fits PATH_UTF8_SIZE bytes: CJK letters
// take the most, 3 bytes a unit.
TEST(WideText, APathOfMaxPathUnitsFitsItsUtf8Buffer) {
    std::wstring longest(MAX_PATH - 1, L'字');
    longest[0] = L'C';
    longest[1] = L':';
    longest[2] = L'\\';
    char path[PATH_UTF8_SIZE];
    ASSERT_EQ(STATUS_SUCCESS, WideToUtf8(longest.c_str(), path, sizeof path, "GetModuleFileName"));
    EXPECT_EQ(sizeof path - 1 - 6, strlen(path));  // three ASCII characters of one byte
    EXPECT_EQ((size_t)MAX_PATH - 1, Utf16Length(path));
    WCHAR wide[MAX_PATH];
    ASSERT_EQ(STATUS_SUCCESS, Utf8ToWide(path, wide, MAX_PATH, "CreateFile"));
    EXPECT_EQ(longest, std::wstring(wide));
}

TEST(WideText, UnpairedSurrogatesFromTheSystemAreRefused) {
    struct Row {
        const char* what;
        std::wstring units;
        const char* shown;
    } rows[] = {
        {"a high one alone", std::wstring(L"a") + (wchar_t)0xD83D + L"b", "a\\uD83Db"},
        {"a low one alone", std::wstring(L"a") + (wchar_t)0xDE00, "a\\uDE00"},
        {"a pair the wrong way round", std::wstring(1, (wchar_t)0xDE00) + (wchar_t)0xD83D, "\\uDE00\\uD83D"},
        {"a high one at the end", std::wstring(L"\U0001F600") + (wchar_t)0xD83D, "\xF0\x9F\x98\x80\\uD83D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char out[32];
        memset(out, '#', sizeof out);
        EXPECT_EQ(FailureStatus(), WideToUtf8(row.units.c_str(), out, sizeof out, "FindNextFile"));
        EXPECT_EQ(Described("FindNextFile", ERROR_NO_UNICODE_TRANSLATION, row.shown), errorRecord.text);
        EXPECT_EQ('\0', out[0]);
    }
}

// A registry value's units may or may not end with a terminator.
TEST(WideText, CountedUnitsStopAtTheCountOrATerminator) {
    char out[16];
    ASSERT_EQ(STATUS_SUCCESS, WideCountToUtf8(L"Ωmega", 3, out, sizeof out, "RegQueryValueEx"));
    EXPECT_STREQ("Ωme", out);
    const WCHAR stored[] = {L'a', 0, L'b'};
    ASSERT_EQ(STATUS_SUCCESS, WideCountToUtf8(stored, 3, out, sizeof out, "RegQueryValueEx"));
    EXPECT_STREQ("a", out);
    // A pair cut by the count is an unpaired surrogate.
    EXPECT_EQ(FailureStatus(), WideCountToUtf8(L"\U0001F600", 1, out, sizeof out, "RegQueryValueEx"));
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, errorRecord.code);
}

// The install path's limits count the characters the system counts.
TEST(WideText, CountsAreInUtf16Units) {
    struct Row {
        const char* what;
        std::string text;
        size_t units;
    } rows[] = {
        {"empty", "", 0},
        {"Latin with accents, 2 bytes each", "Été", 3},
        {"CJK, 3 bytes each", "字典", 2},
        {"beyond the BMP, 4 bytes for two units", "\xF0\x9F\x98\x80", 2},
        {"an invalid byte counts as one", "a\xFF" "b", 3},
        {"the longest install path in Cyrillic", "C:\\" + Repeated("Ж", 241), 244},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.units, Utf16Length(row.text.c_str()));
    }
}

// A shown text is never refused: each byte outside a well-formed sequence
// shows as U+FFFD, a character beyond the BMP as its two units, and a text
// longer than the local buffer is shown whole from the heap.
TEST(WideText, ShownTextsReplaceWhatIsNotUtf8) {
    struct Row {
        const char* what;
        std::string text;
        std::wstring shown;
    } rows[] = {
        {"empty", "", L""},
        {"Latin, Cyrillic and CJK", "Été Жук 字典", L"Été Жук 字典"},
        {"beyond the BMP", "a\xF0\x9F\x98\x80" "b", L"a\U0001F600b"},
        {"a code page byte", "Donn\xE9" "es", L"Donn\uFFFDes"},
        {"a sequence cut short, then ASCII", "x\xE5\xAD" "y", L"x\uFFFD\uFFFDy"},
        {"an encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"longer than the local buffer", Repeated("\xF0\x9F\x98\x80", SHOWN_TEXT_LOCAL_UNITS),
         [] {
             std::wstring all;
             for (size_t i = 0; i < SHOWN_TEXT_LOCAL_UNITS; i++) all += L"\U0001F600";
             return all;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShownText shown;
        WidenShownText(row.text.c_str(), &shown);
        EXPECT_EQ(row.shown, std::wstring(shown.text, shown.length));
        EXPECT_EQ(0, shown.text[shown.length]);
        ReleaseShownText(&shown);
    }
}

}  // namespace
