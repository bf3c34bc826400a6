// Tests of the install record on disk: install.log replaced whole, what a
// new run takes up from an earlier log and from the journal of a run that
// was killed, and the journal itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "product/product.h"
#include "shell/install_log.h"
#include "sysops/install_record.h"
#include "tests/common/test_files.h"

namespace {

const std::string DIR = "C:\\uninst-log";

std::string ReadAll(const std::string& path) {
    std::string text;
    return ReadWholeFile(path, &text) ? text : "<missing>";
}

std::string JournalPath() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + SETUP_JOURNAL_NAME;
}

std::vector<std::string> CreatedLines() {
    std::vector<std::string> lines;
    for (const InstallRecordLine* line = createdRecord; line; line = line->next) lines.insert(lines.begin(), line->text);
    return lines;
}

void ClearCreated() {
    while (createdRecord) {
        InstallRecordLine* next = createdRecord->next;
        HeapFree(GetProcessHeap(), 0, createdRecord);
        createdRecord = next;
    }
}

class InstallLog : public testing::Test {
protected:
    void SetUp() override {
        RemoveTree(DIR);
        CreateDirectoryA(DIR.c_str(), nullptr);
        DeleteFileA(JournalPath().c_str());
        ClearInstallRecord();
        ClearCreated();
    }
    void TearDown() override {
        ClearInstallRecord();
        ClearCreated();
        DeleteFileA(JournalPath().c_str());
        RemoveTree(DIR);
    }
};

// Newest line first, each with its CR LF; an existing longer log is replaced
// whole, and the temporary file it was written to is gone.
TEST_F(InstallLog, ReplacesTheLogWithTheRecordNewestFirst) {
    ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", std::string(2000, 'x')));
    AppendInstallRecord("dir:%s", DIR.c_str());
    AppendInstallRecord("file:%s\\%s", DIR.c_str(), "French.dic");
    AppendInstallRecord("key:%s", "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\");
    ASSERT_EQ(CommitInstallLog(DIR.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"),
              "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\nfile:" + DIR + "\\French.dic\r\ndir:" + DIR + "\r\n");
    EXPECT_FALSE(FileExists(DIR + "\\" INSTALL_LOG_TEMP_NAME));

    // A stale temporary file, as a kill leaves it, is overwritten.
    ASSERT_TRUE(WriteWholeFile(DIR + "\\" INSTALL_LOG_TEMP_NAME, std::string(5000, 'y')));
    ClearInstallRecord();
    AppendInstallRecord("dir:%s", DIR.c_str());
    ASSERT_EQ(CommitInstallLog((DIR + "\\").c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"), "dir:" + DIR + "\r\n");
    EXPECT_FALSE(FileExists(DIR + "\\" INSTALL_LOG_TEMP_NAME));

    ClearInstallRecord();
    ASSERT_EQ(CommitInstallLog(DIR.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"), "");
}

// A failed commit leaves the earlier log as it was and no temporary file.
TEST_F(InstallLog, FailuresAreTheGroupsFailuresAndKeepTheEarlierLog) {
    AppendInstallRecord("dir:%s", DIR.c_str());
    // 259 characters in all would fit; 260 do not, and nothing is created.
    std::string longest = DIR + "\\" + std::string(259 - DIR.size() - 1 - 12, 'a');
    std::string tooLong = longest + "a";
    ASSERT_NE(CommitInstallLog(longest.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_PATH_NOT_FOUND) << "the longest path is tried; its directory is missing";
    ASSERT_NE(CommitInstallLog(tooLong.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_NE(CommitInstallLog(std::string(300, 'b').c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_FILENAME_EXCED_RANGE);

    ASSERT_NE(CommitInstallLog((DIR + "\\missing").c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_PATH_NOT_FOUND);
    EXPECT_NE(std::string(errorRecord.text).find("(CreateFile) (3) (" + DIR + "\\missing\\" INSTALL_LOG_TEMP_NAME ")"),
              std::string::npos)
        << errorRecord.text;

    // The log cannot be replaced while another program holds it without
    // sharing deletion: it keeps its bytes.
    ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", "earlier\r\n"));
    HANDLE held = CreateFileA((DIR + "\\install.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(CommitInstallLog(DIR.c_str()), STATUS_SUCCESS);
    CloseHandle(held);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"), "earlier\r\n");
    EXPECT_FALSE(FileExists(DIR + "\\" INSTALL_LOG_TEMP_NAME));
}

// From an earlier install.log only what the uninstaller would accept is
// taken up: the install directory and folders above it (by their text,
// below the root), and the maker's key.
TEST_F(InstallLog, TakesUpTheEarlierLogsFoldersAndKey) {
    const std::string path = DIR + "\\Tamberlyn\\Dizedudeviro";
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\Tamberlyn").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    const std::string earlier = "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\n"
                                "newkey:" MAKER_KEY "\r\n"
                                "newkey:HKLM\\Software\\Other\r\n"
                                "newdir:" + path + "\r\n"
                                "newdir:" + DIR + "\\TAMBERLYN\r\n"
                                "newdir:" + DIR + "\\Tamber\r\n"
                                "newdir:" + DIR + "\\Elsewhere\r\n"
                                "newdir:" + path + "\\Below\r\n"
                                "newdir:C:\\\r\n"
                                "newdir:C:\r\n"
                                "newdir:" + DIR + "\\\r\n"
                                "newdir:" + DIR + std::string("\0x\r\n", 4) +
                                "dir:" + path + "\r\n";
    ASSERT_TRUE(WriteWholeFile(path + "\\install.log", earlier));
    ASSERT_EQ(TakeUpEarlierRecord(path.c_str()), STATUS_SUCCESS) << errorRecord.text;
    EXPECT_EQ(CreatedLines(), (std::vector<std::string>{"newkey:" MAKER_KEY, "newdir:" + path,
                                                        "newdir:" + DIR + "\\TAMBERLYN"}));

    // Nothing there is no failure, and takes up nothing.
    ClearCreated();
    ASSERT_EQ(TakeUpEarlierRecord((DIR + "\\none").c_str()), STATUS_SUCCESS);
    EXPECT_TRUE(CreatedLines().empty());
}

// The journal names the folders of the path that are not there yet,
// innermost first; nothing to create writes none. A later run takes its
// folders up when they are on its own path, and removes the empty ones of a
// path elsewhere.
TEST_F(InstallLog, TheJournalNamesTheFoldersAboutToBeCreated) {
    const std::string path = DIR + "\\a\\b\\c";
    ASSERT_EQ(WriteDirectoryJournal(DIR.c_str()), STATUS_SUCCESS);
    EXPECT_FALSE(FileExists(JournalPath()));
    ASSERT_EQ(WriteDirectoryJournal(path.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(JournalPath()),
              "newdir:" + path + "\r\nnewdir:" + DIR + "\\a\\b\r\nnewdir:" + DIR + "\\a\r\n");

    // The run was killed after making two of them; the next run goes to the
    // same path.
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\a\\b").c_str(), nullptr));
    ASSERT_EQ(TakeUpEarlierRecord(path.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(CreatedLines(), (std::vector<std::string>{"newdir:" + path, "newdir:" + DIR + "\\a\\b",
                                                        "newdir:" + DIR + "\\a"}));

    // Or elsewhere: the empty folders go, one that holds a file stays.
    ClearCreated();
    ASSERT_TRUE(WriteWholeFile(DIR + "\\keep.txt", "mine"));
    ASSERT_EQ(TakeUpEarlierRecord((DIR + "\\other").c_str()), STATUS_SUCCESS);
    EXPECT_TRUE(CreatedLines().empty());
    EXPECT_FALSE(FileExists(DIR + "\\a"));
    EXPECT_TRUE(FileExists(DIR + "\\keep.txt"));

    RemoveDirectoryJournal();
    EXPECT_FALSE(FileExists(JournalPath()));
}

}  // namespace
