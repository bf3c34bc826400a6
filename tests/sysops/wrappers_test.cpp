// The wrappers with names outside every code page: made, listed, probed,
// moved and removed through the W calls, a string value stored as the exact
// UTF-16 text, names that do not fit refused as every too long path is, and
// text that is not UTF-8 refused before any call, with the system's code for
// it.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/listing.h"
#include "sysops/name_case.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "sysops/registry.h"
#include "sysops/status.h"
#include "tests/common/system_message.h"
#include "tests/common/test_files.h"

namespace {

const std::string DIR = "C:\\tests\\wrappers";
const std::wstring WIDE_DIR = L"C:\\tests\\wrappers";

std::wstring Wide(const std::string& utf8) {
    wchar_t wide[1024];
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, wide, 1024);
    return n > 0 ? std::wstring(wide) : std::wstring(L"<not UTF-8>");
}

std::string Repeated(const char* character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++) text += character;
    return text;
}

bool ExistsWide(const std::string& utf8) {
    return GetFileAttributesW(Wide(utf8).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every name the directory lists, through the program's own listing.
std::vector<std::string> Listed(const std::string& directory) {
    std::vector<std::string> names;
    ResetDirectoryListing();
    for (;;) {
        DirectoryEntry entry;
        int end = 1;
        if (NextDirectoryEntry(directory.c_str(), &entry, "*", &end) != STATUS_SUCCESS || end) break;
        names.push_back(entry.name);
    }
    CloseDirectoryListing();
    return names;
}

class Wrappers : public testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(L"C:\\tests", nullptr);
        RemoveTreeWide(WIDE_DIR);
        ASSERT_TRUE(CreateDirectoryW(WIDE_DIR.c_str(), nullptr));
    }
    void TearDown() override {
        RemoveTreeWide(WIDE_DIR);
        RemoveDirectoryW(L"C:\\tests");
    }
};

// Each name is made as a folder holding a file, found by the listing under
// its own name (no "?", no best-fit letter), moved and removed again. What
// the W calls see is checked with the W calls themselves.
TEST_F(Wrappers, NamesOfEveryScriptAreMadeListedMovedAndRemoved) {
    struct Row {
        const char* what;
        const char* name;
    } rows[] = {
        {"Cyrillic", "Родина"},
        {"Greek, which best-fit turns into Omega", "Ωmega"},
        {"CJK", "字典 张伟"},
        {"Latin with accents", "Données Été"},
        {"beyond the BMP", "ok \xF0\x9F\x98\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = DIR + "\\" + row.name;
        ASSERT_EQ(STATUS_SUCCESS, CreateOneDirectory(folder.c_str())) << errorRecord.text;
        EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(Wide(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        int32_t kind = PATH_NONE;
        ASSERT_EQ(STATUS_SUCCESS, ProbePath(folder.c_str(), &kind));
        EXPECT_EQ(PATH_DIRECTORY, kind);

        const std::string file = folder + "\\" + row.name + ".txt";
        HANDLE handle = nullptr;
        ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(file.c_str(), 'w', &handle)) << errorRecord.text;
        EXPECT_EQ(STATUS_SUCCESS, CloseFileKeepingStatus(handle, WriteAll(handle, "x", 1)));
        EXPECT_TRUE(ExistsWide(file));
        EXPECT_EQ(std::vector<std::string>{std::string(row.name) + ".txt"}, Listed(folder));

        const std::string moved = folder + "\\" + row.name + " 2.txt";
        ASSERT_EQ(STATUS_SUCCESS, OsMoveFileEx(file.c_str(), moved.c_str(), 0)) << errorRecord.text;
        EXPECT_FALSE(ExistsWide(file));
        ASSERT_EQ(STATUS_SUCCESS, ProbePath(moved.c_str(), &kind));
        EXPECT_EQ(PATH_FILE, kind);
        EXPECT_EQ(STATUS_SUCCESS, OsDeleteFile(moved.c_str())) << errorRecord.text;
        EXPECT_EQ(STATUS_SUCCESS, OsRemoveDirectory(folder.c_str())) << errorRecord.text;
        EXPECT_FALSE(ExistsWide(folder));
    }
}

// The full and long forms come back in UTF-8, as the canonical paths of the
// uninstaller's confinement are made.
TEST_F(Wrappers, PathNamesComeBackInUtf8) {
    const std::string folder = DIR + "\\Словарь 字典";
    ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    char full[PATH_SIZE];
    char* filePart = nullptr;
    DWORD length = 0;
    ASSERT_EQ(STATUS_SUCCESS,
              OsGetFullPathName((folder + "\\.\\x").c_str(), sizeof full, full, &filePart, &length));
    EXPECT_EQ(folder + "\\x", full);
    EXPECT_EQ(strlen(full), length);
    ASSERT_NE(nullptr, filePart);
    EXPECT_STREQ("x", filePart);
    char longForm[PATH_SIZE];
    ASSERT_EQ(STATUS_SUCCESS, OsGetLongPathName(folder.c_str(), longForm, sizeof longForm, &length));
    EXPECT_EQ(folder, longForm);
    // A buffer too small for the UTF-8 is too small, as for the call itself.
    char small[20];
    EXPECT_EQ(FailureStatus(), OsGetLongPathName(folder.c_str(), small, sizeof small, &length));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, errorRecord.code);
    EXPECT_EQ(0u, length);
}

// The limit is Windows' 259 UTF-16 characters, whatever their UTF-8 takes: a
// path of Cyrillic letters behaves as an ASCII path of as many characters.
TEST_F(Wrappers, PathsAreMeasuredInCharacters) {
    for (const char* letter : {"a", "д", "字"}) {
        SCOPED_TRACE(letter);
        // "C:\tests\wrappers", two folders of 100 letters, a backslash and
        // the rest of 259 characters in a file name.
        const std::string first = DIR + "\\" + Repeated(letter, 100);
        const std::string second = first + "\\" + Repeated(letter, 100);
        const std::string longest = second + "\\" + Repeated(letter, 259 - 1 - Utf16Length(second.c_str()));
        ASSERT_EQ(259u, Utf16Length(longest.c_str()));
        ASSERT_EQ(STATUS_SUCCESS, CreateDirectoryChain(second.c_str(), 1, nullptr)) << errorRecord.text;
        HANDLE handle = nullptr;
        ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(longest.c_str(), 'w', &handle)) << errorRecord.text;
        CloseFileKeepingStatus(handle, STATUS_SUCCESS);
        EXPECT_TRUE(ExistsWide(longest));
        char joined[PATH_SIZE];
        CopyText(joined, sizeof joined, second.c_str());
        EXPECT_EQ(STATUS_SUCCESS, JoinPath(joined, Repeated(letter, 259 - 1 - Utf16Length(second.c_str())).c_str()));

        // One character more is refused with the message of every path that
        // is too long, before the system is asked.
        const std::string tooLong = longest + letter;
        EXPECT_EQ(FailureStatus(), OpenFileByMode(tooLong.c_str(), 'w', &handle));
        EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
        std::string head = SystemMessage(206) + "(CreateFile) (206) (" + DIR + "\\" + letter;
        EXPECT_EQ(head, std::string(errorRecord.text).substr(0, head.size()));
        EXPECT_FALSE(PathFits(tooLong.c_str()));
        EXPECT_EQ(FailureStatus(), JoinPath(joined, letter));
        EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
        RemoveTreeWide(Wide(first));
    }
}

// Text that is not UTF-8 never reaches the system: the wrapper refuses it
// with the system's own code for text without a Unicode form, and nothing is
// made, not even under a name that a best-fit or replacement character
// would give.
TEST_F(Wrappers, TextThatIsNotUtf8IsRefusedBeforeAnyCall) {
    const std::string bad = DIR + "\\Donn\xE9" "es";  // code page 1252's é, no UTF-8
    struct Row {
        const char* what;
        Status (*call)(const char* path);
        const char* operation;
    } rows[] = {
        {"create a directory", [](const char* p) { return OsCreateDirectory(p, nullptr); }, "Create Directory"},
        {"create a file",
         [](const char* p) {
             HANDLE h = nullptr;
             Status s = OsCreateFile(p, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr, &h);
             if (s == STATUS_SUCCESS) CloseHandle(h);
             return s;
         },
         "CreateFile"},
        {"probe", [](const char* p) { DWORD a = 0; return OsGetFileAttributes(p, &a); }, "GetFileAttributes"},
        {"move", [](const char* p) { return OsMoveFileEx("C:\\tests\\wrappers\\none", p, 0); }, "MoveFileEx"},
        {"copy", [](const char* p) { return OsCopyFile("C:\\tests\\wrappers\\none", p, TRUE); }, "CopyFile"},
        {"store a string", [](const char* p) {
             return WriteRegistryValue("HKCU\\Software\\DizedudeviroTests\\Bad", "%s", p);
         }, "RegSetValueEx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(FailureStatus(), row.call(bad.c_str()));
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, errorRecord.code);
        std::string head = SystemMessage(1113) + "(" + row.operation + ") (1113) (";
        EXPECT_EQ(head, std::string(errorRecord.text).substr(0, head.size()));
        EXPECT_EQ(std::vector<std::string>{}, Listed(DIR));
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\DizedudeviroTests");
}

// A string value is the exact UTF-16 text, as Apps & Features and every
// other program read it, and it reads back as the same UTF-8.
TEST_F(Wrappers, StringValuesAreStoredAsUtf16) {
    const std::string path = "C:\\Словарь\\Données Été 字典 \xF0\x9F\x98\x80";
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue("HKCU\\Software\\DizedudeviroTests\\Место", "%s", path.c_str()))
        << errorRecord.text;
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\DizedudeviroTests", 0, KEY_READ, &key));
    wchar_t data[256];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Место", nullptr, &type, (BYTE*)data, &size));
    RegCloseKey(key);
    EXPECT_EQ((DWORD)REG_SZ, type);
    EXPECT_EQ((Wide(path).size() + 1) * sizeof(wchar_t), size);
    EXPECT_EQ(Wide(path), std::wstring(data));

    char back[PATH_SIZE];
    uint32_t stored = sizeof back;
    ASSERT_EQ(STATUS_SUCCESS, ReadRegistryString("HKCU\\Software\\DizedudeviroTests\\Место", back, &stored));
    EXPECT_EQ(path, back);
    EXPECT_EQ(path.size() + 1, stored);
    // Its UTF-8 and terminator must fit: one byte less is too small.
    stored = (uint32_t)path.size();
    EXPECT_EQ(FailureStatus(), ReadRegistryString("HKCU\\Software\\DizedudeviroTests\\Место", back, &stored));
    EXPECT_EQ(ERROR_MORE_DATA, errorRecord.code);
    EXPECT_EQ(0u, stored);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\DizedudeviroTests");
}

// Names compare as NTFS compares them: case folded over UTF-16, never over
// a best-fit form. A name that only a conversion makes alike stays another.
TEST(NameCase, NamesAreTheSameOnlyAsTheFileSystemFoldsThem) {
    struct Row {
        const char* a;
        const char* b;
        int same;
    } rows[] = {
        {"C:\\Program Files\\", "c:\\PROGRAM FILES\\", 1},
        {"C:\\Словарь\\Родина", "c:\\СЛОВАРЬ\\родина", 1},
        {"C:\\Ωmega", "C:\\ωMEGA", 1},
        {"C:\\Données Été", "C:\\DONNÉES été", 1},
        {"C:\\Ωmega", "C:\\Omega", 0},                     // best-fit's Omega is another name
        {"C:\\a\xEF\xBC\xBC" "b", "C:\\a\\b", 0},           // a fullwidth backslash is no separator
        {"C:\\Stra\xC3\x9F" "e", "C:\\STRASSE", 0},        // ß folds to nothing longer
        {"C:\\Donn\xE9" "es", "C:\\Donn\xC9" "es", 0},     // not UTF-8: only itself
        {"C:\\Donn\xE9" "es", "C:\\Donn\xE9" "es", 1},
        {"C:\\\xF0\x9F\x98\x80", "C:\\\xF0\x9F\x98\x80", 1},
        {"C:\\\xF0\x9F\x98\x80 \xC3\x89t\xC3\xA9", "c:\\\xF0\x9F\x98\x80 \xC3\xA9T\xC3\x89", 1},
        {"C:\\\xF0\x9F\x98\x80", "C:\\\xF0\x9F\x98\x81", 0},
        {"C:\\a", "C:\\a\\", 0},
        {"", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " | " + row.b);
        EXPECT_EQ(row.same, SameNameIgnoringCase(row.a, row.b));
        EXPECT_EQ(row.same, SameNameIgnoringCase(row.b, row.a));
    }
}

}  // namespace
