// Tests of the rollback of a run that did not complete: what the journal
// names as the run's own, kept across a Retry; a run left for another
// directory undone before the next one writes; a journal left by a run
// that reached its end, which leaves its installation alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "product/product.h"
#include "shell/install_log.h"
#include "shell/rollback.h"
#include "sysops/install_record.h"
#include "tests/common/test_files.h"
#include "tests/common/test_registry.h"

namespace {

const std::string ROOT = "C:\\rollback-test";
const std::string FIRST = ROOT + "\\first";
const std::string OTHER = ROOT + "\\other";

std::string Journal() {
    std::string text;
    return ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, SETUP_JOURNAL_VALUE, &text) ? text : "<none>";
}

void Write(const std::string& path) {
    ASSERT_TRUE(WriteWholeFile(path, "bytes")) << path;
}

void SetText(const char* subKey, const char* name, const std::string& text) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
    RegCloseKey(key);
}

class Rollback : public testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        ForgetRunItems();
        while (createdRecord) {
            InstallRecordLine* next = createdRecord->next;
            HeapFree(GetProcessHeap(), 0, createdRecord);
            createdRecord = next;
        }
        RemoveTree(ROOT);
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY);
    }
    // A run begins at the directory, as the install group begins it, and
    // writes its journal.
    void Begin(const std::string& dir) {
        ClearInstallRecord();
        ASSERT_EQ(FinishEarlierRun(dir.c_str()), STATUS_SUCCESS);
        ASSERT_EQ(TakeUpEarlierRecord(dir.c_str()), STATUS_SUCCESS);
        ASSERT_EQ(WriteSetupJournal(dir.c_str(), 1), STATUS_SUCCESS);
    }
};

// A first run writes install.log; its Retry finds the log there and still
// counts it as the run's own, so the abandon removes it, the folders the
// run made and the journal with the entry's key, and nothing else: a file
// that was there before the run stays, and so does its folder.
TEST_F(Rollback, ARetryKeepsWhatTheFirstAttemptFoundMissing) {
    ASSERT_TRUE(CreateDirectoryA(ROOT.c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Begin(FIRST));
    EXPECT_NE(Journal().find("newfile:" + FIRST + "\\install.log\r\n"), std::string::npos) << Journal();
    ASSERT_TRUE(CreateDirectoryA(FIRST.c_str(), nullptr));
    Write(FIRST + "\\install.log");
    Write(FIRST + "\\" DICTIONARY_TEMP_NAME);

    ASSERT_NO_FATAL_FAILURE(Begin(FIRST));  // the Retry
    EXPECT_NE(Journal().find("newfile:" + FIRST + "\\install.log\r\n"), std::string::npos) << Journal();
    EXPECT_EQ(RollBackUnfinishedRun(), STATUS_SUCCESS);
    EXPECT_FALSE(FileExists(FIRST));
    EXPECT_TRUE(FileExists(ROOT)) << "a folder that was there before";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY));

    // An earlier file in a folder of its own: only what the run wrote goes.
    ASSERT_TRUE(CreateDirectoryA(FIRST.c_str(), nullptr));
    Write(FIRST + "\\" DICTIONARY_NAME);
    ASSERT_NO_FATAL_FAILURE(Begin(FIRST));
    Write(FIRST + "\\install.log");
    EXPECT_EQ(RollBackUnfinishedRun(), STATUS_SUCCESS);
    EXPECT_TRUE(FileExists(FIRST + "\\" DICTIONARY_NAME));
    EXPECT_FALSE(FileExists(FIRST + "\\install.log"));
    EXPECT_EQ(Journal(), "<none>");
}

// A run left for one directory (killed, say) is undone by the next run into
// another before that one writes its own journal: its new files and folders
// and its new values go. A journal left by a run that reached its end (its
// entry has a name, its location names the directory) only loses the
// temporary files: the installation stays.
TEST_F(Rollback, ARunLeftForAnotherDirectoryIsUndoneUnlessItReachedItsEnd) {
    ASSERT_NO_FATAL_FAILURE(Begin(FIRST));
    ASSERT_TRUE(CreateDirectoryA(ROOT.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(FIRST.c_str(), nullptr));
    for (const char* name : {INSTALL_LOG_NAME, DICTIONARY_NAME, UNINSTALLER_TEMP_NAME}) Write(FIRST + "\\" + name);
    SetText(UNINSTALL_SUBKEY, "Publisher", "Tamberlyn");

    ASSERT_NO_FATAL_FAILURE(Begin(OTHER));
    EXPECT_FALSE(FileExists(ROOT)) << "the folders the ended run made";
    EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "Publisher"));
    EXPECT_EQ(Journal().rfind("dir:" + OTHER + "\r\n", 0), 0u) << Journal();

    ASSERT_NO_FATAL_FAILURE(Begin(FIRST));
    ASSERT_TRUE(CreateDirectoryA(ROOT.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(FIRST.c_str(), nullptr));
    for (const char* name : {INSTALL_LOG_NAME, DICTIONARY_NAME, UNINSTALLER_TEMP_NAME}) Write(FIRST + "\\" + name);
    SetText(UNINSTALL_SUBKEY, "DisplayName", "Tamberlyn's Dizedudeviro");
    SetText(LOCATION_SUBKEY, "", FIRST);
    ASSERT_NO_FATAL_FAILURE(Begin(OTHER));
    EXPECT_TRUE(FileExists(FIRST + "\\" INSTALL_LOG_NAME));
    EXPECT_TRUE(FileExists(FIRST + "\\" DICTIONARY_NAME));
    EXPECT_FALSE(FileExists(FIRST + "\\" UNINSTALLER_TEMP_NAME));
    EXPECT_TRUE(RegistryValueExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "DisplayName"));
}

// An install path may end with a backslash (the check takes it, and the
// folders are made without it): the rollback of such a run still finds the
// folders the journal names and removes them.
TEST_F(Rollback, APathWithAClosingBackslashLosesItsFoldersToo) {
    ASSERT_NO_FATAL_FAILURE(Begin(FIRST + "\\"));
    EXPECT_NE(Journal().find("newdir:" + FIRST + "\r\nnewdir:" + ROOT + "\r\n"), std::string::npos) << Journal();
    ASSERT_TRUE(CreateDirectoryA(ROOT.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(FIRST.c_str(), nullptr));
    Write(FIRST + "\\install.log");
    EXPECT_EQ(RollBackUnfinishedRun(), STATUS_SUCCESS);
    EXPECT_FALSE(FileExists(ROOT)) << "the folders the run made";
    EXPECT_EQ(Journal(), "<none>");
}

}  // namespace
