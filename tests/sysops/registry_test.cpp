/*
 * Checks the registry functions against the real registry: values are written through the
 * functions under test and read back with plain Windows calls, so that an error shared by writer
 * and reader cannot hide. A path holds the root up to its first backslash, the value name after
 * its last one and the key between them. Tests that write use the fixture, which removes their
 * keys before and after each test. Failures are judged by the returned Status together with the
 * global errorRecord, which holds the code and text of the latest error and so has to be checked
 * before another call fails.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "sysops/registry.h"
#include "sysops/status.h"
#include "tests/common/system_message.h"

namespace {

// Removes a key with everything below it, children first, because RegDeleteKeyA refuses a key that
// still has subkeys. A key that cannot be opened, such as one that does not exist, is passed over
// silently, so the fixture can call this on a registry without the test keys.
void DeleteKeyTree(HKEY root, const std::string& subKey) {
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    // Enough for a key name's limit of 255 characters and the terminator.
    char name[256];
    DWORD length = sizeof name;
    // Index 0 is asked for each time, because deleting that subkey moves the next one into its
    // place; a rising index would skip some.
    while (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        DeleteKeyTree(key, name);
        // The call replaced `length` with the length of the name it found, so the full capacity
        // has to be set again.
        length = sizeof name;
    }
    // Closed before the deletion, since a deleted key lasts until its last handle is closed.
    RegCloseKey(key);
    RegDeleteKeyA(root, subKey.c_str());
}

// Type and data of a value as the registry holds it; type 0 when absent.
struct Stored {
    DWORD type;
    std::string data;
};

// Reads through the Windows calls alone. A missing key and a missing value look the same to the
// caller: type 0 and no data.
Stored QueryValue(HKEY root, const std::string& subKey, const char* valueName) {
    Stored stored = {0, ""};
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return stored;
    // Must hold the longest value a test stores, 520 bytes with its terminator; one over 1024
    // would be reported as absent.
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, (BYTE*)data, &size) == ERROR_SUCCESS) {
        stored.type = type;
        // Assigned by size, so that terminators and zero bytes inside the data are kept for the
        // comparison.
        stored.data.assign(data, size);
    }
    RegCloseKey(key);
    return stored;
}

bool KeyExists(HKEY root, const std::string& subKey) {
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

const char* const TEST_KEY = "Software\\DizedudeviroTests";

// Tests work below HKCU\Software\DizedudeviroTests and
// HKLM\Software\DizedudeviroTests and remove both at the end.
class RegistryTest : public testing::Test {
protected:
    // Also clears what a run that broke off left behind. Tests that expect the key to be absent or
    // new depend on it.
    void SetUp() override {
        DeleteKeyTree(HKEY_CURRENT_USER, TEST_KEY);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, TEST_KEY);
    }
    // GoogleTest runs this after a failed ASSERT too, so a test may return early without cleaning
    // up.
    void TearDown() override {
        DeleteKeyTree(HKEY_CURRENT_USER, TEST_KEY);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, TEST_KEY);
    }
};

// The name has to match as a whole within the given length: "HKLM\Software" with length 4 is
// found, while "HKLMX" with 5 and the beginning "HKEY_LOCAL" with 10 are not.
// HKEY_PERFORMANCE_DATA is a root of Windows but gives null here.
TEST(RootKeyFromName, LongAndShortNamesIgnoringAsciiCase) {
    struct Row {
        const char* text;
        int32_t length;
        HKEY expected;
    };
    const Row rows[] = {
        {"HKEY_CLASSES_ROOT", 17, HKEY_CLASSES_ROOT},
        {"hkcr", 4, HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", 17, HKEY_CURRENT_USER},
        {"HKCU", 4, HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", 18, HKEY_LOCAL_MACHINE},
        {"hkey_Local_machine", 18, HKEY_LOCAL_MACHINE},
        {"HKLM", 4, HKEY_LOCAL_MACHINE},
        {"hklm", 4, HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", 10, HKEY_USERS},
        {"HKU", 3, HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", 19, HKEY_CURRENT_CONFIG},
        {"HKCC", 4, HKEY_CURRENT_CONFIG},
        {"HKLM\\Software", 4, HKEY_LOCAL_MACHINE},  // only the first length characters count
        {"HKLMX", 5, nullptr},
        {"HKEY_LOCAL", 10, nullptr},
        {"HKL", 3, nullptr},
        {"HKEY_PERFORMANCE_DATA", 21, nullptr},
        {"HKPD", 4, nullptr},
        {"", 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.expected, RootKeyFromName(row.text, row.length));
    }
}

TEST_F(RegistryTest, WrittenStringsReadBackWithTheirTerminator) {
    struct Row {
        const char* path;
        const char* subKey;  // below HKCU or HKLM
        const char* valueName;
        HKEY root;
        const char* value;
    };
    // The rows cover short and long root names, either letter case, keys created several levels at
    // once, an empty string, and a path ending in a backslash, whose empty value name means the
    // key's unnamed value.
    const Row rows[] = {
        {"HKCU\\Software\\DizedudeviroTests\\Named", "Software\\DizedudeviroTests", "Named", HKEY_CURRENT_USER,
         "C:\\Program Files\\X"},
        {"HKCU\\Software\\DizedudeviroTests\\", "Software\\DizedudeviroTests", "", HKEY_CURRENT_USER, "unnamed"},
        {"HKEY_CURRENT_USER\\Software\\DizedudeviroTests\\A\\B\\C\\Deep", "Software\\DizedudeviroTests\\A\\B\\C",
         "Deep", HKEY_CURRENT_USER, "three levels created at once"},
        {"hklm\\Software\\DizedudeviroTests\\Uninstall\\DisplayName", "Software\\DizedudeviroTests\\Uninstall",
         "DisplayName", HKEY_LOCAL_MACHINE, "Dictionary"},
        {"HKCU\\Software\\DizedudeviroTests\\Empty", "Software\\DizedudeviroTests", "Empty", HKEY_CURRENT_USER, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue(row.path, "%s", row.value));
        Stored stored = QueryValue(row.root, row.subKey, row.valueName);
        EXPECT_EQ((DWORD)REG_SZ, stored.type);
        EXPECT_EQ(std::string(row.value) + '\0', stored.data);  // the data size counts the terminator

        char buffer[260];
        memset(buffer, '#', sizeof buffer);
        // `size` goes in as the buffer's capacity and comes back as the bytes stored, terminator
        // included: 1 for the empty string.
        uint32_t size = sizeof buffer;
        EXPECT_EQ(STATUS_SUCCESS, ReadRegistryString(row.path, buffer, &size));
        EXPECT_EQ(strlen(row.value) + 1, size);
        EXPECT_STREQ(row.value, buffer);
    }
}

TEST_F(RegistryTest, WrittenNumbersAreFourBytesOfTypeDword) {
    struct Row {
        const char* path;
        const char* subKey;  // below HKCU or HKLM
        const char* valueName;
        HKEY root;
        uint32_t value;
        std::string bytes;  // as the registry holds them
    };
    // The bytes are in little-endian order, so 0x00010203 is held as 03 02 01 00. The strings are
    // built with a length of 4, because without it they would end at the first zero byte.
    const Row rows[] = {
        {"HKCU\\Software\\DizedudeviroTests\\EstimatedSize", "Software\\DizedudeviroTests", "EstimatedSize",
         HKEY_CURRENT_USER, 0x00010203, std::string("\x03\x02\x01\x00", 4)},
        {"HKCU\\Software\\DizedudeviroTests\\", "Software\\DizedudeviroTests", "", HKEY_CURRENT_USER, 1,
         std::string("\x01\x00\x00\x00", 4)},
        {"hklm\\Software\\DizedudeviroTests\\A\\B\\NoRepair", "Software\\DizedudeviroTests\\A\\B", "NoRepair",
         HKEY_LOCAL_MACHINE, 0xFFFFFFFF, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"HKCU\\Software\\DizedudeviroTests\\Zero", "Software\\DizedudeviroTests", "Zero", HKEY_CURRENT_USER, 0,
         std::string(4, '\0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ASSERT_EQ(STATUS_SUCCESS, WriteRegistryDword(row.path, row.value));
        Stored stored = QueryValue(row.root, row.subKey, row.valueName);
        EXPECT_EQ((DWORD)REG_DWORD, stored.type);
        EXPECT_EQ(row.bytes, stored.data);
    }
    // A string of the same name is replaced, type and all.
    const char* path = "HKCU\\Software\\DizedudeviroTests\\Was";
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue(path, "%s", "text"));
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryDword(path, 7));
    Stored stored = QueryValue(HKEY_CURRENT_USER, TEST_KEY, "Was");
    EXPECT_EQ((DWORD)REG_DWORD, stored.type);
    EXPECT_EQ(std::string("\x07\x00\x00\x00", 4), stored.data);
}

TEST_F(RegistryTest, ValueFormatTakesArgumentsAndPercentInData) {
    const char* path = "HKCU\\Software\\DizedudeviroTests\\UninstallString";
    // Only the format is searched for percent signs: "%d%%" with 7 gives "7%", while the one
    // inside the argument "C:\100% sure" is copied as it is.
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue(path, "\"%s\\Uninstall.exe\" /log=%s %d%%", "C:\\100% sure",
                                                 "install.log", 7));
    EXPECT_EQ(std::string("\"C:\\100% sure\\Uninstall.exe\" /log=install.log 7%") + '\0',
              QueryValue(HKEY_CURRENT_USER, TEST_KEY, "UninstallString").data);
}

TEST_F(RegistryTest, WithoutAValueOnlyTheKeyIsCreated) {
    const char* path = "HKCU\\Software\\DizedudeviroTests\\Only\\";
    // A null format asks for the key alone. The closing backslash makes Only part of the key's
    // path; without it, Only would be taken as a value's name.
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue(path, nullptr));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\DizedudeviroTests\\Only"));
    EXPECT_EQ(0u, QueryValue(HKEY_CURRENT_USER, "Software\\DizedudeviroTests\\Only", "").type);
}

// Whether the key was new comes from the system; the value name after the
// last backslash is not created.
TEST_F(RegistryTest, CreateRegistryKeyTellsWhetherTheKeyWasNew) {
    const char* path = "HKCU\\Software\\DizedudeviroTests\\Maker\\";
    // Neither 0 nor 1, so the first check proves that the call stored an answer.
    int created = -1;
    EXPECT_EQ(STATUS_SUCCESS, CreateRegistryKey(path, &created));
    EXPECT_EQ(1, created);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(TEST_KEY) + "\\Maker"));
    EXPECT_EQ(0u, QueryValue(HKEY_CURRENT_USER, std::string(TEST_KEY) + "\\Maker", "").type);
    EXPECT_EQ(STATUS_SUCCESS, CreateRegistryKey(path, &created));
    EXPECT_EQ(0, created);
    // An unknown root is no error here: nothing is created and the answer is 0.
    EXPECT_EQ(STATUS_SUCCESS, CreateRegistryKey("HKXX\\Software\\DizedudeviroTests\\", &created));
    EXPECT_EQ(0, created);
}

TEST_F(RegistryTest, PathsThatNameNoKeyChangeNothingAndSucceed) {
    // The first two have a root that RootKeyFromName does not accept, the third has no backslash
    // to end a root, and the last has a single backslash, which leaves no key between root and
    // value.
    const char* paths[] = {
        "HKXX\\Software\\DizedudeviroTests\\Value",
        "HKEY_PERFORMANCE_DATA\\Software\\DizedudeviroTests\\Value",
        "NoBackslashAtAll",
        "HKCU\\DizedudeviroTestsValue",  // a root and a value, no key
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(STATUS_SUCCESS, WriteRegistryValue(path, "%s", "x"));
        EXPECT_EQ(STATUS_SUCCESS, CreateKeyByPath(path, "x"));
        EXPECT_EQ(STATUS_SUCCESS, WriteRegistryDword(path, 1));

        // Starts with text in it, to show that the read stores an empty string even though it
        // succeeds without a value. The size of 0 tells this from a stored empty string, which has
        // 1.
        char buffer[16] = "junk";
        uint32_t size = sizeof buffer;
        EXPECT_EQ(STATUS_SUCCESS, ReadRegistryString(path, buffer, &size));
        EXPECT_EQ(0u, size);
        EXPECT_STREQ("", buffer);
    }
    // An empty subkey opens HKEY_CURRENT_USER itself, where the value of the last path would have
    // landed.
    EXPECT_EQ(0u, QueryValue(HKEY_CURRENT_USER, "", "DizedudeviroTestsValue").type);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, TEST_KEY));
}

TEST_F(RegistryTest, ReadFailuresStoreNothing) {
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue("HKCU\\Software\\DizedudeviroTests\\Ten", "%s", "0123456789"));
    ASSERT_EQ(STATUS_SUCCESS, WriteRegistryValue("HKCU\\Software\\DizedudeviroTests\\Seven", "%s", "abcdefg"));
    struct Row {
        const char* what;
        const char* path;
        uint32_t capacity;
        int32_t code;
        // What follows the system's message in the record: the call that failed, its code, and the
        // name it was given, which is the key's path below the root when opening and the value's
        // name when querying.
        std::string suffix;
    };
    // "0123456789" needs 11 bytes and gets 8; "abcdefg" needs 8 and gets 7, so only its terminator
    // lacks room. Both have to fail without leaving part of the value in the buffer.
    const Row rows[] = {
        {"missing key", "HKCU\\Software\\DizedudeviroTests\\Missing\\Value", 260, ERROR_FILE_NOT_FOUND,
         "(RegOpenKey) (2) (Software\\DizedudeviroTests\\Missing)"},
        {"missing value", "HKCU\\Software\\DizedudeviroTests\\Absent", 260, ERROR_FILE_NOT_FOUND,
         "(RegQueryValueEx) (2) (Absent)"},
        {"value larger than the buffer", "HKCU\\Software\\DizedudeviroTests\\Ten", 8, ERROR_MORE_DATA,
         "(RegQueryValueEx) (234) (Ten)"},
        {"terminator does not fit", "HKCU\\Software\\DizedudeviroTests\\Seven", 7, ERROR_MORE_DATA,
         "(RegQueryValueEx) (234) (Seven)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char buffer[260];
        memset(buffer, '#', sizeof buffer);
        uint32_t size = row.capacity;
        EXPECT_EQ(FailureStatus(), ReadRegistryString(row.path, buffer, &size));
        // On failure the size is 0 and the buffer an empty string, so a caller that ignores the
        // Status still finds terminated text.
        EXPECT_EQ(0u, size);
        EXPECT_STREQ("", buffer);
        EXPECT_EQ(row.code, errorRecord.code);
        EXPECT_EQ(SystemMessage(row.code) + row.suffix, errorRecord.text);
    }
    // Exactly the string and its terminator fit.
    char buffer[8];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(STATUS_SUCCESS, ReadRegistryString("HKCU\\Software\\DizedudeviroTests\\Seven", buffer, &size));
    EXPECT_EQ(8u, size);
    EXPECT_STREQ("abcdefg", buffer);
}

// A string stored by someone else without its terminator is still read as a
// terminated string, or refused when the terminator has no room.
TEST_F(RegistryTest, StringStoredWithoutTerminatorIsTerminatedOrRefused) {
    HKEY key;
    // The key and value are made with Windows calls, because WriteRegistryValue stores the
    // terminator with the text.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, TEST_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    // 8 bytes are the four UTF-16 characters at 2 bytes each, with no terminator counted.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"Bare", 0, REG_SZ, (const BYTE*)L"abcd", 8));
    RegCloseKey(key);
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    uint32_t size = sizeof buffer;
    EXPECT_EQ(STATUS_SUCCESS, ReadRegistryString("HKCU\\Software\\DizedudeviroTests\\Bare", buffer, &size));
    EXPECT_TRUE(size == 4u || size == 5u) << size;  // Wine's W call adds the terminator itself
    EXPECT_STREQ("abcd", buffer);
    // The four letters alone would fill this capacity, so the read must fail rather than return
    // text without an end.
    size = 4;
    EXPECT_EQ(FailureStatus(), ReadRegistryString("HKCU\\Software\\DizedudeviroTests\\Bare", buffer, &size));
    EXPECT_EQ(0u, size);
    EXPECT_STREQ("", buffer);
}

TEST_F(RegistryTest, TooLongValuesAndPathsAreRefusedNotCut) {
    std::string path = "HKCU\\Software\\DizedudeviroTests\\Long";
    // The longest value accepted: 519 characters and the terminator make 520 bytes. One more
    // character is refused below.
    std::string longest(519, 'v');
    EXPECT_EQ(STATUS_SUCCESS, WriteRegistryValue(path.c_str(), "%s", longest.c_str()));
    EXPECT_EQ(longest + '\0', QueryValue(HKEY_CURRENT_USER, TEST_KEY, "Long").data);

    EXPECT_EQ(FailureStatus(), WriteRegistryValue(path.c_str(), "%s%s", longest.c_str(), "w"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, errorRecord.code);
    EXPECT_EQ(SystemMessage(87) + "(RegSetValueEx) (87) (" + path + ")", errorRecord.text);
    // The refused write must leave the earlier value whole, neither replaced nor cut.
    EXPECT_EQ(longest + '\0', QueryValue(HKEY_CURRENT_USER, TEST_KEY, "Long").data);

    // 260 characters after the first backslash.
    std::string subpath = std::string(TEST_KEY) + "\\" + std::string(260 - strlen(TEST_KEY) - 3, 'k') + "\\v";
    // TEST_KEY has 26 characters, so 231 letters k, two backslashes and the v bring the path to
    // 260. A single key name may have 255, so it is the path's length that is refused, not the
    // name's.
    ASSERT_EQ(260u, subpath.size());
    std::string tooLong = "HKCU\\" + subpath;
    EXPECT_EQ(FailureStatus(), WriteRegistryValue(tooLong.c_str(), "%s", "x"));
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
    EXPECT_EQ(FailureStatus(), WriteRegistryDword(tooLong.c_str(), 1));
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
    // Without its last two characters, the backslash and the v, the path names the key; it must
    // not have been created before the length was refused.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, subpath.substr(0, subpath.size() - 2)));
    char buffer[16];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(FailureStatus(), ReadRegistryString(tooLong.c_str(), buffer, &size));
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
    EXPECT_EQ(0u, size);
}

TEST_F(RegistryTest, OpenAndCloseKeys) {
    // A value that is no open key, so the checks show that OpenKeyByPath stores its own result
    // whether it succeeds or fails.
    HKEY key = (HKEY)1;
    EXPECT_EQ(STATUS_SUCCESS, OpenKeyByPath("HKCU\\Software", &key));
    ASSERT_NE(nullptr, key);
    // After a close that works, the Status passed in comes back and the handle is set to null, so
    // that it cannot be closed twice.
    EXPECT_EQ(STATUS_SUCCESS, CloseKeyKeepingStatus(&key, STATUS_SUCCESS));
    EXPECT_EQ(nullptr, key);

    key = (HKEY)1;
    // An unknown root gives success with a null key, so a caller has to look at the key as well as
    // the Status before using it.
    EXPECT_EQ(STATUS_SUCCESS, OpenKeyByPath("HKXX\\Software", &key));
    EXPECT_EQ(nullptr, key);
    EXPECT_EQ(FailureStatus(), OpenKeyByPath("HKCU\\Software\\DizedudeviroTests\\Missing", &key));
    EXPECT_EQ(nullptr, key);
    EXPECT_EQ(SystemMessage(2) + "(RegOpenKey) (2) (Software\\DizedudeviroTests\\Missing)", errorRecord.text);

    // No key: the earlier Status comes back untouched.
    Status earlier = RecordErrorText(0, "earlier");
    EXPECT_EQ(earlier, CloseKeyKeepingStatus(&key, earlier));
    EXPECT_STREQ("earlier", errorRecord.text);

    // A close that fails after an earlier failure keeps the earlier Status;
    // the record describes the close, with its own result as the code.
    ASSERT_EQ(STATUS_SUCCESS, OpenKeyByPath("HKCU\\Software", &key));
    // The copy keeps the handle's value after the first close has set `key` to null. Closing it
    // again makes RegCloseKey fail with code 6, an invalid handle. No key may be opened in
    // between, as Windows could give out the same value again.
    HKEY copy = key;
    CloseKeyKeepingStatus(&key, STATUS_SUCCESS);
    key = copy;
    earlier = RecordErrorText(0, "earlier");
    EXPECT_EQ(earlier, CloseKeyKeepingStatus(&key, earlier));
    // The handle is cleared even though closing it failed, so a later call will not try again.
    EXPECT_EQ(nullptr, key);
    EXPECT_EQ(ERROR_INVALID_HANDLE, errorRecord.code);
    EXPECT_EQ(SystemMessage(6) + "(RegCloseKey) (6)", errorRecord.text);
}

}  // namespace
