// installation.h -- what an installation leaves on the test machine: the
// check that one is complete in a directory, and that none is recorded
#ifndef TESTS_COMMON_INSTALLATION_H
#define TESTS_COMMON_INSTALLATION_H

#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "product/product.h"
#include "tests/common/test_files.h"
#include "tests/common/test_registry.h"

// One installation as the build should have made it: the directory, the
// files it carries (paths the test program can read) and the build settings
// that the uninstall entry shows.
struct ExpectedInstall {
    std::string dir;
    std::string dictionary;   // the word list packed as French.dic
    std::string uninstaller;  // the Uninstall.exe packed beside it
    std::string helpLink;
    std::string urlInfoAbout;
    std::string version;
};

// Neither the install location nor the uninstall entry is in the registry.
// The entry's key may hold the journal of a setup run that did not complete,
// and nothing else: the journal names that run until a run completes.
inline bool NoInstallationRecorded() {
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY)) return false;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    DWORD subKeys = 1;
    DWORD values = 2;
    LONG read = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                                 nullptr, nullptr);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && subKeys == 0 && values == 1 &&
           RegistryValueExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, SETUP_JOURNAL_VALUE);
}

// Deletes both keys; true when neither is left.
inline bool ForgetInstallation() {
    return DeleteRegistryKey(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY) &&
           DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
}

// Both files whole and stamped with the package's time, every value of the
// uninstall entry, the install location, and an install.log that names the
// directory, the files and every value.
inline void ExpectInstalled(const ExpectedInstall& expected) {
    const std::string& dir = expected.dir;
    // The package gives every entry the time 24 August 2010, 14:13:44 UTC.
    SYSTEMTIME stamp = {2010, 8, 2, 24, 14, 13, 44, 0};
    FILETIME stampTime;
    ASSERT_TRUE(SystemTimeToFileTime(&stamp, &stampTime));
    struct {
        const char* name;
        const std::string& payload;
    } files[] = {{"French.dic", expected.dictionary}, {"Uninstall.exe", expected.uninstaller}};
    uint64_t bytes = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::string installed, payload;
        std::string path = dir + "\\" + file.name;
        ASSERT_TRUE(ReadWholeFile(path, &installed)) << path;
        ASSERT_TRUE(ReadWholeFile(file.payload, &payload)) << file.payload;
        EXPECT_TRUE(installed == payload) << "bytes differ: " << installed.size() << " vs " << payload.size();
        bytes += payload.size();
        FILETIME written;
        ASSERT_TRUE(LastWriteTime(path, &written));
        EXPECT_EQ(CompareFileTime(&written, &stampTime), 0);
    }

    struct {
        const char* name;
        std::string value;
    } texts[] = {
        {"DisplayName", "Tamberlyn's Dizedudeviro"},
        {"UninstallString", "\"" + dir + "\\Uninstall.exe\" \"" + dir + "\\install.log\""},
        {"Contact", "Tamberlyn"},
        {"Publisher", "Tamberlyn"},
        {"HelpLink", expected.helpLink},
        {"URLInfoAbout", expected.urlInfoAbout},
        // What the list of programs shows beside the name.
        {"DisplayIcon", dir + "\\Uninstall.exe,0"},
        {"DisplayVersion", expected.version},
        {"InstallLocation", dir},
    };
    for (const auto& value : texts) {
        SCOPED_TRACE(value.name);
        std::string text;
        EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, value.name, &text)) << "no REG_SZ";
        EXPECT_EQ(text, value.value);
    }
    // The size is that of the two files the package installs, in KiB rounded up.
    struct {
        const char* name;
        uint32_t value;
    } numbers[] = {
        {"EstimatedSize", (uint32_t)((bytes + 1023) / 1024)},
        {"NoModify", 1},
        {"NoRepair", 1},
    };
    for (const auto& value : numbers) {
        SCOPED_TRACE(value.name);
        uint32_t number = 0;
        EXPECT_TRUE(ReadRegistryNumber(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, value.name, &number))
            << "no REG_DWORD";
        EXPECT_EQ(number, value.value);
    }
    std::string location;
    EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY, "", &location));
    EXPECT_EQ(location, dir);

    std::string log;
    ASSERT_TRUE(ReadWholeFile(dir + "\\" INSTALL_LOG_NAME, &log));
    // install.log is UTF-8; the names of this check are in the code page of
    // the test's own A calls.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, log.data(), (int)log.size(), nullptr, 0);
    ASSERT_GT(units, 0) << "install.log is not UTF-8";
    std::wstring wide((size_t)units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, log.data(), (int)log.size(), wide.data(), units);
    log.assign((size_t)WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, log.data(), (int)log.size(), nullptr, nullptr);
    const std::string uninstallPath = UNINSTALL_KEY "\\";
    std::vector<std::string> lines = {
        LOG_DIR + dir,
        LOG_FILE + dir + "\\" DICTIONARY_NAME,
        LOG_FILE + dir + "\\" UNINSTALLER_NAME,
        LOG_KEY + uninstallPath,
        LOG_KEY INSTALL_LOCATION,
    };
    for (const auto& value : texts) lines.push_back(LOG_KEY + uninstallPath + value.name);
    for (const auto& value : numbers) lines.push_back(LOG_KEY + uninstallPath + value.name);
    // Every value of the install's table is one that this check knows.
    for (const EntryValue& value : UNINSTALL_ENTRY) {
        const std::string path = uninstallPath + value.name;
        bool known = path == uninstallPath;
        for (const auto& text : texts) known = known || path == uninstallPath + text.name;
        for (const auto& number : numbers) known = known || path == uninstallPath + number.name;
        EXPECT_TRUE(known) << path << " is written but not checked here";
    }
    for (const std::string& line : lines) {
        EXPECT_NE(("\r\n" + log).find("\r\n" + line + "\r\n"), std::string::npos) << "install.log lacks " << line;
    }
}

#endif
