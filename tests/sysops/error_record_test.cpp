#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>

#include "sysops/os.h"
#include "sysops/status.h"
#include "tests/common/system_message.h"

namespace {

TEST(RecordLastError, ComposesMessageOperationCodeAndDetail) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    Status s = RecordLastError("CreateFile", "%s", "C:\\x\\y");
    EXPECT_EQ(FailureStatus(), s);
    EXPECT_EQ(2, errorRecord.code);
    EXPECT_EQ(SystemMessage(2) + "(CreateFile) (2) (C:\\x\\y)", errorRecord.text);

    SetLastError(ERROR_ACCESS_DENIED);
    // Without a detail format the third pair of parentheses is left out.
    RecordLastError("WriteFile", nullptr);
    EXPECT_EQ(SystemMessage(5) + "(WriteFile) (5)", errorRecord.text);
}

TEST(RecordLastError, ZeroLastErrorIsSuccessAndKeepsTheRecord) {
    RecordErrorText(77, "earlier");
    SetLastError(0);
    // The returned status depends on the last error, so a call made when it is zero reports
    // success.
    EXPECT_EQ(STATUS_SUCCESS, RecordLastError("CreateFile", "%s", "p"));
    EXPECT_EQ(77, errorRecord.code);
    EXPECT_STREQ("earlier", errorRecord.text);
}

TEST(RecordErrorCode, UsesTheGivenCodeNotTheLastError) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Registry functions return their error instead of setting the last error, hence a variant
    // that is handed the code.
    RecordErrorCode(ERROR_FILE_NOT_FOUND, "RegOpenKey", "%s", "Software\\X");
    EXPECT_EQ(2, errorRecord.code);
    EXPECT_EQ(SystemMessage(2) + "(RegOpenKey) (2) (Software\\X)", errorRecord.text);
}

TEST(RecordErrorText, HasNoSystemMessageAndNoSuffix) {
    RecordErrorText(0, "Decompression failed code %d", -3);
    EXPECT_EQ(0, errorRecord.code);
    EXPECT_STREQ("Decompression failed code -3", errorRecord.text);
}

TEST(ErrorRecord, LongDetailIsCutWithinTheRecord) {
    std::string detail(600, 'd');
    SetLastError(ERROR_PATH_NOT_FOUND);
    RecordLastError("Create Directory", "%s", detail.c_str());
    std::string text = errorRecord.text;
    EXPECT_EQ(251u, text.size());
    // The head reaches into the detail, which shows that the cut falls there and spares the
    // operation and code.
    std::string head = SystemMessage(3) + "(Create Directory) (3) (ddd";
    EXPECT_EQ(head, text.substr(0, head.size()));
}

TEST(ErrorRecord, CodeWithoutSystemMessageGetsOwnText) {
    // Windows reserves bit 29 for application codes, so the system has no message for this one. In
    // decimal it is 536875572.
    RecordErrorCode(0x20001234, "RegSetValueEx", "%s", "v");
    EXPECT_EQ(0x20001234, errorRecord.code);
    std::string text = errorRecord.text;
    EXPECT_NE(std::string::npos, text.find("\r\n(RegSetValueEx) (536875572) (v)")) << text;
    EXPECT_NE('(', text[0]);
}

TEST(ErrorRecord, FindResourceDetailStandsInDoubleParentheses) {
    HRSRC resource;
    Status s = OsFindResource(GetModuleHandleA(nullptr), "PACKAGE", "PACKAGE", &resource);
    // The test program must not contain a PACKAGE resource, or this lookup would succeed.
    ASSERT_NE(STATUS_SUCCESS, s);
    std::string text = errorRecord.text;
    std::string suffix = "(FindResource) (" + std::to_string(errorRecord.code) + ") ((PACKAGE))";
    EXPECT_EQ(SystemMessage(errorRecord.code) + suffix, text);
}

TEST(ErrorRecord, SecondFailureOverwritesTheFirst) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    Status first = RecordLastError("CreateFile", "%s", "a");
    SetLastError(ERROR_ACCESS_DENIED);
    RecordLastError("WriteFile", nullptr);
    // The status does not tell failures apart, so the record has to be read before the next one
    // replaces it.
    EXPECT_EQ(FailureStatus(), first);
    EXPECT_EQ(5, errorRecord.code);
}

TEST(OsLockResource, ReportsSuccessEvenWithoutAnAddress) {
    // A non-null start value shows that the call really stores the null.
    void* data = (void*)1;
    EXPECT_EQ(STATUS_SUCCESS, OsLockResource(nullptr, &data));
    EXPECT_EQ(nullptr, data);
}

TEST(ShellWrappers, TextsWithoutSuffix) {
    char path[MAX_PATH];
    EXPECT_NE(STATUS_SUCCESS, OsSHGetPathFromIDList(nullptr, path, sizeof path));
    EXPECT_EQ(0, errorRecord.code);
    EXPECT_STREQ("SHGetPathFromIDList", errorRecord.text);
}

}  // namespace
