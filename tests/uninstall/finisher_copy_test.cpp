// finisher_copy_test.cpp -- the copy that finishes an uninstallation, at the
// moment between its writing and its start: it lies in a new directory of
// its own, for administrators alone, and another process can neither open
// it for writing, nor rename it, nor delete it, nor rename its directory.
// The moment is held by the hook that StartFinisher calls just before it
// starts the copy; the copy is then started as usual and waits for this
// test's process to end.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/common/test_files.h"
#include "uninstall/hand_over.h"
#include "uninstall/program_image.h"

namespace {

struct Attempt {
    const char* what;
    const char* action;  // tamper.exe's
    bool onDirectory;    // else on the copy
    DWORD code;          // tamper.exe's exit code
};

std::vector<Attempt> attempts;
std::string seenCopy;
std::string seenDirectory;
std::vector<std::string> seenEntries;

DWORD Tamper(const char* action, const std::string& path) {
    std::string commandLine = "\"" + WindowsPathOf(TAMPER_EXE) + "\" " + action + " \"" + path + "\"";
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return (DWORD)-2;
    CloseHandle(info.hThread);
    DWORD code = (DWORD)-3;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return code;
}

Status TamperWithCopy(const char* copy, const char* directory) {
    seenCopy = copy;
    seenDirectory = directory;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((seenDirectory + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name != "." && name != "..") seenEntries.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (Attempt& a : attempts) a.code = Tamper(a.action, a.onDirectory ? seenDirectory : seenCopy);
    return STATUS_SUCCESS;
}

// The DACL of the file or directory, in the system's text form.
std::string DaclText(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return "<none>";
    char* text = nullptr;
    std::string dacl = "<none>";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        dacl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return dacl;
}

std::string LongPath(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD n = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    return n == 0 || n >= sizeof buffer ? path : std::string(buffer, n);
}

TEST(FinisherCopy, CannotBeChangedMovedOrDeletedBeforeItStarts) {
    std::string work = WindowsPathOf(WORK_DIR) + "\\finisher-copy";
    RemoveTree(work);
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr)) << work;
    std::string program = work + "\\Uninstall.exe";
    ASSERT_TRUE(CopyFileA(WindowsPathOf(UNINSTALL_EXE).c_str(), program.c_str(), FALSE));

    attempts = {
        {"open the copy for writing", "write", false, 0},
        {"rename the copy", "rename", false, 0},
        {"delete the copy", "delete", false, 0},
        {"rename the copy's directory", "rename", true, 0},
    };
    ASSERT_EQ(HoldProgramImage(program.c_str()), STATUS_SUCCESS) << errorRecord.text;
    finisherStartHook = TamperWithCopy;
    static UninstallReport report;
    DWORD copyId = 0;
    Status s = StartFinisher(program.c_str(), 0, &report, &copyId);
    finisherStartHook = nullptr;
    for (const Attempt& a : attempts) EXPECT_EQ(a.code, (DWORD)ERROR_SHARING_VIOLATION) << a.what;
    ASSERT_EQ(s, STATUS_SUCCESS) << errorRecord.text;

    // A directory of its own, right in the Windows directory's Temp folder,
    // holding the copy and nothing else.
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string directory = LongPath(seenDirectory);
    size_t slash = directory.find_last_of('\\');
    ASSERT_NE(slash, std::string::npos) << directory;
    EXPECT_EQ(directory.substr(0, slash + 1), LongPath(std::string(windows) + "\\Temp\\"));
    EXPECT_EQ(directory.substr(slash + 1, 3), "Uni") << directory;
    EXPECT_EQ(seenCopy, seenDirectory + "\\Uninstall.exe");
    EXPECT_EQ(seenEntries, std::vector<std::string>{"Uninstall.exe"});
    // Made with a DACL for the Administrators group and SYSTEM alone. Wine
    // keeps no DACL of a file, only the Unix mode that it makes from one,
    // and reports the file's owner and SYSTEM from it: what shows is that
    // the entry that gives everybody else reading, which the folder around
    // it has, is not there.
    EXPECT_NE(DaclText(directory.substr(0, slash)).find(";;;WD)"), std::string::npos);
    EXPECT_EQ(DaclText(directory).find(";;;WD)"), std::string::npos) << DaclText(directory);

    // It was started: the running copy is there still. It waits for this
    // process to end, and would then show its message; it is ended here.
    EXPECT_NE(GetFileAttributesA(seenCopy.c_str()), INVALID_FILE_ATTRIBUTES);
    HANDLE copyProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, copyId);
    ASSERT_NE(copyProcess, nullptr);
    TerminateProcess(copyProcess, 99);
    WaitForSingleObject(copyProcess, 5000);
    CloseHandle(copyProcess);
}

// What is held must be the bytes read from the program when it was held,
// all of them and no more; the copy is read in steps of 4096 bytes.
TEST(FinisherCopy, OnlyTheProgramsOwnBytesAreStarted) {
    std::string work = WindowsPathOf(WORK_DIR) + "\\finisher-check";
    RemoveTree(work);
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr)) << work;
    std::string bytes;
    for (int i = 0; i < 10000; i++) bytes += (char)(i * 7 + i / 256);
    struct Case {
        const char* what;
        std::string program;
        std::string copy;
        bool same;
    };
    std::string changed = bytes;
    changed[5000] ^= 1;
    const Case cases[] = {
        {"the same bytes", bytes, bytes, true},
        {"the same bytes, one whole step", bytes.substr(0, 4096), bytes.substr(0, 4096), true},
        {"both empty", "", "", true},
        {"a byte changed in the second step", bytes, changed, false},
        {"a byte short", bytes, bytes.substr(0, bytes.size() - 1), false},
        {"a byte more", bytes, bytes + "x", false},
        {"one whole step more", bytes.substr(0, 4096), bytes.substr(0, 8192), false},
        {"empty", bytes, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string program = work + "\\program.exe";
        std::string copy = work + "\\copy.exe";
        ASSERT_TRUE(WriteWholeFile(program, c.program));
        ASSERT_TRUE(WriteWholeFile(copy, c.copy));
        ASSERT_EQ(HoldProgramImage(program.c_str()), STATUS_SUCCESS) << errorRecord.text;
        ReleaseProgramImage();
        HANDLE held = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Status s = CheckCopiedProgram(held, copy.c_str());
        CloseHandle(held);
        EXPECT_EQ(s == STATUS_SUCCESS, c.same) << errorRecord.text;
        if (!c.same) {
            EXPECT_NE(strstr(errorRecord.text, "another program has changed it"), nullptr) << errorRecord.text;
        }
    }
}

}  // namespace
