// Tests of the install record on disk: install.log replaced whole, what a
// new run takes up from an earlier log and from the journal of a run that
// did not complete, and the journal itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "product/product.h"
#include "shell/install_log.h"
#include "sysops/install_record.h"
#include "sysops/record_lines.h"
#include "sysops/log_encoding.h"
#include "tests/common/test_files.h"
#include "tests/common/test_registry.h"

namespace {

const std::string DIR = "C:\\uninst-log";

std::string ReadAll(const std::string& path) {
    std::string text;
    return ReadWholeFile(path, &text) ? text : "<missing>";
}

// Where the journal once lay, by path, in the temporary directory.
std::string OldJournalPath() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + "DizedudeviroSetup.log";
}

std::string Journal() {
    std::string text;
    return ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, SETUP_JOURNAL_VALUE, &text) ? text : "<none>";
}

void PlantJournal(const std::string& text) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, SETUP_JOURNAL_VALUE, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
    RegCloseKey(key);
}

// The journal goes, and the entry's key with it when the journal made it.
void ForgetJournal() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, SETUP_JOURNAL_VALUE);
    DWORD values = 1;
    DWORD subKeys = 1;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    if (values == 0 && subKeys == 0) RegDeleteKeyA(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
}

// The lines followed by empty lines up to `size` bytes.
std::string Padded(const std::string& lines, size_t size) {
    return lines + std::string(size - lines.size(), '\n');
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
        DeleteFileA(OldJournalPath().c_str());
        ForgetJournal();
        ClearInstallRecord();
        ClearCreated();
    }
    void TearDown() override {
        ClearInstallRecord();
        ClearCreated();
        DeleteFileA(OldJournalPath().c_str());
        ForgetJournal();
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
              LOG_UTF8_MARK "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\nfile:" + DIR + "\\French.dic\r\ndir:" + DIR + "\r\n");
    EXPECT_FALSE(FileExists(DIR + "\\" INSTALL_LOG_TEMP_NAME));

    // A stale temporary file, as a kill leaves it, is overwritten.
    ASSERT_TRUE(WriteWholeFile(DIR + "\\" INSTALL_LOG_TEMP_NAME, std::string(5000, 'y')));
    ClearInstallRecord();
    AppendInstallRecord("dir:%s", DIR.c_str());
    ASSERT_EQ(CommitInstallLog((DIR + "\\").c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"), LOG_UTF8_MARK "dir:" + DIR + "\r\n");
    EXPECT_FALSE(FileExists(DIR + "\\" INSTALL_LOG_TEMP_NAME));

    ClearInstallRecord();
    ASSERT_EQ(CommitInstallLog(DIR.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(DIR + "\\install.log"), LOG_UTF8_MARK);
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

// From an earlier install.log and from the journal only the install path's
// own folders are taken up, known by what they are and named as the install
// path names them, whatever the line's spelling; and the maker's key from
// the log alone. Nothing is removed.
TEST_F(InstallLog, TakesUpOnlyTheInstallPathsOwnFolders) {
    const std::string path = DIR + "\\Tamberlyn\\Dizedudeviro";
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\Tamberlyn").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\Elsewhere").c_str(), nullptr));
    const std::string others = "newdir:" + DIR + "\\Elsewhere\r\n"  // empty, and somebody else's
                               "newdir:" + DIR + "\\Tamber\r\n"     // not there
                               "newdir:" + path + "\\Below\r\n"
                               "newdir:C:\\\r\n"                    // a root
                               "newdir:C:\r\n"                       // not a full path
                               "newdir:uninst-log\r\n"
                               "newdir:" + DIR + std::string("\0x\r\n", 4);
    struct Case {
        const char* what;
        bool inLog;  // else in the journal
        std::string lines;
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {"install.log", true,
         "key:HKLM\\Software\\Tamberlyn\\Dizedudeviro\\\r\nnewkey:" MAKER_KEY "\r\nnewkey:HKLM\\Software\\Other\r\n"
         "newdir:" + path + "\r\nnewdir:" + DIR + "\\TAMBERLYN\\.\r\n" + others + "dir:" + path + "\r\n",
         {"newkey:" MAKER_KEY, "newdir:" + path, "newdir:" + DIR + "\\Tamberlyn"}},
        {"the journal", false,
         "dir:" + path + "\r\nnewkey:" MAKER_KEY "\r\nnewdir:" + DIR + "\\tamberlyn\\DIZEDUDEVIRO\\\r\nnewdir:" + DIR +
             "\\Tamberlyn\\..\r\n" + others,
         {"newdir:" + path, "newdir:" + DIR}},
        // A log larger than any installation writes is none of its logs:
        // not even its first line is taken up.
        {"install.log as large as the limit", true, Padded("newdir:" + path + "\r\n", INSTALL_LOG_LIMIT),
         {"newdir:" + path}},
        {"install.log larger than the limit", true, Padded("newdir:" + path + "\r\n", INSTALL_LOG_LIMIT + 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCreated();
        DeleteFileA((path + "\\install.log").c_str());
        ForgetJournal();
        if (c.inLog) {
            ASSERT_TRUE(WriteWholeFile(path + "\\install.log", c.lines));
        } else {
            PlantJournal(c.lines);
        }
        ASSERT_EQ(TakeUpEarlierRecord(path.c_str()), STATUS_SUCCESS) << errorRecord.text;
        EXPECT_EQ(CreatedLines(), c.created);
        EXPECT_TRUE(FileExists(DIR + "\\Elsewhere"));
    }

    // Nothing there is no failure, and takes up nothing.
    ClearCreated();
    ForgetJournal();
    ASSERT_EQ(TakeUpEarlierRecord((DIR + "\\none").c_str()), STATUS_SUCCESS);
    EXPECT_TRUE(CreatedLines().empty());
}

std::wstring Wide(const std::string& utf8) {
    wchar_t wide[MAX_PATH];
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, wide, MAX_PATH);
    return n > 0 ? std::wstring(wide) : std::wstring();
}

// The path's bytes in the system's ANSI code page, as an earlier version
// wrote install.log.
std::string InCodePage(const std::string& utf8) {
    char bytes[MAX_PATH];
    int n = WideCharToMultiByte(CP_ACP, 0, Wide(utf8).c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return n > 0 ? std::string(bytes) : std::string();
}

// install.log says it is UTF-8 with its mark; one without the mark is read in
// the system's code page, as an earlier version wrote it. The journal is a
// string value, read as the UTF-16 text it is. Either way a folder named
// outside ASCII is found by its own name.
TEST_F(InstallLog, EarlierRecordsAreReadInTheirOwnEncoding) {
    const std::string path = DIR + "\\Données Été";
    ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr));
    const std::string ansi = InCodePage(path);
    ASSERT_NE(ansi, path) << "the code page writes é in a byte of its own";
    struct Case {
        const char* what;
        bool inLog;
        std::string lines;
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {"with the mark, in UTF-8", true, LOG_UTF8_MARK "newdir:" + path + "\r\n", {"newdir:" + path}},
        {"without the mark, in the code page", true, "newdir:" + ansi + "\r\n", {"newdir:" + path}},
        {"UTF-8 without the mark names another folder", true, "newdir:" + path + "\r\n", {}},
        {"the journal", false, "newdir:" + path + "\r\n", {"newdir:" + path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCreated();
        DeleteFileW(Wide(path + "\\install.log").c_str());
        ForgetJournal();
        if (c.inLog) {
            HANDLE file = CreateFileW(Wide(path + "\\install.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(file, c.lines.data(), (DWORD)c.lines.size(), &written, nullptr);
            CloseHandle(file);
        } else {
            HKEY key;
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      &key, nullptr),
                      ERROR_SUCCESS);
            std::wstring text = Wide(c.lines);
            RegSetValueExW(key, L"" SETUP_JOURNAL_VALUE, 0, REG_SZ, (const BYTE*)text.c_str(),
                           (DWORD)(text.size() + 1) * sizeof(wchar_t));
            RegCloseKey(key);
        }
        ASSERT_EQ(TakeUpEarlierRecord(path.c_str()), STATUS_SUCCESS) << errorRecord.text;
        EXPECT_EQ(CreatedLines(), c.created);
    }
    DeleteFileW(Wide(path + "\\install.log").c_str());

    // The journal this run writes is the same UTF-16 text.
    ClearCreated();
    ASSERT_EQ(WriteSetupJournal(path.c_str(), 0), STATUS_SUCCESS);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"" UNINSTALL_SUBKEY, 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t journal[512];
    DWORD size = sizeof journal;
    EXPECT_EQ(RegQueryValueExW(key, L"" SETUP_JOURNAL_VALUE, nullptr, nullptr, (BYTE*)journal, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::wstring(journal), Wide("dir:" + path + "\r\n"));
    RemoveDirectoryW(Wide(path).c_str());
}

// The journal, in the registry, names the run's directory and the folders of
// the path that are not there yet, innermost first, then those this process
// made before; after a failure to create them, only the latter. A later run
// takes up those that exist when they are on its own path, and leaves those
// of a path elsewhere alone. The file where the journal once lay, in the
// temporary directory, is neither written, read nor removed.
TEST_F(InstallLog, TheJournalNamesTheRunAndTheFoldersAboutToBeCreated) {
    const std::string path = DIR + "\\a\\b\\c";
    const std::string planted = "newdir:" + DIR + "\\a\r\n";
    ASSERT_TRUE(WriteWholeFile(OldJournalPath(), planted));
    ASSERT_EQ(WriteSetupJournal(DIR.c_str(), 1), STATUS_SUCCESS);
    EXPECT_EQ(Journal(), "dir:" + DIR + "\r\n");
    ASSERT_EQ(WriteSetupJournal(path.c_str(), 1), STATUS_SUCCESS);
    EXPECT_EQ(Journal(), "dir:" + path + "\r\nnewdir:" + path + "\r\nnewdir:" + DIR + "\\a\\b\r\nnewdir:" + DIR +
                             "\\a\r\n");

    // The run was killed after making two of them; the next run goes to the
    // same path, and notes those two.
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\a\\b").c_str(), nullptr));
    ASSERT_EQ(TakeUpEarlierRecord(path.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(CreatedLines(), (std::vector<std::string>{"newdir:" + DIR + "\\a\\b", "newdir:" + DIR + "\\a"}));
    ASSERT_EQ(WriteSetupJournal(path.c_str(), 0), STATUS_SUCCESS);
    EXPECT_EQ(Journal(), "dir:" + path + "\r\nnewdir:" + DIR + "\\a\r\nnewdir:" + DIR + "\\a\\b\r\n");

    // Or elsewhere: the folders stay, and none is taken up.
    ClearCreated();
    ASSERT_EQ(TakeUpEarlierRecord((DIR + "\\other").c_str()), STATUS_SUCCESS);
    EXPECT_TRUE(CreatedLines().empty());
    EXPECT_TRUE(FileExists(DIR + "\\a\\b"));

    RemoveSetupJournal();
    EXPECT_EQ(Journal(), "<none>");
    EXPECT_EQ(ReadAll(OldJournalPath()), planted);
}

}  // namespace
