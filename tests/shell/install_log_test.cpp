// Tests of writing the install record out as install.log.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/install_log.h"
#include "sysops/install_record.h"

namespace {

const std::string DIR = "C:\\uninst-log";

std::string ReadAll(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

class InstallLog : public testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA(DIR.c_str(), nullptr);
        DeleteFileA((DIR + "\\install.log").c_str());
        ClearInstallRecord();
    }
    void TearDown() override { ClearInstallRecord(); }
};

// Newest line first, each with its CR LF; an existing longer log is
// truncated, not overwritten in part.
TEST_F(InstallLog, WritesTheRecordNewestFirst) {
    HANDLE old = CreateFileA((DIR + "\\install.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    std::string stale(2000, 'x');
    WriteFile(old, stale.data(), (DWORD)stale.size(), &written, nullptr);
    CloseHandle(old);

    AppendInstallRecord("dir:%s", DIR.c_str());
    AppendInstallRecord("file:%s\\%s", DIR.c_str(), "French.dic");
    AppendInstallRecord("key:%s", "HKLM\\Software\\Tamberlyn\\Dizedudeviro\\");
    ASSERT_EQ(WriteInstallLog(DIR.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"),
              "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\nfile:" + DIR + "\\French.dic\r\ndir:" + DIR + "\r\n");

    // A Retry writes it again, with the repeated lines on top.
    AppendInstallRecord("dir:%s", DIR.c_str());
    ASSERT_EQ(WriteInstallLog((DIR + "\\").c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log").substr(0, DIR.size() + 6), "dir:" + DIR + "\r\n");
}

TEST_F(InstallLog, AnEmptyRecordGivesAnEmptyLog) {
    ASSERT_EQ(WriteInstallLog(DIR.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"), "");
}

TEST_F(InstallLog, FailuresAreTheGroupsFailures) {
    AppendInstallRecord("dir:%s", DIR.c_str());
    // 259 characters in all would fit; 260 do not, and nothing is created.
    std::string longest = DIR + "\\" + std::string(259 - DIR.size() - 1 - 12, 'a');
    std::string tooLong = longest + "a";
    ASSERT_NE(WriteInstallLog(longest.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_PATH_NOT_FOUND) << "the longest path is tried; its directory is missing";
    ASSERT_NE(WriteInstallLog(tooLong.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_NE(WriteInstallLog(std::string(300, 'b').c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_FILENAME_EXCED_RANGE);

    ASSERT_NE(WriteInstallLog((DIR + "\\missing").c_str()), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, ERROR_PATH_NOT_FOUND);
    EXPECT_NE(std::string(errorRecord.text).find("(CreateFile) (3) (" + DIR + "\\missing\\install.log)"),
              std::string::npos)
        << errorRecord.text;
}

}  // namespace
