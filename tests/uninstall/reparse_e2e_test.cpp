// reparse_e2e_test.cpp -- Uninstall.exe and setup.exe under Wine against
// what a user without their rights can put in their way: the uninstaller's
// own file replaced while it asks, its directory swapped for a link while it
// asks and after it has read its log, a link in place of an installed file,
// an installation at a share's root, a user's own install folder held while
// it is removed and swapped for a link before Windows starts again, files
// held after the copy has taken the tree away; the installer's temporary
// files against links, a journal planted where the installer once kept it
// and that place swapped for a link while setup runs.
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

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "product/product.h"
#include "shell/ids.h"
#include "sysops/checked_files.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"
#include "tests/e2e/uninstaller_run.h"

namespace {

const std::string ROOT = "C:\\reparse-e2e";
const std::string DIR = ROOT + "\\Dict";
const std::string MOVED = ROOT + "\\Dict-moved";
const std::string OUTSIDE = ROOT + "\\outside";  // somebody else's folder, which the user cannot write
const std::string SHARE = "\\\\reparse\\share";
const std::string MARKER = PLANTED_MARKER;
const std::string VICTIM = "the victim's";
// Where the journal once lay, in the temporary directory.
const char OLD_JOURNAL_NAME[] = "DizedudeviroSetup.log";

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
// The copy tries a file in use again for 5 s before it gives up on it.
constexpr DWORD FINAL_MESSAGE_WAIT_MS = 30000;

UninstallRun RunUninstaller(const std::string& dir, const std::function<void()>& atQuestion,
                            const e2e::InUseHandler& onInUse = nullptr) {
    UninstallRun run = e2e::RunUninstaller("\"" + dir + "\\Uninstall.exe\" \"" + dir + "\\install.log\"", IDYES,
                                           onInUse, atQuestion, FINAL_MESSAGE_WAIT_MS);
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

//--- files the copy cannot remove now, and removals at the next start

// A program running from the file, suspended before its first instruction:
// its image is mapped, so the file cannot be deleted, and it holds no handle
// that would stop the uninstaller's own checks. Ended by EndProcess.
bool RunSuspended(const std::string& program, e2e::Process* process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    process->handle = info.hProcess;
    process->id = info.dwProcessId;
    return true;
}

size_t PendingBelow(const std::string& path) {
    size_t count = 0;
    for (const std::string& pending : PendingDeletions())
        if (pending.compare(0, path.size(), path) == 0) count++;
    return count;
}

// The removal asked for at the next start of what the copy moved into its
// own directory, in the Windows directory's Temp folder, with `below` (from
// "\gone" on) at its end; "" when there is none.
std::string MovedAndAskedFor(const std::vector<std::string>& pending, const std::string& below) {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    std::string temp = std::string(windows, n < sizeof windows ? n : 0) + "\\Temp\\Uni";
    for (const std::string& path : pending) {
        if (path.size() > temp.size() + below.size() && _strnicmp(path.c_str(), temp.c_str(), temp.size()) == 0 &&
            path.compare(path.size() - below.size(), below.size(), below) == 0)
            return path;
    }
    return "";
}

// Windows starting again: Wine's wineboot carries out the removals asked
// for at the next start (following links on the way).
void Restart() {
    e2e::Process boot;
    ASSERT_TRUE(e2e::StartProcess("wineboot.exe -r", &boot));
    DWORD code = 99;
    EXPECT_TRUE(e2e::WaitForExit(boot, 60000, &code));
    e2e::EndProcess(&boot);
}

// The user's own install folder (Wine reports every folder as the user's),
// which holds a file of theirs, with the uninstaller held as a running
// program's image: it cannot go now, nor its log after it. Nothing is left
// for the next start, where the user could have put a link in the
// folder's place by then; the message names them for the user to delete,
// and Windows starting again after that swap deletes nothing anywhere.
TEST_F(Reparse, NothingInAUsersFolderIsLeftForTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    ASSERT_TRUE(WriteWholeFile(DIR + "\\notes.txt", "mes notes"));
    ASSERT_NO_FATAL_FAILURE(MakeOutside());
    ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\Uninstall.exe", VICTIM));
    size_t before = PendingBelow(DIR);
    e2e::Process image;
    ASSERT_TRUE(RunSuspended(DIR + "\\Uninstall.exe", &image));
    UninstallRun run = RunUninstaller(DIR, nullptr);
    e2e::EndProcess(&image);
    EXPECT_TRUE(run.byCopy) << run.message;
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_TRUE(Contains(run.message, "Kept " + DIR + "\\Uninstall.exe: it is in use by another program; delete it "
                                      "once it is free (accounts without administrator rights"))
        << run.message;
    EXPECT_EQ(PendingBelow(DIR), before) << "a removal below " << DIR << " is left for the next start";

    ASSERT_NO_FATAL_FAILURE(MoveAside(DIR, MOVED));
    ASSERT_NO_FATAL_FAILURE(MakeLink(OUTSIDE, DIR));
    ASSERT_NO_FATAL_FAILURE(Restart());
    std::string bytes;
    EXPECT_TRUE(e2e::ReadWholeFile(OUTSIDE + "\\Uninstall.exe", &bytes));
    EXPECT_EQ(bytes, VICTIM);
    ExpectOutsideUntouched();
}

// Taken away in one rename, the tree keeps what another program holds: the
// uninstaller as a running program's image (it cannot be deleted) and the
// log held open with deletion shared (it stays until that program closes
// it). Each is named as kept until Windows restarts, where it now lies, in
// the copy's own directory, which is what the next start removes; the exit
// code says the removal is not complete.
TEST_F(Reparse, FilesHeldAfterTheTreeWasTakenAwayStayUntilTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    e2e::Process image;
    ASSERT_TRUE(RunSuspended(DIR + "\\Uninstall.exe", &image));
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE log = CreateFileA((DIR + "\\install.log").c_str(), GENERIC_READ, all, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(log, INVALID_HANDLE_VALUE);
    UninstallRun run = RunUninstaller(DIR, nullptr);
    std::vector<std::string> pending = PendingDeletions();
    CloseHandle(log);
    e2e::EndProcess(&image);
    EXPECT_TRUE(run.byCopy) << run.message;
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_FALSE(Contains(run.message, "has been removed")) << run.message;
    EXPECT_FALSE(e2e::FileExists(DIR)) << "the tree was not taken away";
    // The final message names each file, and cuts the longer lines; the
    // directory's line may be only counted.
    for (const char* name : {"Uninstall.exe", "install.log"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Contains(run.message, "Kept " + DIR + "\\" + name + ": it is in use by another program; it was "
                                          "moved to "))
            << run.message;
        EXPECT_NE(MovedAndAskedFor(pending, std::string("\\gone\\") + name), "") << "not asked for";
    }
    EXPECT_NE(MovedAndAskedFor(pending, "\\gone"), "") << "the moved directory is not asked for";
}

// French.dic held open by another program that shares deletion
// (READ|WRITE|DELETE): the uninstaller's delete succeeds, and the file stays
// visible until that program closes it. It is the installation's own: named
// as removed once that program closes it, never as an item the
// installation did not write. Under Wine the tree, with the folder above
// that the log says the installation made, is taken away in one rename
// with the file in it; its folders wait in the copy's own directory, asked
// for at the next start, and after a restart nothing of them is left.
TEST_F(Reparse, AFileDeletedWhileHeldIsTheInstallationsOwn) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", "newdir:" + ROOT + "\r\n" + Log(DIR)));
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE held = CreateFileA((DIR + "\\French.dic").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, all, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    UninstallRun run = RunUninstaller(DIR, nullptr);
    std::vector<std::string> pending = PendingDeletions();
    CloseHandle(held);
    EXPECT_TRUE(run.byCopy) << run.message;
    EXPECT_TRUE(run.inUse.empty());
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_TRUE(Contains(run.message, DIR + "\\French.dic (once the program that holds it open closes it)"))
        << run.message;
    EXPECT_FALSE(Contains(run.message, "did not write")) << run.message;
    EXPECT_FALSE(EntryExists(ROOT)) << "the tree was not taken away";
    std::vector<std::string> moved;
    for (const std::string& folder : {DIR, ROOT}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(Contains(run.message, "Kept " + folder + ": it will be removed when Windows restarts"))
            << run.message;
        // Where it lies now: the copy's "gone" folder is the moved ROOT.
        std::string asked = MovedAndAskedFor(pending, "\\gone" + folder.substr(ROOT.size()));
        ASSERT_NE(asked, "") << "the moved " << folder << " is not asked for";
        moved.push_back(asked);
    }
    ASSERT_NO_FATAL_FAILURE(Restart());
    for (const std::string& path : moved) EXPECT_FALSE(EntryExists(path)) << path;
    std::string copyDirectory = moved[1].substr(0, moved[1].size() - 5);
    EXPECT_FALSE(EntryExists(copyDirectory)) << copyDirectory;
    EXPECT_FALSE(EntryExists(ROOT));
}

// The same where the tree cannot be taken away (on Windows a folder that
// holds an open file often cannot be renamed; here another program holds
// the folder above without sharing deletion): the folders are removed one
// by one, and those that stay for the deleted file lie where accounts
// without administrator rights can change them (under Wine, everywhere).
// Nothing is left for the next start; they are named as kept, for the user
// to delete once the program closes the file, never as holding items the
// installation did not write.
TEST_F(Reparse, FoldersLeftForAFileDeletedWhileHeldAreTheUsersToDelete) {
    ASSERT_NO_FATAL_FAILURE(InstallByHand(DIR));
    ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", "newdir:" + ROOT + "\r\n" + Log(DIR)));
    size_t before = PendingBelow(ROOT);
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE held = CreateFileA((DIR + "\\French.dic").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, all, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE root = CreateFileA(ROOT.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(root, INVALID_HANDLE_VALUE);
    UninstallRun run = RunUninstaller(DIR, nullptr);
    CloseHandle(root);
    CloseHandle(held);
    EXPECT_TRUE(run.byCopy) << run.message;
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_TRUE(Contains(run.message, DIR + "\\French.dic (once the program that holds it open closes it)"))
        << run.message;
    EXPECT_FALSE(Contains(run.message, "did not write")) << run.message;
    for (const std::string& folder : {DIR, ROOT})
        EXPECT_TRUE(Contains(run.message, "Kept " + folder + ": what is left in it was deleted and goes once the "
                                          "program holding it closes it; delete it once it is free"))
            << run.message;
    EXPECT_EQ(PendingBelow(ROOT), before) << "a removal below " << ROOT << " is left for the next start";
    EXPECT_FALSE(e2e::FileExists(DIR + "\\French.dic"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\Uninstall.exe"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\install.log"));
}

//--- setup.exe, driven page by page

struct SetupRun {
    bool finished = false;  // OK pressed on the Finish page
    DWORD exitCode = 99;
    std::string error;      // the error page's text, when one came
};

// setup.exe with %TEMP% and %TMP% at `temp`, into `dir`: Welcome, Licence,
// the directory typed on the Directory page, Ready, then the Finish page.
// With atError, the first attempt must end on the error page: atError is
// called there, and Retry pressed.
SetupRun RunSetup(const std::string& dir, const std::string& temp, const std::function<void()>& atError = nullptr) {
    SetupRun run;
    char tempWas[MAX_PATH] = "";
    char tmpWas[MAX_PATH] = "";
    GetEnvironmentVariableA("TEMP", tempWas, sizeof tempWas);
    GetEnvironmentVariableA("TMP", tmpWas, sizeof tmpWas);
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    e2e::Process setup;
    bool started = e2e::StartProcess("\"" + WindowsPathOf(SETUP_EXE) + "\"", &setup);
    SetEnvironmentVariableA("TEMP", tempWas);
    SetEnvironmentVariableA("TMP", tmpWas);
    if (!started) {
        ADD_FAILURE() << "setup.exe did not start";
        return run;
    }
    HWND main = e2e::WaitForTopWindow(setup.id, "Install", nullptr);
    auto press = [&](int pageControl, int button) {
        HWND page = main ? e2e::WaitForChildWith(main, "Install", pageControl) : nullptr;
        bool pressed = page && e2e::ClickButton(page, button) && e2e::WaitForGone(page);
        if (!pressed) ADD_FAILURE() << "no page with control " << pageControl;
        return pressed;
    };
    bool going = press(e2e::WELCOME, IDOK) && press(e2e::LICENCE, ID_LICENCE_AGREE);
    if (going) {
        HWND page = e2e::WaitForChildWith(main, "Install", ID_DIRECTORY_PATH);
        going = page && e2e::SetControlText(page, ID_DIRECTORY_PATH, dir) && press(ID_DIRECTORY_PATH, IDOK);
    }
    going = going && press(e2e::READY, IDOK);
    if (going && atError) {
        HWND error = e2e::WaitForTopWindow(setup.id, "Install", e2e::ERROR_CAPTION, 30000);
        going = error != nullptr;
        if (!going) ADD_FAILURE() << "no error page";
        if (going) {
            run.error = e2e::ReadControlText(error, ID_ERROR_TEXT);
            atError();
            going = e2e::ClickButton(error, IDOK) && e2e::WaitForGone(error);
        }
    }
    if (going) {
        HWND finish = e2e::WaitForChildWith(main, "Install", e2e::FINISH, 30000);
        run.finished = finish && e2e::ClickButton(finish, IDOK);
    }
    if (!e2e::WaitForExit(setup, e2e::WAIT_MS, &run.exitCode)) run.exitCode = 99;
    e2e::EndProcess(&setup);
    return run;
}

// The registry of an installation goes with the files.
class SetupRuns : public Reparse {
protected:
    void SetUp() override {
        Reparse::SetUp();
        ForgetKeys();
    }
    void TearDown() override {
        ForgetKeys();
        Reparse::TearDown();
    }
    static void ForgetKeys() {
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER_SUBKEY);
    }
};

// A journal planted where the installer once kept it, in the temporary
// directory, that names an empty folder elsewhere, a root, a link to
// another folder, and a folder of the install path that was there before
// (as it is spelt and in another spelling): setup neither reads nor
// removes it, leaves every one of them alone, and records none of them as
// made by the installation, so the uninstaller keeps the folder that was
// there before.
TEST_F(SetupRuns, AJournalPlantedInTheTemporaryDirectoryIsIgnored) {
    const std::string temp = ROOT + "\\temp";
    const std::string maker = ROOT + "\\Maker";
    const std::string dir = maker + "\\Dict";
    const std::string empty = OUTSIDE + "\\Empty";
    const std::string linked = OUTSIDE + "\\Linked";
    for (const std::string& folder : {ROOT, temp, maker, OUTSIDE, empty, linked})
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    ASSERT_NO_FATAL_FAILURE(MakeLink(linked, ROOT + "\\alias"));
    const std::string planted = "newdir:" + empty + "\r\nnewdir:C:\\\r\nnewdir:C:\r\nnewdir:" + ROOT +
                                "\\alias\r\nnewdir:" + ROOT + "\\MAKER\\.\r\nnewdir:" + maker + "\r\n";
    ASSERT_TRUE(WriteWholeFile(temp + "\\" + OLD_JOURNAL_NAME, planted));

    SetupRun setup = RunSetup(dir, temp);
    EXPECT_TRUE(setup.finished);
    EXPECT_EQ(setup.exitCode, 0u);
    std::string bytes;
    EXPECT_TRUE(e2e::ReadWholeFile(temp + "\\" + OLD_JOURNAL_NAME, &bytes));
    EXPECT_EQ(bytes, planted);
    EXPECT_TRUE(e2e::FileExists(empty));
    EXPECT_TRUE(e2e::FileExists(linked));
    EXPECT_TRUE(EntryExists(ROOT + "\\alias"));
    std::string log;
    ASSERT_TRUE(e2e::ReadWholeFile(dir + "\\install.log", &log));
    EXPECT_TRUE(Contains(log, "newdir:" + dir + "\r\n")) << log;
    EXPECT_FALSE(Contains(log, "newdir:" + maker + "\r\n")) << log;

    UninstallRun run = RunUninstaller(dir, nullptr);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::FileExists(dir); }));
    Sleep(500);  // the copy has had its chance at the folder above
    EXPECT_TRUE(e2e::FileExists(maker));
}

// The temporary directory swapped for a link to another folder while setup
// shows an error (the maker's key made volatile, so that the install
// location cannot be written), then Retry: the run completes, and nothing
// in that other folder is touched, its file of the journal's old name
// included.
TEST_F(SetupRuns, TheTemporaryDirectorySwitchedForALinkDuringARunLeadsNowhere) {
    const std::string temp = ROOT + "\\temp";
    const std::string dir = ROOT + "\\new\\Dict";
    for (const std::string& folder : {ROOT, temp, OUTSIDE}) ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\" + OLD_JOURNAL_NAME, VICTIM));
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MAKER_SUBKEY, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    SetupRun setup = RunSetup(dir, temp, [&] {
        MoveAside(temp, ROOT + "\\temp-moved");
        MakeLink(OUTSIDE, temp);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER_SUBKEY);
    });
    EXPECT_TRUE(Contains(setup.error, "(1021)")) << "failed elsewhere: " << setup.error;
    EXPECT_TRUE(setup.finished);
    EXPECT_EQ(setup.exitCode, 0u);
    std::string bytes;
    EXPECT_TRUE(e2e::ReadWholeFile(OUTSIDE + "\\" + OLD_JOURNAL_NAME, &bytes)) << "the other folder's file is gone";
    EXPECT_EQ(bytes, VICTIM);
    EXPECT_TRUE(e2e::FileExists(dir + "\\French.dic"));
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
