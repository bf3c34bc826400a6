// reparse_e2e_test.cpp -- Uninstall.exe under Wine against what a user
// without its rights can put in its way: its own file replaced while it
// asks, its directory swapped for a link while it asks and after it has read
// its log, a link in place of an installed file, an installation at a
// share's root; and the installer's temporary files against links.
//
// Unix symbolic links stand in for junctions. Measured under Debian 12's
// Wine 8: a link to a directory has FILE_ATTRIBUTE_REPARSE_POINT by its path
// (GetFileAttributes, FindFirstFile), a link to a file has not; a handle
// opened with FILE_FLAG_OPEN_REPARSE_POINT follows either (its
// GetFileInformationByHandle shows no reparse point), and
// GetFinalPathNameByHandle then names the target. CreateSymbolicLink
// reports success and makes nothing, so the links are made by the host's ln,
// which Wine starts like any program; the host's mv stands for a way around
// the uninstaller's hold on its directory and its file.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "sysops/checked_files.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/uninstaller_run.h"

namespace {

const std::string ROOT = "C:\\reparse-e2e";
const std::string DIR = ROOT + "\\Dict";
const std::string MOVED = ROOT + "\\Dict-moved";
const std::string OUTSIDE = ROOT + "\\outside";  // somebody else's folder, which the user cannot write
const std::string SHARE = "\\\\reparse\\share";
const std::string MARKER = PLANTED_MARKER;
const std::string VICTIM = "the victim's";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// C:\a\b as the host names it, inside the prefix.
std::string HostPathOf(const std::string& windowsPath) {
    std::string path = std::string(WINE_PREFIX_DIR) + "/drive_c" + windowsPath.substr(2);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

const std::string SHARE_HOST_PATH = std::string(WINE_PREFIX_DIR) + "/dosdevices/unc/reparse/share";

// Runs a shell command of the host and waits until it is done. Wine starts
// a host program like any other, but neither waits for its end nor passes
// its exit code on, so the shell leaves a file when it is done.
const std::string DONE = "C:\\reparse-e2e-done";

void RunHost(const std::string& command) {
    DeleteFileA(DONE.c_str());
    std::string commandLine = "/bin/sh -c \"" + command + "; touch " + HostPathOf(DONE) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessA("Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info))
        << commandLine;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    ASSERT_TRUE(e2e::WaitUntil([] { return e2e::FileExists(DONE); })) << command;
    DeleteFileA(DONE.c_str());
}

// Whether the entry itself is there, a link whose target is gone included.
bool EntryExists(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

void MakeLink(const std::string& target, const std::string& link) {
    ASSERT_NO_FATAL_FAILURE(RunHost("ln -s " + HostPathOf(target) + " " + HostPathOf(link)));
    ASSERT_TRUE(EntryExists(link)) << "no link " << link;
}

// Moves it aside past any hold of a Windows program.
void MoveAside(const std::string& from, const std::string& to) {
    ASSERT_NO_FATAL_FAILURE(RunHost("mv " + HostPathOf(from) + " " + HostPathOf(to)));
    ASSERT_TRUE(!EntryExists(from) && EntryExists(to)) << from << " was not moved";
}

// "file:" lines for the program and the dictionary, then the directory.
std::string Log(const std::string& dir) {
    return "file:" + dir + "\\Uninstall.exe\r\nfile:" + dir + "\\French.dic\r\ndir:" + dir + "\r\n";
}

void InstallByHand(const std::string& dir) {
    CreateDirectoryA(ROOT.c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(dir + "\\French.dic", "bonjour\r\n"));
    ASSERT_TRUE(CopyFileA(WindowsPathOf(UNINSTALL_EXE).c_str(), (dir + "\\Uninstall.exe").c_str(), FALSE));
    ASSERT_TRUE(WriteWholeFile(dir + "\\install.log", Log(dir)));
}

// Another folder with a dictionary and a log that names the install
// directory: what an uninstaller led there would take for its own.
void MakeOutside() {
    CreateDirectoryA(OUTSIDE.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\French.dic", VICTIM));
    ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\install.log", Log(DIR)));
}

void ExpectOutsideUntouched() {
    std::string bytes;
    EXPECT_TRUE(e2e::ReadWholeFile(OUTSIDE + "\\French.dic", &bytes));
    EXPECT_EQ(bytes, VICTIM);
    EXPECT_TRUE(e2e::ReadWholeFile(OUTSIDE + "\\install.log", &bytes));
    EXPECT_EQ(bytes, Log(DIR));
}

void ExpectInstallationIntactIn(const std::string& dir) {
    EXPECT_TRUE(e2e::FileExists(dir + "\\French.dic"));
    EXPECT_TRUE(e2e::FileExists(dir + "\\Uninstall.exe"));
    EXPECT_TRUE(e2e::FileExists(dir + "\\install.log"));
}

using e2e::UninstallRun;

// The uninstaller of the directory, with Yes to its question and atQuestion
// done while it is shown.
UninstallRun RunUninstaller(const std::string& dir, const std::function<void()>& atQuestion,
                            const e2e::InUseHandler& onInUse = nullptr) {
    UninstallRun run = e2e::RunUninstaller("\"" + dir + "\\Uninstall.exe\" \"" + dir + "\\install.log\"", IDYES,
                                           onInUse, atQuestion);
    if (!run.started) ADD_FAILURE() << "the uninstaller of " << dir << " did not start";
    if (run.question.empty()) ADD_FAILURE() << "no question";
    return run;
}

// Everything goes by the host's rm, which removes links and never what they
// lead to.
void RemoveAll() {
    RunHost("rm -rf " + HostPathOf(ROOT) + " " + SHARE_HOST_PATH);
    DeleteFileA(MARKER.c_str());
}

class Reparse : public testing::Test {
protected:
    void SetUp() override {
        RemoveAll();
        ASSERT_FALSE(e2e::FileExists(ROOT));
    }
    void TearDown() override {
        RemoveAll();
    }
};

// Renamed while the question is shown, the program cannot be: the
// uninstaller holds it. Moved all the same, with a program of the user's in
// its place, it still never runs: the copy is made of the bytes read at
// start-up. That copy removes what now lies at the name, and the moved
// program keeps the directory.
TEST_F(Reparse, TheProgramReplacedWhileItAsksNeverRuns) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    const std::string program = DIR + "\\Uninstall.exe";
    UninstallRun run = RunUninstaller(DIR, [&] {
        EXPECT_FALSE(MoveFileA(program.c_str(), (program + ".moved").c_str()));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        ASSERT_NO_FATAL_FAILURE(MoveAside(program, program + ".moved"));
        ASSERT_TRUE(CopyFileA(WindowsPathOf(PLANTED_EXE).c_str(), program.c_str(), FALSE));
    });
    std::string ran;
    e2e::ReadWholeFile(MARKER, &ran);
    EXPECT_FALSE(e2e::FileExists(MARKER)) << "the planted program ran: " << ran;
    EXPECT_TRUE(run.byCopy) << run.message;
    EXPECT_TRUE(Contains(run.message, "Kept " + DIR + ": it holds 1 item")) << run.message;
    EXPECT_FALSE(e2e::FileExists(DIR + "\\French.dic"));
    EXPECT_TRUE(e2e::FileExists(program + ".moved"));
}

// The directory swapped for a link to another folder while the question is
// shown: the uninstaller names it and removes nothing, there or anywhere.
TEST_F(Reparse, TheDirectorySwitchedWhileItAsksIsLeft) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    ASSERT_NO_FATAL_FAILURE(MakeOutside());
    UninstallRun run = RunUninstaller(DIR, [] {
        ASSERT_NO_FATAL_FAILURE(MoveAside(DIR, MOVED));
        ASSERT_NO_FATAL_FAILURE(MakeLink(OUTSIDE, DIR));
    });
    EXPECT_FALSE(run.byCopy);
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_TRUE(Contains(run.message, DIR + ", cannot be used")) << run.message;
    EXPECT_TRUE(Contains(run.message, "A link to another place")) << run.message;
    EXPECT_TRUE(Contains(run.message, "Nothing was removed.")) << run.message;
    ExpectOutsideUntouched();
    ExpectInstallationIntactIn(MOVED);
}

// The directory swapped after the log was read, while a file in use is
// named (the uninstaller holds the directory; the host's mv goes past
// that): the file is opened through the link, found to be another
// directory's, named and left, and the run stops there.
TEST_F(Reparse, TheDirectorySwitchedAfterTheLogWasReadIsLeft) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    ASSERT_NO_FATAL_FAILURE(MakeOutside());
    HANDLE held = CreateFileA((DIR + "\\French.dic").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    UninstallRun run = RunUninstaller(DIR, nullptr, [&](const std::string&) {
        CloseHandle(held);
        held = nullptr;
        MoveAside(DIR, MOVED);
        MakeLink(OUTSIDE, DIR);
        return IDRETRY;
    });
    if (held) CloseHandle(held);
    EXPECT_EQ(run.inUse.size(), 1u);
    EXPECT_FALSE(run.byCopy);
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_TRUE(Contains(run.message, "Could not remove " + DIR + "\\French.dic: A link to another place"))
        << run.message;
    EXPECT_TRUE(Contains(run.message, "install.log and Uninstall.exe were kept")) << run.message;
    ExpectOutsideUntouched();
    ExpectInstallationIntactIn(MOVED);
}

// A link planted as French.dic, to another folder's file or to the folder
// itself: named and left, and what it leads to is untouched; the run stops
// with the log kept. The link to a file shows no reparse point under Wine,
// so it is refused as leading elsewhere, with its target named (the final
// message may cut that name short).
TEST_F(Reparse, ALinkInPlaceOfAnInstalledFileIsLeft) {
    const struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {OUTSIDE + "\\French.dic", "The system finds this path at another place, so nothing is done through it: " +
                                        DIR + "\\French.dic is "},  // the target may be cut short
        {OUTSIDE, "A link to another place"},
    };
    for (const auto& c : cases) {
        const std::string& target = c.target;
        SCOPED_TRACE(target);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
        ASSERT_NO_FATAL_FAILURE(MakeOutside());
        ASSERT_TRUE(DeleteFileA((DIR + "\\French.dic").c_str()));
        ASSERT_NO_FATAL_FAILURE(MakeLink(target, DIR + "\\French.dic"));
        UninstallRun run = RunUninstaller(DIR, nullptr);
        EXPECT_FALSE(run.byCopy);
        EXPECT_TRUE(Contains(run.message, "Could not remove " + DIR + "\\French.dic: " + c.reason)) << run.message;
        ExpectOutsideUntouched();
        EXPECT_TRUE(EntryExists(DIR + "\\French.dic")) << "the link was removed";
        EXPECT_TRUE(e2e::FileExists(DIR + "\\install.log"));
        EXPECT_TRUE(e2e::FileExists(DIR + "\\Uninstall.exe"));
    }
}

// Installed at a share's root (Wine finds \\reparse\share in the prefix's
// dosdevices/unc): the copy removes the files, and the root stays, even
// when it is asked for the program's directory. Wine cannot start the
// uninstaller itself from a share (its own name comes as
// "UNC\server\share\..."), so a helper hands over to the copy as the
// uninstaller does.
TEST_F(Reparse, AShareRootIsNeverRemoved) {
    ASSERT_NO_FATAL_FAILURE(RunHost("mkdir -p " + SHARE_HOST_PATH));
    ASSERT_TRUE(e2e::FileExists(SHARE));
    ASSERT_NO_FATAL_FAILURE(InstallByHand(SHARE));
    ASSERT_TRUE(DeleteFileA((SHARE + "\\French.dic").c_str()));
    e2e::Process helper;
    ASSERT_TRUE(e2e::StartProcess("\"" + WindowsPathOf(START_FINISHER_EXE) + "\" \"" +
                                      WindowsPathOf(UNINSTALL_EXE) + "\" \"" + SHARE + "\\Uninstall.exe\" 1",
                                  &helper));
    DWORD helperExit = 99;
    EXPECT_TRUE(e2e::WaitForExit(helper, e2e::WAIT_MS, &helperExit));
    e2e::EndProcess(&helper);
    ASSERT_EQ(helperExit, 0u);
    HWND box = e2e::WaitForMessageBoxTitled("Uninstall");
    ASSERT_TRUE(box);
    std::string message = e2e::MessageBoxText(box);
    e2e::AnswerMessageBox(box, IDOK);
    EXPECT_TRUE(Contains(message, SHARE + "\\Uninstall.exe\r\n")) << message;
    EXPECT_TRUE(Contains(message, SHARE + "\\install.log\r\n")) << message;
    EXPECT_FALSE(Contains(message, "\r\n" + SHARE + "\r\n")) << message;
    Sleep(500);  // the copy has had its chance at the root
    EXPECT_TRUE(e2e::FileExists(SHARE));
    EXPECT_FALSE(e2e::FileExists(SHARE + "\\Uninstall.exe"));
}

// The installer makes its temporary files new, in the directory named,
// never through a link: a link at the temporary file's name, or in the
// directory's place, is refused and what it leads to stays as it was.
TEST_F(Reparse, TheInstallersFilesAreNeverWrittenThroughALink) {
    CreateDirectoryA(ROOT.c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(DIR.c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(MakeOutside());
    ASSERT_NO_FATAL_FAILURE(MakeLink(OUTSIDE + "\\French.dic", DIR + "\\Set0001.tmp"));
    HANDLE file = nullptr;
    EXPECT_NE(CreateCheckedFile((DIR + "\\Set0001.tmp").c_str(), &file), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, LINK_CODE) << errorRecord.text;
    ExpectOutsideUntouched();

    ASSERT_NO_FATAL_FAILURE(RunHost("rm -rf " + HostPathOf(DIR)));
    ASSERT_NO_FATAL_FAILURE(MakeLink(OUTSIDE, DIR));
    EXPECT_NE(CreateCheckedFile((DIR + "\\install.log").c_str(), &file), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, LINK_CODE) << errorRecord.text;
    ExpectOutsideUntouched();
    EXPECT_NE(CreateCheckedFile((DIR + "\\Set0002.tmp").c_str(), &file), STATUS_SUCCESS);
    EXPECT_FALSE(e2e::FileExists(OUTSIDE + "\\Set0002.tmp"));
}

}  // namespace

// Only a reparse point on the way is called a link. A folder that the
// system reaches by another spelling of its path (trailing blanks, which it
// drops from the last component of a path, but not before a backslash) is
// refused all the same, for what it is.
TEST_F(Reparse, OnlyALinkOnTheWayIsCalledALink) {
    CreateDirectoryA(ROOT.c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(DIR.c_str(), nullptr));
    HANDLE file = nullptr;
    EXPECT_NE(CreateCheckedFile((DIR + "   \\install.log").c_str(), &file), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, LINK_CODE) << errorRecord.text;
    EXPECT_EQ(std::string(errorRecord.text),
              "The system finds this path at another place, so nothing is done through it: " + DIR + "    is " + DIR)
        << errorRecord.text;
    EXPECT_FALSE(Contains(errorRecord.text, "link")) << errorRecord.text;
    EXPECT_FALSE(e2e::FileExists(DIR + "\\install.log"));

    ASSERT_NO_FATAL_FAILURE(MakeOutside());
    ASSERT_NO_FATAL_FAILURE(RunHost("rm -rf " + HostPathOf(DIR)));
    ASSERT_NO_FATAL_FAILURE(MakeLink(OUTSIDE, DIR));
    EXPECT_NE(CreateCheckedFile((DIR + "\\Set0003.tmp").c_str(), &file), STATUS_SUCCESS);
    EXPECT_EQ(errorRecord.code, LINK_CODE) << errorRecord.text;
    EXPECT_TRUE(Contains(errorRecord.text, "A link to another place (a junction or a symbolic link) is in the way"))
        << errorRecord.text;
    EXPECT_FALSE(e2e::FileExists(OUTSIDE + "\\Set0003.tmp"));
}
