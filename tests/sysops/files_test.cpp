#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sysops/files.h"
#include "sysops/install_record.h"
#include "sysops/listing.h"
#include "sysops/status.h"
#include "tests/common/system_message.h"
#include "tests/common/test_files.h"

namespace {

// What the record must say for a failure of `operation` with a detail.
std::string Described(const char* operation, const std::string& detail) {
    // The code is read from errorRecord itself, so a match proves that text and code agree, not
    // that the code is the expected one; tests that care compare the code separately. For code 2,
    // operation "CreateFile" and detail C:\x the text is the system's message for 2 followed by
    // "(CreateFile) (2) (C:\x)".
    return SystemMessage(errorRecord.code) + "(" + operation + ") (" + std::to_string(errorRecord.code) + ") (" +
           detail + ")";
}

// Leaves exactly `data` in the file, since CREATE_ALWAYS empties one that exists. The handle is
// closed before returning, because its share mode of 0 would keep the code under test from opening
// the file.
void PutFile(const std::string& path, const std::string& data) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT_NE leaves the function with a bare return, which is why this helper returns void. It
    // ends only the helper; the calling test is marked as failed but goes on.
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    WriteFile(file, data.data(), (DWORD)data.size(), &written, nullptr);
    CloseHandle(file);
}

std::string FileContents(const std::string& path) {
    // Sharing for writing lets this succeed while another handle still has the file open for
    // writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The marker keeps a file that is not there apart from an empty one, which gives "". The table
    // for OpenFileByMode uses it to show that a failed 'r' did not create the file.
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string data;
    char chunk[4096];
    // At the end of a file ReadFile succeeds with got at 0, so the loop tests both: the result
    // stops it on an error, the count at the end. A file of 5000 bytes takes reads of 4096, 904
    // and 0.
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) data.append(chunk, got);
    CloseHandle(file);
    return data;
}

bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out first; otherwise a missing path would count as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test works in a fresh directory C:\tests\sysops\<test name>, removed
// at the end.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        // CreateDirectoryA makes one level at a time, so the parents come first. Their results are
        // ignored because they may well exist already; if one could not be made, the assertion on
        // dir below fails.
        CreateDirectoryA("C:\\tests", nullptr);
        CreateDirectoryA("C:\\tests\\sysops", nullptr);
        dir = std::string("C:\\tests\\sysops\\") + testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was broken off may have left this directory behind, and creating it again
        // would then fail.
        RemoveTree(dir);
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
    }
    void TearDown() override {
        // A test that failed halfway may have left the listing open, and an open search handle can
        // keep the directory from being removed. Closing is harmless when nothing is open.
        CloseDirectoryListing();
        RemoveTree(dir);
        // RemoveDirectoryA only removes empty directories, so the shared parents stay if anything
        // else still lies in them.
        RemoveDirectoryA("C:\\tests\\sysops");
        RemoveDirectoryA("C:\\tests");
    }
    // Has no trailing backslash; tests append "\\name" themselves.
    std::string dir;
};

//--- path text

TEST(JoinPath, PutsExactlyOneBackslashBeforeTheName) {
    struct Row {
        const char* path;
        const char* name;
        const char* expected;
    };
    // Only a backslash at the end counts as the separator. "C:/dir/" therefore still gets one and
    // becomes "C:/dir/\a.txt", and an empty path gives "\a.txt", not a bare name.
    const Row rows[] = {
        {"", "a.txt", "\\a.txt"},
        {"C:\\dir", "a.txt", "C:\\dir\\a.txt"},
        {"C:\\dir\\", "a.txt", "C:\\dir\\a.txt"},
        {"C:/dir/", "a.txt", "C:/dir/\\a.txt"},
        {"C:\\", "*.*", "C:\\*.*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // JoinPath appends in place, so each row is copied into a writable buffer of the full
        // PATH_SIZE.
        char path[PATH_SIZE];
        strcpy(path, row.path);
        EXPECT_EQ(STATUS_SUCCESS, JoinPath(path, row.name));
        EXPECT_STREQ(row.expected, path);
    }
}

// Tests both sides of the limit: 253 characters, a backslash and 5 more make 259, which is
// accepted, while 6 more make 260, which is refused. A refusal must leave the path as it was, with
// no half-appended name.
TEST(JoinPath, LongerThanAPathBufferIsRefusedAndLeavesThePath) {
    char path[PATH_SIZE];
    std::string base = "C:\\" + std::string(250, 'd');  // 253 characters
    strcpy(path, base.c_str());
    EXPECT_EQ(STATUS_SUCCESS, JoinPath(path, "abcde"));  // 259: the most a buffer holds
    EXPECT_EQ(259u, strlen(path));

    // The successful call changed the buffer, so the base is copied in again.
    strcpy(path, base.c_str());
    EXPECT_EQ(FailureStatus(), JoinPath(path, "abcdef"));
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
    EXPECT_EQ(base, path);
    // Only the start of the text is compared, so the test does not depend on how much of the long
    // path the record keeps.
    std::string head = SystemMessage(206) + "(JoinPath) (206) (C:\\ddd";
    EXPECT_EQ(head, std::string(errorRecord.text).substr(0, head.size()));
}

TEST(FileNamePart, LastComponentByBackslashThenSlashThenColon) {
    struct Row {
        const char* path;
        const char* expected;
    };
    // The separators are tried in that order; the rightmost one does not simply win. In
    // "C:\dir\sub/file.txt" the backslash decides and the slash stays in the result,
    // "sub/file.txt". The slash counts only when there is no backslash, the colon only when there
    // is neither.
    const Row rows[] = {
        {"C:\\dir\\file.txt", "file.txt"},
        {"C:\\dir\\sub/file.txt", "sub/file.txt"},
        {"C:/dir/file.txt", "file.txt"},
        {"C:file.txt", "file.txt"},
        {"file.txt", "file.txt"},
        {"C:\\dir\\", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const char* part = FileNamePart(row.path);
        EXPECT_STREQ(row.expected, part);
        // The result points into the argument and is not a copy. The end itself is allowed,
        // because for "C:\dir\" the empty name is the path's own terminator.
        EXPECT_TRUE(part >= row.path && part <= row.path + strlen(row.path));
    }
}

//--- the listing

struct Listed {
    std::string name;
    int32_t kind;
    uint32_t size;
    // Sorting by name alone is enough, since names within one directory are unique. Equality
    // compares all three fields, so a wrong kind or size still fails a comparison of vectors.
    bool operator<(const Listed& other) const { return name < other.name; }
    bool operator==(const Listed& other) const {
        return name == other.name && kind == other.kind && size == other.size;
    }
};

// Lists the way the chooser does; stops at the end or the first failure.
Status ListAll(const std::string& dir, const char* pattern, std::vector<Listed>* listed) {
    // The position is kept between calls outside this function; without the reset the first call
    // could continue a listing that an earlier caller left open.
    ResetDirectoryListing();
    // The bound turns a listing that never reports its end into a test failure instead of a hang.
    for (int guard = 0; guard < 1000; guard++) {
        DirectoryEntry entry;
        int end = 0;
        Status s = NextDirectoryEntry(dir.c_str(), &entry, pattern, &end);
        // Success with `end` set is the normal finish, so s is then STATUS_SUCCESS. The entry of
        // that last call is not delivered.
        if (s != STATUS_SUCCESS || end) {
            CloseDirectoryListing();
            return s;
        }
        // The name goes into a std::string because entry lives for one round only.
        listed->push_back({entry.name, entry.kind, entry.size});
    }
    ADD_FAILURE() << "listing does not end";
    return FailureStatus();
}

TEST_F(FilesTest, ListingDeliversFilesAndDirectoriesWithoutDots) {
    PutFile(dir + "\\a.txt", "abc");
    PutFile(dir + "\\b.dic", "");
    CreateDirectoryA((dir + "\\sub").c_str(), nullptr);
    std::vector<Listed> listed;
    ASSERT_EQ(STATUS_SUCCESS, ListAll(dir, "*.*", &listed));
    // The order in which the system returns entries depends on the file system, so both sides are
    // compared in sorted order.
    std::sort(listed.begin(), listed.end());
    std::vector<Listed> expected = {{"a.txt", PATH_FILE, 3}, {"b.dic", PATH_FILE, 0}, {"sub", PATH_DIRECTORY, 0}};
    EXPECT_EQ(expected, listed);

    // The pattern narrows the listing; a directory with a trailing backslash
    // gets no second one.
    listed.clear();
    ASSERT_EQ(STATUS_SUCCESS, ListAll(dir + "\\", "*.dic", &listed));
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("b.dic", listed[0].name);
}

TEST_F(FilesTest, ListingOfDotsOnlyEndsAtOnceAndCloses) {
    DirectoryEntry entry;
    int end = 0;
    ResetDirectoryListing();
    // A fresh directory still contains "." and "..", so the search itself finds something and
    // succeeds, but nothing is left to deliver. The result is success with end at 1, unlike a
    // search that matches nothing at all, which is a failure.
    EXPECT_EQ(STATUS_SUCCESS, NextDirectoryEntry(dir.c_str(), &entry, "*.*", &end));
    EXPECT_EQ(1, end);
    // The listing closed itself: the next call opens a new one, here of
    // another directory, instead of continuing the old one.
    PutFile(dir + "\\x.txt", "x");
    std::string other = dir + "\\other";
    CreateDirectoryA(other.c_str(), nullptr);
    PutFile(other + "\\y.txt", "yy");
    // Still 1 from the first listing; cleared so that the check after the next call does not see
    // the old value.
    end = 0;
    ASSERT_EQ(STATUS_SUCCESS, NextDirectoryEntry(other.c_str(), &entry, "*.*", &end));
    EXPECT_EQ(0, end);
    EXPECT_STREQ("y.txt", entry.name);
    EXPECT_EQ(2u, entry.size);
    EXPECT_EQ(STATUS_SUCCESS, CloseDirectoryListing());
    EXPECT_EQ(STATUS_SUCCESS, CloseDirectoryListing());  // nothing open: nothing to do
}

TEST_F(FilesTest, ListingThatFindsNothingFailsWithTheSearchText) {
    struct Row {
        std::string directory;
        const char* pattern;
        std::string search;
    };
    // The search text in the record is the directory joined with the pattern. In the last row the
    // pattern is empty, so nothing is joined and the directory text is searched for as it stands,
    // wildcard included.
    const Row rows[] = {
        {dir, "*.nothing", dir + "\\*.nothing"},
        {dir + "\\missing", "*.*", dir + "\\missing\\*.*"},
        {dir + "\\*.none", "", dir + "\\*.none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.search);
        DirectoryEntry entry;
        int end = 0;
        ResetDirectoryListing();
        EXPECT_EQ(FailureStatus(), NextDirectoryEntry(row.directory.c_str(), &entry, row.pattern, &end));
        // A failure sets end too, so a loop that looks only at end also stops.
        EXPECT_EQ(1, end);
        EXPECT_NE(0, errorRecord.code);
        EXPECT_EQ(Described("FindFirstFile", row.search), errorRecord.text);
    }
}

TEST_F(FilesTest, ListingWhoseSearchTextIsTooLongIsRefused) {
    std::string directory = "C:\\" + std::string(254, 'd');  // 257 characters, and "\*.*" makes 261
    DirectoryEntry entry;
    int end = 0;
    ResetDirectoryListing();
    // The 257 characters plus a backslash and "*.*" come to 261, above the 259 that fit. The
    // refusal comes while the search text is being joined, so the record names JoinPath and not
    // FindFirstFile.
    EXPECT_EQ(FailureStatus(), NextDirectoryEntry(directory.c_str(), &entry, "*.*", &end));
    EXPECT_EQ(1, end);
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
    std::string head = SystemMessage(206) + "(JoinPath) (206) (C:\\ddd";
    EXPECT_EQ(head, std::string(errorRecord.text).substr(0, head.size()));
}

// A sparse file of 4 GiB + 5 bytes: its size is delivered as the low 32 bits.
TEST_F(FilesTest, ListingDeliversTheLowPartOfAHugeSize) {
    std::string path = dir + "\\huge.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER at;
    // 0x100000005 has a high half of 1 and a low half of 5. The entry's size field has 32 bits, so
    // 5 is what remains.
    at.QuadPart = 0x100000005LL;
    // Moving the pointer beyond the end changes nothing in the file by itself; SetEndOfFile then
    // gives it that size. No data is written.
    bool sized = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    // A file system with a smaller file limit, such as FAT32, or a disk without enough room
    // refuses the size, which says nothing about the listing. The handle is already closed here,
    // so TearDown can remove the file.
    if (!sized) GTEST_SKIP() << "this file system cannot hold a 4 GiB file";
    std::vector<Listed> listed;
    ASSERT_EQ(STATUS_SUCCESS, ListAll(dir, "*.*", &listed));
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(5u, listed[0].size);
}

TEST(Attributes, EachTestLooksAtItsOwnBit) {
    // Each function is called once with only its own bit and once with only the other two.
    // IsHidden, for example, must say no to READONLY | SYSTEM, so a test of the wrong bit or of
    // any bit fails.
    const uint32_t all = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_TRUE(IsHidden(FILE_ATTRIBUTE_HIDDEN) && IsSystem(FILE_ATTRIBUTE_SYSTEM) &&
                IsReadOnly(FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(IsHidden(all & ~FILE_ATTRIBUTE_HIDDEN) || IsSystem(all & ~FILE_ATTRIBUTE_SYSTEM) ||
                 IsReadOnly(all & ~FILE_ATTRIBUTE_READONLY));
}

//--- files

TEST_F(FilesTest, ProbePathTellsFileDirectoryOrNothingAndNeverFails) {
    PutFile(dir + "\\f.txt", "f");
    struct Row {
        std::string path;
        int32_t kind;
    };
    // The last three paths fail in the system for different reasons: no such name, a file used as
    // a directory, and a character that names may not contain. All of them count as PATH_NONE with
    // a successful Status.
    const Row rows[] = {
        {dir + "\\f.txt", PATH_FILE},
        {dir, PATH_DIRECTORY},
        {dir + "\\missing", PATH_NONE},
        {dir + "\\f.txt\\below", PATH_NONE},
        {dir + "\\a<b", PATH_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        int32_t kind = -1;
        EXPECT_EQ(STATUS_SUCCESS, ProbePath(row.path.c_str(), &kind));
        EXPECT_EQ(row.kind, kind);
    }
}

// Walks the modes over the states a path can be in: 'w' creates or empties, 'r' needs an existing
// file, 'u' creates when missing but keeps what is there.
TEST_F(FilesTest, OpenFileByModeCreatesTruncatesOrKeeps) {
    enum Before { NOTHING, FILE_ABC, DIRECTORY };
    struct Row {
        const char* what;
        char mode;
        Before before;
        bool opens;
        const char* contents;  // after the open and closing again
        int32_t code;          // of a failure, 0 when any code will do
    };
    const Row rows[] = {
        {"w creates a missing file", 'w', NOTHING, true, "", 0},
        {"w truncates an existing file", 'w', FILE_ABC, true, "", 0},
        {"w fails on a directory", 'w', DIRECTORY, false, nullptr, 0},
        {"r opens an existing file", 'r', FILE_ABC, true, "abc", 0},
        {"r fails on a missing file", 'r', NOTHING, false, "<missing>", ERROR_FILE_NOT_FOUND},
        {"u creates a missing file", 'u', NOTHING, true, "", 0},
        {"u keeps an existing file", 'u', FILE_ABC, true, "abc", 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own name, case0, case1 and so on, so no row sees what an earlier one
        // left.
        std::string path = dir + "\\case" + std::to_string(n++);
        if (row.before == FILE_ABC) PutFile(path, "abc");
        if (row.before == DIRECTORY) CreateDirectoryA(path.c_str(), nullptr);
        // Starts as the value CreateFile returns on failure, so the nullptr check below proves
        // that OpenFileByMode stores its own "no file" value.
        HANDLE file = INVALID_HANDLE_VALUE;
        Status s = OpenFileByMode(path.c_str(), row.mode, &file);
        if (row.opens) {
            ASSERT_EQ(STATUS_SUCCESS, s);
            ASSERT_NE(nullptr, file);
            EXPECT_EQ(STATUS_SUCCESS, CloseFileKeepingStatus(file, STATUS_SUCCESS));
        } else {
            EXPECT_EQ(FailureStatus(), s);
            EXPECT_EQ(nullptr, file);
            if (row.code) {
                EXPECT_EQ(row.code, errorRecord.code);
            }
            EXPECT_EQ(Described("CreateFile", path), errorRecord.text);
        }
        // The directory row has no contents to compare; a null pointer skips it.
        if (row.contents) {
            EXPECT_EQ(row.contents, FileContents(path));
        }
    }
}

TEST_F(FilesTest, OpenFileLetsOthersReadButNotWrite) {
    std::string path = dir + "\\shared.txt";
    HANDLE file = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(path.c_str(), 'w', &file));
    // Share modes must agree both ways. The first handle is open for writing, so a reader that did
    // not allow writers would be refused even though OpenFileByMode lets readers in.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    CloseHandle(reader);
    HANDLE second = nullptr;
    // Mode 'u' asks for write access, which the first handle does not share. The reader is closed
    // by now, so the violation comes from the first handle alone.
    EXPECT_EQ(FailureStatus(), OpenFileByMode(path.c_str(), 'u', &second));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, errorRecord.code);
    CloseFileKeepingStatus(file, STATUS_SUCCESS);
}

TEST_F(FilesTest, WriteAllWritesTheWholeBufferAndNothingForZero) {
    std::string data;
    // The repeating alphabet lets a lost or misplaced piece show up in the comparison, where a
    // single letter would reveal only a wrong length.
    for (int i = 0; i < 300000; i++) data += (char)('a' + i % 26);
    std::string path = dir + "\\out.bin";
    HANDLE file = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(path.c_str(), 'w', &file));
    Status s = WriteAll(file, data.data(), (uint32_t)data.size());
    // The Status of the write passes through the close, so one check covers both steps.
    EXPECT_EQ(STATUS_SUCCESS, CloseFileKeepingStatus(file, s));
    EXPECT_EQ(data, FileContents(path));

    ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(path.c_str(), 'w', &file));
    // A null buffer is allowed when the count is 0. The file held 300000 bytes before 'w' emptied
    // it, so the empty result also shows the truncation.
    s = WriteAll(file, nullptr, 0);
    EXPECT_EQ(STATUS_SUCCESS, CloseFileKeepingStatus(file, s));
    EXPECT_EQ("", FileContents(path));
}

TEST_F(FilesTest, WriteAllReportsTheFailingWrite) {
    std::string path = dir + "\\readonly.txt";
    PutFile(path, "abc");
    HANDLE file = nullptr;
    // A handle opened with 'r' has no write access, so the open succeeds and the first WriteFile
    // is what fails, with code 5.
    ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(path.c_str(), 'r', &file));
    Status s = WriteAll(file, "xyz", 3);
    EXPECT_EQ(FailureStatus(), s);
    EXPECT_EQ(ERROR_ACCESS_DENIED, errorRecord.code);
    // A write that the system rejects is recorded without a detail, so Described, which expects a
    // third pair of parentheses, does not fit here.
    EXPECT_EQ(SystemMessage(5) + "(WriteFile) (5)", errorRecord.text);
    EXPECT_EQ(s, CloseFileKeepingStatus(file, s));
    EXPECT_EQ("abc", FileContents(path));
}

// A non-blocking pipe whose buffer is full takes nothing and reports
// success: the one real way to get a write that takes zero bytes. WriteAll
// must not call that a complete write.
TEST_F(FilesTest, WriteAllRefusesAWriteThatTakesNothing) {
    const char* name = "\\\\.\\pipe\\dizedudeviro-writeall";
    HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 64, 64, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    // The client has to be connected, as a write to a pipe without one fails with an error instead
    // of taking zero bytes. It never reads, so the buffer stays full once it has filled.
    HANDLE client = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, client);
    // One MiB is far more than the 64-byte buffer asked for. The system treats that size as a
    // hint, so the data must exceed it by a wide margin.
    std::string data(1 << 20, 'x');
    Status s = WriteAll(server, data.data(), (uint32_t)data.size());
    EXPECT_EQ(FailureStatus(), s);
    // The system reported success here, so WriteAll has to supply the code, 29, itself.
    EXPECT_EQ(ERROR_WRITE_FAULT, errorRecord.code);
    EXPECT_NE(std::string::npos, std::string(errorRecord.text).find("(WriteFile) (29) (")) << errorRecord.text;
    CloseHandle(client);
    CloseHandle(server);
}

TEST_F(FilesTest, CloseFileKeepsTheEarlierFailure) {
    std::string path = dir + "\\c.txt";
    HANDLE file = nullptr;
    ASSERT_EQ(STATUS_SUCCESS, OpenFileByMode(path.c_str(), 'w', &file));
    // Keeps the handle's value after the close, to provoke a failing CloseHandle further down.
    HANDLE copy = file;
    // An earlier failure survives a good close, and the file is closed: it
    // can be deleted and opened for writing again.
    Status earlier = RecordErrorText(0, "earlier step");
    EXPECT_EQ(earlier, CloseFileKeepingStatus(file, earlier));
    EXPECT_STREQ("earlier step", errorRecord.text);
    EXPECT_TRUE(DeleteFileA(path.c_str()));

    // When both fail the earlier Status is returned, but the one record now
    // describes the close.
    earlier = RecordErrorText(0, "earlier step");
    // copy names a handle that is already closed, so CloseHandle fails with code 6. Do not open
    // anything between the first close and here: Windows reuses handle values, and this call could
    // then close the new handle successfully.
    EXPECT_EQ(earlier, CloseFileKeepingStatus(copy, earlier));
    EXPECT_EQ(ERROR_INVALID_HANDLE, errorRecord.code);
    EXPECT_EQ(SystemMessage(6) + "(CloseHandle) (6)", errorRecord.text);

    // A close that fails after success is the result.
    EXPECT_EQ(FailureStatus(), CloseFileKeepingStatus(copy, STATUS_SUCCESS));

    // No file to close: the earlier failure and its description stay.
    earlier = RecordErrorText(0, "open failed");
    EXPECT_EQ(earlier, CloseFileKeepingStatus(nullptr, earlier));
    EXPECT_STREQ("open failed", errorRecord.text);
}

//--- directories

TEST_F(FilesTest, CreateDirectoryChainCreatesWhatIsMissing) {
    struct Row {
        const char* what;
        std::string path;
        int whole;
        std::vector<std::string> directories;  // exist afterwards
        std::vector<std::string> absent;       // do not exist afterwards
    };
    const Row rows[] = {
        {"existing directory", dir, 1, {dir}, {}},
        {"two missing levels", dir + "\\a\\b", 1, {dir + "\\a", dir + "\\a\\b"}, {}},
        {"not whole leaves the last component", dir + "\\c\\d\\file.txt", 0, {dir + "\\c\\d"},
         {dir + "\\c\\d\\file.txt"}},
        {"not whole with a trailing separator", dir + "\\e\\f\\", 0, {dir + "\\e\\f"}, {}},
        {"whole with a trailing separator", dir + "\\g\\h\\", 1, {dir + "\\g\\h"}, {}},
        {"slashes and a doubled separator", dir + "/i//j", 1, {dir + "\\i", dir + "\\i\\j"}, {}},
        {"not whole on a plain name creates nothing", "C:", 0, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char path[PATH_SIZE];
        strcpy(path, row.path.c_str());
        EXPECT_EQ(STATUS_SUCCESS, CreateDirectoryChain(path, row.whole, nullptr));
        EXPECT_EQ(row.path, path);
        for (const std::string& d : row.directories) EXPECT_TRUE(IsDirectory(d)) << d;
        for (const std::string& a : row.absent) EXPECT_FALSE(Exists(a)) << a;
    }
}

// Returns the first unused drive from Q to Z as "Q:", or "" when all of them are taken.
// GetLogicalDrives gives one bit per letter with A at bit 0, so Q is bit 16.
std::string MissingDrive() {
    DWORD drives = GetLogicalDrives();
    for (int letter = 'Q'; letter <= 'Z'; letter++)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, (char)letter) + ":";
    return "";
}

TEST_F(FilesTest, CreateDirectoryChainReportsTheFirstFailingCreation) {
    PutFile(dir + "\\f.txt", "f");
    std::string drive = MissingDrive();
    ASSERT_NE("", drive);
    struct Row {
        const char* what;
        std::string path;
        std::string failing;  // the prefix whose creation fails
        std::vector<int32_t> codes;
    };
    const Row rows[] = {
        {"below a file", dir + "\\f.txt\\sub\\deeper", dir + "\\f.txt\\sub", {ERROR_PATH_NOT_FOUND}},
        {"a name with <", dir + "\\ok\\a<b\\c", dir + "\\ok\\a<b", {ERROR_INVALID_NAME}},
        // Wine says 2 where Windows says 3.
        {"a drive that does not exist", drive + "\\x\\y", drive, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char path[PATH_SIZE];
        strcpy(path, row.path.c_str());
        EXPECT_EQ(FailureStatus(), CreateDirectoryChain(path, 1, nullptr));
        EXPECT_EQ(row.path, path);
        EXPECT_NE(row.codes.end(), std::find(row.codes.begin(), row.codes.end(), errorRecord.code))
            << errorRecord.code;
        EXPECT_EQ(Described("Create Directory", row.failing), errorRecord.text);
    }
    // What was created before the failure stays.
    EXPECT_TRUE(IsDirectory(dir + "\\ok"));
}

// The install record's lines, newest first, without their CR LF.
std::vector<std::string> RecordLines() {
    std::vector<std::string> lines;
    // installRecord heads a linked list with the newest line first. A line's length includes its
    // CR LF, so "newdir:C:\a" is stored with length 13, and 11 characters are kept.
    for (const InstallRecordLine* line = installRecord; line; line = line->next)
        lines.push_back(std::string(line->text, line->length - 2));
    return lines;
}

// What the chain reports it made, and what a walk over a path visits, in
// order; a step can fail the walk.
std::vector<std::string> reported;

Status Report(const char* directory) {
    reported.push_back(directory);
    return reported.size() > 5 ? RecordErrorText(ERROR_CANCELLED, "enough") : STATUS_SUCCESS;
}

// The chain reports exactly the directories it made, outermost first, each
// before the next is made; the walk visits every directory of the path.
TEST_F(FilesTest, CreateDirectoryChainReportsWhatItMade) {
    struct Row {
        const char* what;
        std::string path;
        std::vector<std::string> made;     // outermost first
        std::vector<std::string> visited;  // by ForEachDirectoryOf
    };
    const Row rows[] = {
        {"two made below one that was there", dir + "\\m\\n", {dir + "\\m", dir + "\\m\\n"}, {}},
        {"the same path again, all there now", dir + "\\m\\n", {}, {}},
        {"one more below a made one, a trailing separator", dir + "\\m\\o\\", {dir + "\\m\\o"}, {}},
        {"a path that was there before", dir, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reported.clear();
        ASSERT_EQ(STATUS_SUCCESS, CreateDirectoryChain(row.path.c_str(), 1, Report));
        EXPECT_EQ(reported, row.made);
    }
    // A failing report ends the chain: what was made so far stays, the rest
    // is not made.
    reported.assign(5, "");
    EXPECT_EQ(FailureStatus(), CreateDirectoryChain((dir + "\\p\\q").c_str(), 1, Report));
    EXPECT_EQ(ERROR_CANCELLED, errorRecord.code);
    EXPECT_TRUE(IsDirectory(dir + "\\p"));
    EXPECT_FALSE(Exists(dir + "\\p\\q"));

    reported.clear();
    const std::string walked = "C:\\a\\\\b/c\\";
    ASSERT_EQ(STATUS_SUCCESS, ForEachDirectoryOf(walked.c_str(), Report));
    EXPECT_EQ(reported, (std::vector<std::string>{"C:", "C:\\a", "C:\\a\\\\b", "C:\\a\\\\b/c"}));
    reported.assign(5, "");
    EXPECT_EQ(FailureStatus(), ForEachDirectoryOf(walked.c_str(), Report));
    EXPECT_EQ(reported.size(), 6u);
}

// The steps through which setup notes and records the chain's directories.
Status NoteNewDirectory(const char* directory) {
    return NoteCreated("newdir:%s", directory);
}

Status RecordNewDirectory(const char* directory) {
    return AppendIfCreated("newdir:%s", directory);
}

// Only directories that the chain made are named, and they stay named in
// later records (a Retry, another path after Back) that find them existing;
// one that was there before is never named.
TEST_F(FilesTest, RecordCreatedDirectoriesNamesWhatThisProcessMade) {
    std::string upper = dir;
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    struct Row {
        const char* what;
        std::string path;
        std::vector<std::string> lines;  // newest first
    };
    const Row rows[] = {
        {"two made below one that was there", dir + "\\r\\s", {"newdir:" + dir + "\\r\\s", "newdir:" + dir + "\\r"}},
        {"the same path again, all there now", dir + "\\r\\s", {"newdir:" + dir + "\\r\\s", "newdir:" + dir + "\\r"}},
        {"another path below a made one", dir + "\\r\\t\\", {"newdir:" + dir + "\\r\\t", "newdir:" + dir + "\\r"}},
        {"ASCII letters in other case", upper + "\\R", {"newdir:" + upper + "\\R"}},
        {"a path that was there before", dir, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearInstallRecord();
        ASSERT_EQ(STATUS_SUCCESS, CreateDirectoryChain(row.path.c_str(), 1, NoteNewDirectory));
        ASSERT_EQ(STATUS_SUCCESS, ForEachDirectoryOf(row.path.c_str(), RecordNewDirectory));
        EXPECT_EQ(RecordLines(), row.lines);
    }
    ClearInstallRecord();
}

TEST_F(FilesTest, CreateDirectoryChainRefusesAPathLongerThanABuffer) {
    std::string path = dir + "\\" + std::string(260, 'x');
    EXPECT_EQ(FailureStatus(), CreateDirectoryChain(path.c_str(), 1, nullptr));
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, errorRecord.code);
}

}  // namespace
