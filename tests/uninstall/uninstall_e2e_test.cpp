// Uninstall.exe under Wine, started as the system's list of programs starts
// it: the UninstallString from the registry as the command line of
// CreateProcessA. Its message boxes are answered through the e2e driver.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "product/product.h"
#include "sysops/log_encoding.h"
#include "shell/ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/uninstaller_run.h"

namespace {

const std::string ROOT = "C:\\uninst-e2e";
const std::string DIR = ROOT + "\\Tamberlyn Dizedudeviro";
const std::string OUTSIDE = ROOT + "\\outside";
// The default install directory and the maker's folder that holds it.
const std::string MAKER_FOLDER = "C:\\Program Files\\Tamberlyn";
const std::string DEFAULT_DIR = MAKER_FOLDER + "\\Dizedudeviro";
// The keys below HKEY_LOCAL_MACHINE.
const std::string MAKER = MAKER_SUBKEY;
const std::string LOCATION = LOCATION_SUBKEY;
const std::string UNINSTALL = UNINSTALL_SUBKEY;
const std::string VICTIM_KEY = "Software\\UninstTest\\Victim";

// The uninstall entry's values as an installation into DIR leaves them, in
// the order setup writes them (DisplayName last): what the hand-made
// installation sets, what install.log names and what must be gone or stay.
struct EntryRow {
    const char* name;
    DWORD type;        // REG_SZ or REG_DWORD
    std::string text;  // of REG_SZ
    DWORD number;      // of REG_DWORD
};

const EntryRow ENTRY_VALUES[] = {
    {"UninstallString", REG_SZ, "\"" + DIR + "\\Uninstall.exe\" \"" + DIR + "\\install.log\"", 0},
    {"Contact", REG_SZ, "Tamberlyn", 0},
    {"Publisher", REG_SZ, "Tamberlyn", 0},
    {"HelpLink", REG_SZ, "dictionaries@example.com", 0},
    {"URLInfoAbout", REG_SZ, "http://www.example.com/dict.html", 0},
    {"DisplayIcon", REG_SZ, DIR + "\\Uninstall.exe,0", 0},
    {"DisplayVersion", REG_SZ, "1.0.0", 0},
    {"InstallLocation", REG_SZ, DIR, 0},
    {"EstimatedSize", REG_DWORD, "", 34},
    {"NoModify", REG_DWORD, "", 1},
    {"NoRepair", REG_DWORD, "", 1},
    {"DisplayName", REG_SZ, "Tamberlyn's Dizedudeviro", 0},
};

void SetText(const std::string& key, const std::string& name, const std::string& text) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, (const BYTE*)text.c_str(),
                   (DWORD)text.size() + 1);
    RegCloseKey(opened);
}

void SetNumber(const std::string& key, const std::string& name, DWORD number) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened, name.c_str(), 0, REG_DWORD, (const BYTE*)&number, sizeof number);
    RegCloseKey(opened);
}

bool ValueExists(const std::string& key, const std::string& name) {
    return e2e::RegistryValueExists(HKEY_LOCAL_MACHINE, key, name);
}

std::string UninstallString() {
    std::string text;
    e2e::ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL, "UninstallString", &text);
    return text;
}

// The lines the installer writes, newest first, for one pass of its install
// group; a Retry writes them again on top.
std::string InstallerLines(const std::string& dir) {
    std::string k = "key:HKLM\\" + UNINSTALL + "\\";
    std::string lines = "key:HKLM\\" + LOCATION + "\\\r\n";
    for (size_t i = std::size(ENTRY_VALUES); i-- > 0;) lines += k + ENTRY_VALUES[i].name + "\r\n";
    lines += k + "\r\n";  // the entry's key itself, made first
    return lines + "file:" + dir + "\\Uninstall.exe\r\n" + "file:" + dir + "\\French.dic\r\n" + "dir:" + dir +
           "\r\n";
}

// What setup.exe writes before its first file: the install location and
// the uninstall entry's values, the maker's key when it is not there yet,
// both files and the three temporary files, the install directory, and each
// directory that the installation created, innermost first, at the bottom.
std::string SetupLog(const std::string& dir, const std::vector<std::string>& created, bool createdKey = true) {
    std::string lines = InstallerLines(dir);
    size_t files = lines.find("file:");
    lines.insert(files, "file:" + dir + "\\" INSTALL_LOG_TEMP_NAME "\r\nfile:" + dir + "\\" UNINSTALLER_TEMP_NAME
                            "\r\nfile:" + dir + "\\" DICTIONARY_TEMP_NAME "\r\n");
    if (createdKey) lines.insert(files, "newkey:HKLM\\" + MAKER + "\r\n");
    for (const std::string& made : created) lines += "newdir:" + made + "\r\n";
    return LOG_UTF8_MARK + lines;
}

// An installed state as the installer leaves it, made by hand: the
// directory with both files, the uninstall entry, the install location and
// install.log, here with the lines of a first pass that failed after
// DisplayName under those of the Retry that succeeded.
void InstallByHand() {
    CreateDirectoryA(ROOT.c_str(), nullptr);
    CreateDirectoryA(DIR.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(DIR + "\\French.dic", "bonjour\r\nmerci\r\n"));
    ASSERT_TRUE(CopyFileA(WindowsPathOf(UNINSTALL_EXE).c_str(), (DIR + "\\Uninstall.exe").c_str(), FALSE));
    for (const EntryRow& value : ENTRY_VALUES) {
        if (value.type == REG_DWORD) {
            SetNumber(UNINSTALL, value.name, value.number);
        } else {
            SetText(UNINSTALL, value.name, value.text);
        }
    }
    SetText(LOCATION, "", DIR);
    std::string k = "key:HKLM\\" + UNINSTALL + "\\";
    std::string firstPass = k + "DisplayName\r\n" + k + "\r\nfile:" + DIR + "\\Uninstall.exe\r\nfile:" + DIR +
                            "\\French.dic\r\ndir:" + DIR + "\r\n";
    ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", InstallerLines(DIR) + firstPass));
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using e2e::RunUninstaller;
using e2e::UninstallRun;

// The copy in the temporary directory removes the program (and the emptied
// directory) after the uninstaller has ended.
bool WaitUntilGone(const std::string& path) {
    return e2e::WaitUntil([&] { return !e2e::FileExists(path); });
}

// Nothing of the run acts any more: the process that showed the final
// message (the copy, or the uninstaller that stopped before the hand-over)
// has ended within the run's bound, so what is there now stays.
void ExpectRunEnded(const UninstallRun& run, bool byCopy) {
    EXPECT_EQ(run.byCopy, byCopy) << run.message;
    EXPECT_NE(run.exitCode, 99u) << "the process that showed the final message did not end";
    EXPECT_NE(run.uninstallerExitCode, 99u) << "the uninstaller did not end";
}

void ExpectRegistryGone() {
    for (const EntryRow& value : ENTRY_VALUES) EXPECT_FALSE(ValueExists(UNINSTALL, value.name)) << value.name;
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL));
    EXPECT_FALSE(ValueExists(LOCATION, ""));
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, LOCATION));
}

void ExpectInstalledStateIntact() {
    EXPECT_TRUE(e2e::FileExists(DIR + "\\French.dic"));
    EXPECT_TRUE(e2e::FileExists(DIR + "\\Uninstall.exe"));
    EXPECT_TRUE(e2e::FileExists(DIR + "\\install.log"));
    for (const EntryRow& value : ENTRY_VALUES) EXPECT_TRUE(ValueExists(UNINSTALL, value.name)) << value.name;
    EXPECT_TRUE(ValueExists(LOCATION, ""));
}

class Uninstall : public testing::Test {
protected:
    void SetUp() override {
        RemoveTree(ROOT);
        RemoveTree(MAKER_FOLDER);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, "Software\\UninstTest");
        ASSERT_FALSE(e2e::FileExists(ROOT));
    }
    void TearDown() override {
        RemoveTree(ROOT);
        RemoveTree(MAKER_FOLDER);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, "Software\\UninstTest");
    }
};

// How many of the removals at the next start name the path or lie below
// it. The value keeps those of earlier runs of the tests in this prefix.
size_t PendingBelow(const std::string& path) {
    size_t count = 0;
    for (const std::string& pending : PendingDeletions())
        if (pending.compare(0, path.size(), path) == 0) count++;
    return count;
}

TEST_F(Uninstall, RemovesEverythingTheLogNames) {
    InstallByHand();
    std::string commandLine = UninstallString();
    UninstallRun run = RunUninstaller(commandLine, IDYES);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.question, "Do you want to remove Tamberlyn's Dizedudeviro?");
    EXPECT_TRUE(Contains(run.message, "has been removed")) << run.message;
    EXPECT_TRUE(Contains(run.message, DIR + "\\French.dic")) << run.message;
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_GT(run.messageHeight, 0);
    EXPECT_LE(run.messageHeight, 400) << "a message taller than some screens";

    EXPECT_FALSE(e2e::FileExists(DIR + "\\French.dic"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\install.log"));
    EXPECT_TRUE(WaitUntilGone(DIR + "\\Uninstall.exe"));
    EXPECT_TRUE(WaitUntilGone(DIR));
    EXPECT_TRUE(e2e::FileExists(ROOT)) << "only the install directory itself goes";
    ExpectRegistryGone();

    // The copy that did this asked to be deleted at the next start of the
    // system, from a directory of its own in the Windows directory's Temp
    // folder, and then that directory, in this order: the system removes a
    // directory only once it is empty. Each run of the tests adds its
    // copies to the value until the prefix is started again.
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    char longTemp[MAX_PATH];
    GetLongPathNameA((std::string(windows) + "\\Temp\\").c_str(), longTemp, sizeof longTemp);
    std::string prefix = std::string(longTemp) + "Uni";
    std::vector<std::string> names;
    bool asked = e2e::WaitUntil([&] {
        names = PendingDeletions();
        for (size_t i = 0; i + 1 < names.size(); i++) {
            const std::string& file = names[i];
            const std::string& directory = names[i + 1];
            if (file.compare(0, prefix.size(), prefix) == 0 && file == directory + "\\Uninstall.exe") return true;
        }
        return false;
    });
    std::string all;
    for (const std::string& name : names) all += name + "\n";
    EXPECT_TRUE(asked) << prefix << "...\\Uninstall.exe, then its directory, not in\n" << all;

    // A second run of the same entry finds no program to start.
    e2e::Process again;
    EXPECT_FALSE(e2e::StartProcess(commandLine, &again));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Uninstall, NoRemovesNothing) {
    InstallByHand();
    UninstallRun run = RunUninstaller(UninstallString(), IDNO);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.question, "Do you want to remove Tamberlyn's Dizedudeviro?");
    EXPECT_EQ(run.exitCode, 1u);
    ExpectInstalledStateIntact();
}

TEST_F(Uninstall, AFileOfTheUserKeepsTheDirectory) {
    InstallByHand();
    ASSERT_TRUE(WriteWholeFile(DIR + "\\notes.txt", "mes notes"));
    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    EXPECT_TRUE(Contains(run.message, "Kept " + DIR + ": it holds 1 item")) << run.message;
    EXPECT_TRUE(Contains(run.message, "notes.txt")) << run.message;
    EXPECT_FALSE(e2e::FileExists(DIR + "\\French.dic"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\install.log"));
    EXPECT_TRUE(WaitUntilGone(DIR + "\\Uninstall.exe"));
    ExpectRunEnded(run, true);  // the copy has had its chance at the directory
    EXPECT_TRUE(e2e::FileExists(DIR + "\\notes.txt"));
    ExpectRegistryGone();
}

// A log that others could write to names things outside what the
// installation wrote: each is skipped, named, and left as it was.
TEST_F(Uninstall, TamperedLogTouchesNothingElse) {
    InstallByHand();
    CreateDirectoryA(OUTSIDE.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\French.dic", "someone else's"));
    ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\Uninstall.exe", "someone else's"));
    ASSERT_TRUE(WriteWholeFile(DIR + "\\victim.txt", "the user's"));
    SetText(VICTIM_KEY, "", "keep");
    SetText(VICTIM_KEY, "Data", "keep");
    SetText(LOCATION + "\\Sub", "", "keep");
    const std::string hostile[] = {
        "file:" + OUTSIDE + "\\French.dic",
        "file:" + DIR + "\\..\\outside\\Uninstall.exe",
        "file:" + DIR + "\\victim.txt",
        "key:HKLM\\" + VICTIM_KEY + "\\",
        "key:HKLM\\" + VICTIM_KEY + "\\Data",
        "key:HKLM\\" + LOCATION + "\\Sub\\",
        "dir:" + OUTSIDE,
        "newdir:" + OUTSIDE,
        "newdir:C:\\",
        "newkey:HKLM\\" + VICTIM_KEY,
        "newkey:HKLM\\" + LOCATION,
        "run:cmd /c del C:\\*",
    };
    std::string lines;
    for (const std::string& line : hostile) lines += line + "\r\n";
    std::string log;
    e2e::ReadWholeFile(DIR + "\\install.log", &log);
    ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", lines + log));

    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    // What was kept (the key and the directory) is named first; the skipped
    // lines, named while the box has room, end with how many more there
    // were.
    size_t kept = run.message.find("Kept HKLM\\" + LOCATION + ": it holds");
    EXPECT_NE(kept, std::string::npos) << run.message;
    EXPECT_LT(kept, run.message.find("Skipped \"")) << run.message;
    int named = 0;
    for (const char* start : {"\r\nKept ", "\r\nSkipped \""}) {
        for (size_t at = run.message.find(start); at != std::string::npos; at = run.message.find(start, at + 1)) named++;
    }
    int problems = 2 + static_cast<int>(sizeof hostile / sizeof hostile[0]);
    EXPECT_TRUE(Contains(run.message, "(and " + std::to_string(problems - named) + " more)\r\n")) << run.message;
    EXPECT_GT(run.messageHeight, 0);
    EXPECT_LE(run.messageHeight, 400) << run.message;
    EXPECT_TRUE(e2e::FileExists(OUTSIDE + "\\French.dic"));
    EXPECT_TRUE(e2e::FileExists(OUTSIDE + "\\Uninstall.exe"));
    EXPECT_TRUE(e2e::FileExists(DIR + "\\victim.txt"));
    EXPECT_TRUE(ValueExists(VICTIM_KEY, ""));
    EXPECT_TRUE(ValueExists(VICTIM_KEY, "Data"));
    EXPECT_TRUE(ValueExists(LOCATION + "\\Sub", ""));
    // What the installation wrote went, except the key that now holds a
    // sub-key and the directory that holds the user's file.
    EXPECT_FALSE(e2e::FileExists(DIR + "\\French.dic"));
    for (const EntryRow& value : ENTRY_VALUES) EXPECT_FALSE(ValueExists(UNINSTALL, value.name)) << value.name;
    EXPECT_FALSE(ValueExists(LOCATION, ""));
    EXPECT_TRUE(Contains(run.message, "Kept HKLM\\" + LOCATION + ": it holds")) << run.message;
    EXPECT_TRUE(WaitUntilGone(DIR + "\\Uninstall.exe"));
}

// A file that another program holds is named, with Retry and Cancel. Cancel
// stops the uninstallation with everything not yet removed still there and
// recorded, the uninstall entry included (it goes after the files); Retry
// once the file is free goes on. Each way the file can be held: without
// sharing, sharing reading, sharing reading and writing. Held with deletion
// shared, the file is removed (the system deletes it once it is closed).
TEST_F(Uninstall, AFileInUseIsNamedWithRetryAndCancel) {
    const DWORD shares[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};
    for (DWORD share : shares) {
        SCOPED_TRACE(share);
        SetUp();
        InstallByHand();
        std::string commandLine = UninstallString();
        HANDLE held = CreateFileA((DIR + "\\French.dic").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        int asked = 0;
        UninstallRun first = RunUninstaller(commandLine, IDYES, [&](const std::string&) {
            return ++asked < 2 ? IDRETRY : IDCANCEL;  // Retry while still held: asked again
        });
        EXPECT_EQ(first.inUse.size(), 2u);
        if (!first.inUse.empty()) {
            EXPECT_TRUE(Contains(first.inUse[0], DIR + "\\French.dic is in use")) << first.inUse[0];
        }
        EXPECT_EQ(first.exitCode, 2u) << first.message;
        EXPECT_FALSE(first.byCopy);
        EXPECT_TRUE(Contains(first.message, "Could not remove " + DIR + "\\French.dic: ")) << first.message;
        EXPECT_TRUE(Contains(first.message, "run Uninstall.exe there again")) << first.message;
        ExpectInstalledStateIntact();

        UninstallRun second = RunUninstaller(commandLine, IDYES, [&](const std::string&) {
            CloseHandle(held);
            held = nullptr;
            return IDRETRY;
        });
        if (held) CloseHandle(held);
        EXPECT_EQ(second.inUse.size(), 1u);
        EXPECT_EQ(second.exitCode, 0u) << second.message;
        EXPECT_TRUE(second.byCopy);
        EXPECT_TRUE(Contains(second.message, "has been removed")) << second.message;
        EXPECT_TRUE(WaitUntilGone(DIR));
        ExpectRegistryGone();
    }

    SetUp();
    InstallByHand();
    HANDLE shared = CreateFileA((DIR + "\\French.dic").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    CloseHandle(shared);
    EXPECT_TRUE(run.inUse.empty());
    EXPECT_TRUE(Contains(run.message, DIR + "\\French.dic")) << run.message;
    ExpectRegistryGone();
}

// The uninstaller itself or its log held by another program: the copy could
// not remove them, so the uninstaller names them before it hands over.
TEST_F(Uninstall, TheProgramOrItsLogInUseIsNamedBeforeTheHandOver) {
    for (const char* name : {"Uninstall.exe", "install.log"}) {
        SCOPED_TRACE(name);
        SetUp();
        InstallByHand();
        HANDLE held = CreateFileA((DIR + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        UninstallRun run = RunUninstaller(UninstallString(), IDYES, [](const std::string&) { return IDCANCEL; });
        CloseHandle(held);
        ASSERT_EQ(run.inUse.size(), 1u);
        EXPECT_TRUE(Contains(run.inUse[0], DIR + "\\" + name + " is in use")) << run.inUse[0];
        EXPECT_EQ(run.exitCode, 2u) << run.message;
        EXPECT_FALSE(Contains(run.message, "has been removed")) << run.message;
        EXPECT_TRUE(e2e::FileExists(DIR + "\\Uninstall.exe"));
        EXPECT_TRUE(e2e::FileExists(DIR + "\\install.log"));

        // Once free, another run finishes the work.
        UninstallRun again = RunUninstaller("\"" + DIR + "\\Uninstall.exe\" \"" + DIR + "\\install.log\"", IDYES);
        EXPECT_EQ(again.exitCode, 0u) << again.message;
        EXPECT_TRUE(WaitUntilGone(DIR));
    }
}

// The directory as another program's current directory cannot go now. Wine
// reports every file as the user's own, whose programs without
// administrator rights could put a link on its path before Windows starts
// again: it is not left for the next start, but named for the user to
// delete.
TEST_F(Uninstall, ADirectoryInUseWhereOthersCanChangeItIsLeftToTheUser) {
    InstallByHand();
    size_t before = PendingBelow(DIR);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    char commandLine[] = "ping.exe -n 30 127.0.0.1";
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, DIR.c_str(),
                               &startup, &info));
    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(run.exitCode, 2u) << run.message;
    // The final message cuts the rest of the reason.
    EXPECT_TRUE(Contains(run.message, "Kept " + DIR + ": it is in use by another program; delete it once it is free "
                                      "(accounts without administrator rights can change the folders on its path"))
        << run.message;
    EXPECT_EQ(PendingBelow(DIR), before) << "a removal below " << DIR << " is left for the next start";
    EXPECT_FALSE(e2e::FileExists(DIR + "\\Uninstall.exe"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\install.log"));
    ExpectRegistryGone();
}

struct UnusableLog {
    const char* what;
    void (*prepare)();
    std::string commandLine;  // empty: the registered one
};

// Without a usable log nothing is removed, and the message says why.
TEST_F(Uninstall, UnusableLogRemovesNothing) {
    const std::string exe = "\"" + DIR + "\\Uninstall.exe\" ";
    const UnusableLog cases[] = {
        {"missing", [] { DeleteFileA((DIR + "\\install.log").c_str()); }, ""},
        {"larger than 64 KiB", [] { ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", std::string(70000, '\n') + InstallerLines(DIR))); }, ""},
        {"not beside the program",
         [] {
             CreateDirectoryA(OUTSIDE.c_str(), nullptr);
             ASSERT_TRUE(WriteWholeFile(OUTSIDE + "\\install.log", InstallerLines(DIR)));
             DeleteFileA((DIR + "\\install.log").c_str());
         },
         exe + "\"" + OUTSIDE + "\\install.log\""},
        {"another name", [] { CopyFileA((DIR + "\\install.log").c_str(), (DIR + "\\other.log").c_str(), FALSE); },
         exe + "\"" + DIR + "\\other.log\""},
        // What a loss of power during an in-place rewrite could leave.
        {"empty", [] { ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", "")); }, ""},
        {"filled with zeros", [] { ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", std::string(1556, '\0'))); }, ""},
        {"cut short before its directory",
         [] {
             std::string lines = InstallerLines(DIR);
             ASSERT_TRUE(WriteWholeFile(DIR + "\\install.log", lines.substr(0, lines.find("dir:") + 7)));
         },
         ""},
    };
    for (const UnusableLog& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        InstallByHand();
        c.prepare();
        UninstallRun run = RunUninstaller(c.commandLine.empty() ? UninstallString() : c.commandLine, IDYES);
        EXPECT_EQ(run.exitCode, 2u) << run.message;
        EXPECT_TRUE(Contains(run.message, "Nothing was removed.")) << run.message;
        EXPECT_TRUE(e2e::FileExists(DIR + "\\French.dic"));
        ExpectRunEnded(run, false);  // no copy was started that could remove the program
        EXPECT_TRUE(e2e::FileExists(DIR + "\\Uninstall.exe"));
        for (const EntryRow& value : ENTRY_VALUES) EXPECT_TRUE(ValueExists(UNINSTALL, value.name)) << value.name;
        EXPECT_TRUE(ValueExists(LOCATION, ""));
    }
}

#ifdef SETUP_EXE
// setup.exe driven page by page, as a person would; the helpers assert, so
// callers wrap them in ASSERT_NO_FATAL_FAILURE.
class SetupThenUninstall : public Uninstall {
protected:
    void TearDown() override {
        e2e::EndProcess(&setup);
        e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER);
        Uninstall::TearDown();
    }

    void StartSetup() {
        ASSERT_TRUE(e2e::StartProcess("\"" + WindowsPathOf(SETUP_EXE) + "\"", &setup));
        main = e2e::WaitForTopWindow(setup.id, "Install", nullptr);
        ASSERT_TRUE(main);
    }

    HWND Page(int controlId, DWORD timeoutMs = e2e::WAIT_MS) {
        HWND page = e2e::WaitForChildWith(main, "Install", controlId, timeoutMs);
        EXPECT_TRUE(page) << "no page with control " << controlId;
        return page;
    }

    // Presses the button and waits until its page is gone.
    void Press(HWND page, int button) {
        ASSERT_TRUE(page && e2e::ClickButton(page, button)) << "button " << button;
        ASSERT_TRUE(e2e::WaitForGone(page)) << "the page stayed after button " << button;
    }

    void ContinueInto(HWND directoryPage, const std::string& dir) {
        ASSERT_TRUE(directoryPage && e2e::SetControlText(directoryPage, ID_DIRECTORY_PATH, dir));
        Press(directoryPage, IDOK);
        Press(Page(ID_PROMPT2_BACK), IDOK);
    }

    void InstallInto(const std::string& dir) {
        Press(Page(ID_PROMPT1_TEXT1), IDOK);
        Press(Page(ID_LICENCE_AGREE), ID_LICENCE_AGREE);
        ContinueInto(Page(ID_DIRECTORY_PATH), dir);
    }

    HWND ErrorPage() {
        HWND error = e2e::WaitForTopWindow(setup.id, "Install", "An error occurred during installation", 30000);
        EXPECT_TRUE(error) << "no error page";
        return error;
    }

    void Finish() {
        HWND page = Page(ID_PROMPT3_TEXT2, 30000);
        Press(page, IDOK);
        DWORD exitCode = 99;
        EXPECT_TRUE(e2e::WaitForExit(setup, e2e::WAIT_MS, &exitCode));
        EXPECT_EQ(exitCode, 0u);
        e2e::EndProcess(&setup);
    }

    e2e::Process setup;
    HWND main = nullptr;
};

// The maker's key made volatile, as no installer makes it: the install
// location, a key below it that is not volatile, then cannot be created
// (code 1021). Every step before that one succeeds.
void MakeVolatileMakerKey() {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MAKER.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// An attempt at one path that fails after it made that directory and wrote
// its files, then Back to the Directory page and an install at another
// path: setup rolls the failed attempt back before it installs, the log
// names only what the install at the second path did, each line once, and
// the uninstaller removes all of it without a complaint.
TEST_F(SetupThenUninstall, AFailedAttemptElsewhereLeavesNothingInTheLog) {
    const std::string first = ROOT + "\\First attempt";
    ASSERT_NO_FATAL_FAILURE(MakeVolatileMakerKey());
    ASSERT_NO_FATAL_FAILURE(StartSetup());
    ASSERT_NO_FATAL_FAILURE(InstallInto(first));
    HWND error = ErrorPage();
    ASSERT_TRUE(error);
    EXPECT_TRUE(Contains(e2e::ReadControlText(error, ID_ERROR_TEXT), "(1021)"));
    EXPECT_TRUE(e2e::FileExists(first + "\\Uninstall.exe")) << "the attempt did not get as far as meant";
    ASSERT_TRUE(e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER));
    ASSERT_NO_FATAL_FAILURE(Press(error, ID_ERROR_BACK));
    ASSERT_NO_FATAL_FAILURE(Press(Page(ID_PROMPT2_BACK), ID_PROMPT2_BACK));
    ASSERT_NO_FATAL_FAILURE(ContinueInto(Page(ID_DIRECTORY_PATH), DIR));
    ASSERT_NO_FATAL_FAILURE(Finish());

    std::string log;
    ASSERT_TRUE(e2e::ReadWholeFile(DIR + "\\install.log", &log));
    EXPECT_FALSE(Contains(log, first)) << log;
    // The first attempt made ROOT, which holds both directories.
    EXPECT_EQ(log, SetupLog(DIR, {DIR, ROOT}));

    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_TRUE(WaitUntilGone(DIR));
    EXPECT_FALSE(e2e::FileExists(first)) << "the failed attempt was not rolled back";
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER));
}

// A Retry at the same path after the same failure writes each line once,
// and still names the directories that the failed attempt made, which the
// Retry finds there: the uninstaller removes them too.
TEST_F(SetupThenUninstall, RetryRecordsEachLineOnce) {
    ASSERT_NO_FATAL_FAILURE(MakeVolatileMakerKey());
    ASSERT_NO_FATAL_FAILURE(StartSetup());
    ASSERT_NO_FATAL_FAILURE(InstallInto(DIR));
    HWND error = ErrorPage();
    ASSERT_TRUE(error);
    ASSERT_TRUE(e2e::DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER));
    ASSERT_NO_FATAL_FAILURE(Press(error, IDOK));
    ASSERT_NO_FATAL_FAILURE(Finish());

    std::string log;
    ASSERT_TRUE(e2e::ReadWholeFile(DIR + "\\install.log", &log));
    EXPECT_EQ(log, SetupLog(DIR, {DIR, ROOT}));
    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_TRUE(WaitUntilGone(ROOT));
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER));
}

// install.log comes before every file and registry value: a first attempt
// that cannot write it (a directory of that name is in the way) has written
// neither the files nor the maker's key nor the uninstall entry. The Retry
// writes them all, and its log names the key it made.
TEST_F(SetupThenUninstall, NothingIsWrittenBeforeTheLogNamesIt) {
    CreateDirectoryA(ROOT.c_str(), nullptr);
    CreateDirectoryA(DIR.c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA((DIR + "\\install.log").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(StartSetup());
    ASSERT_NO_FATAL_FAILURE(InstallInto(DIR));
    HWND error = ErrorPage();
    ASSERT_TRUE(error);
    EXPECT_TRUE(Contains(e2e::ReadControlText(error, ID_ERROR_TEXT), "install.log")) << "failed elsewhere";
    EXPECT_FALSE(e2e::FileExists(DIR + "\\French.dic"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\Uninstall.exe"));
    EXPECT_FALSE(e2e::FileExists(DIR + "\\" INSTALL_LOG_TEMP_NAME));
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER));
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL));
    ASSERT_TRUE(RemoveDirectoryA((DIR + "\\install.log").c_str()));
    ASSERT_NO_FATAL_FAILURE(Press(error, IDOK));
    ASSERT_NO_FATAL_FAILURE(Finish());

    std::string log;
    ASSERT_TRUE(e2e::ReadWholeFile(DIR + "\\install.log", &log));
    EXPECT_EQ(log, SetupLog(DIR, {}));
    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_TRUE(WaitUntilGone(DIR));
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER));
    EXPECT_TRUE(e2e::FileExists(ROOT)) << "it was there before";
}

struct MakerFolderCase {
    const char* what;
    bool thereBefore;     // the maker's folder and key exist, empty, before setup runs
    const char* userFile; // put into the maker's folder after the install, or nullptr
};

// The default install creates the maker's folder below Program Files and
// the maker's key; the uninstaller removes both when the installation made
// them and nothing else is in them, and keeps them otherwise, without
// counting that as a problem: they are shared with what else is in them.
TEST_F(SetupThenUninstall, TheMakersFolderAndKeyGoOnlyWhenTheInstallationMadeThem) {
    const MakerFolderCase cases[] = {
        {"made by the installation", false, nullptr},
        {"holding a file of the user", false, "notes.txt"},
        {"there before the installation", true, nullptr},
    };
    for (const MakerFolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.thereBefore) {
            ASSERT_TRUE(CreateDirectoryA(MAKER_FOLDER.c_str(), nullptr));
            HKEY key;
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MAKER.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      &key, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        ASSERT_NO_FATAL_FAILURE(StartSetup());
        Press(Page(ID_PROMPT1_TEXT1), IDOK);
        Press(Page(ID_LICENCE_AGREE), ID_LICENCE_AGREE);
        HWND page = Page(ID_DIRECTORY_PATH);
        ASSERT_EQ(e2e::ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
        Press(page, IDOK);
        Press(Page(ID_PROMPT2_BACK), IDOK);
        ASSERT_NO_FATAL_FAILURE(Finish());

        std::string log;
        ASSERT_TRUE(e2e::ReadWholeFile(DEFAULT_DIR + "\\install.log", &log));
        if (c.thereBefore) {
            EXPECT_EQ(log, SetupLog(DEFAULT_DIR, {DEFAULT_DIR}, false));
        } else {
            EXPECT_EQ(log, SetupLog(DEFAULT_DIR, {DEFAULT_DIR, MAKER_FOLDER}));
        }
        if (c.userFile) {
            ASSERT_TRUE(WriteWholeFile(MAKER_FOLDER + "\\" + c.userFile, "mes notes"));
        }

        UninstallRun run = RunUninstaller(UninstallString(), IDYES);
        EXPECT_EQ(run.exitCode, 0u) << run.message;
        EXPECT_TRUE(WaitUntilGone(DEFAULT_DIR));
        ExpectRegistryGone();
        bool folderStays = c.thereBefore || c.userFile;
        EXPECT_EQ(Contains(run.message, "\r\n" + MAKER_FOLDER + "\r\n"), !folderStays)
            << run.message;
        if (folderStays) {
            ExpectRunEnded(run, true);  // the copy has had its chance at the folder
            EXPECT_TRUE(e2e::FileExists(MAKER_FOLDER));
            if (c.userFile) {
                EXPECT_TRUE(e2e::FileExists(MAKER_FOLDER + "\\" + c.userFile));
            }
        } else {
            EXPECT_TRUE(WaitUntilGone(MAKER_FOLDER));
        }
        EXPECT_TRUE(e2e::FileExists("C:\\Program Files"));
        EXPECT_EQ(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER), c.thereBefore);
        e2e::EndProcess(&setup);
    }
}

// The whole round: setup.exe installs into a directory of our choosing,
// writes install.log, and the uninstall entry it registers removes it all.
TEST_F(Uninstall, RemovesWhatSetupInstalled) {
    e2e::Process setup;
    ASSERT_TRUE(e2e::StartProcess("\"" + WindowsPathOf(SETUP_EXE) + "\"", &setup));
    HWND main = e2e::WaitForTopWindow(setup.id, "Install", nullptr);
    ASSERT_TRUE(main);
    HWND page = e2e::WaitForChildWith(main, "Install", ID_PROMPT1_TEXT1);
    ASSERT_TRUE(page && e2e::ClickButton(page, IDOK));
    page = e2e::WaitForChildWith(main, "Install", ID_LICENCE_AGREE);
    ASSERT_TRUE(page && e2e::ClickButton(page, ID_LICENCE_AGREE));
    page = e2e::WaitForChildWith(main, "Install", ID_DIRECTORY_PATH);
    ASSERT_TRUE(page && e2e::SetControlText(page, ID_DIRECTORY_PATH, DIR));
    ASSERT_TRUE(e2e::ClickButton(page, IDOK));
    page = e2e::WaitForChildWith(main, "Install", ID_PROMPT2_BACK);
    ASSERT_TRUE(page && e2e::ClickButton(page, IDOK));
    page = e2e::WaitForChildWith(main, "Install", ID_PROMPT3_TEXT2, 30000);
    ASSERT_TRUE(page);
    ASSERT_TRUE(e2e::ClickButton(page, IDOK));
    DWORD setupExit = 99;
    EXPECT_TRUE(e2e::WaitForExit(setup, e2e::WAIT_MS, &setupExit));
    e2e::EndProcess(&setup);

    std::string log;
    ASSERT_TRUE(e2e::ReadWholeFile(DIR + "\\install.log", &log));
    EXPECT_EQ(log, SetupLog(DIR, {DIR, ROOT}));
    ASSERT_TRUE(e2e::FileExists(DIR + "\\French.dic"));

    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_TRUE(WaitUntilGone(ROOT));
    ExpectRegistryGone();
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER));
}
// Installed twice with the defaults (the second run goes where the first
// did), then uninstalled: the maker's folder and key that the first run made
// go too, since the second run keeps the first one's record of them.
TEST_F(SetupThenUninstall, InstallTwiceThenUninstallLeavesNothing) {
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(StartSetup());
        Press(Page(ID_PROMPT1_TEXT1), IDOK);
        Press(Page(ID_LICENCE_AGREE), ID_LICENCE_AGREE);
        if (run == 0) Press(Page(ID_DIRECTORY_PATH), IDOK);  // a second run skips the Directory page
        Press(Page(ID_PROMPT2_BACK), IDOK);
        ASSERT_NO_FATAL_FAILURE(Finish());
    }
    std::string log;
    ASSERT_TRUE(e2e::ReadWholeFile(DEFAULT_DIR + "\\install.log", &log));
    EXPECT_EQ(log, SetupLog(DEFAULT_DIR, {DEFAULT_DIR, MAKER_FOLDER}));

    UninstallRun run = RunUninstaller(UninstallString(), IDYES);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    EXPECT_TRUE(WaitUntilGone(MAKER_FOLDER));
    ExpectRegistryGone();
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER));
}

// A second start while a setup or an uninstall runs is turned away with a
// message, writes nothing and ends with exit code 2; the one that runs goes
// on. Tried while a setup shows its Welcome page, while the uninstaller asks
// its question, and while its copy shows the final message (the lock has
// passed from the uninstaller to its copy by then).
TEST_F(SetupThenUninstall, OneSetupOrUninstallAtATime) {
    const std::string busy = "Another setup or uninstall of Tamberlyn's Dizedudeviro is running. Finish it, then "
                             "start this one again.";
    const std::string setupCommand = "\"" + WindowsPathOf(SETUP_EXE) + "\"";
    auto expectTurnedAway = [&](const std::string& commandLine, const char* caption) {
        SCOPED_TRACE(commandLine);
        e2e::Process second;
        ASSERT_TRUE(e2e::StartProcess(commandLine, &second));
        HWND box = e2e::WaitForMessageBox(second.id);
        if (!box) e2e::EndProcess(&second);
        ASSERT_TRUE(box);
        char title[64] = "";
        GetWindowTextA(box, title, sizeof title);
        EXPECT_STREQ(title, caption);
        EXPECT_EQ(e2e::MessageBoxText(box), busy);
        EXPECT_FALSE(e2e::FindTopWindow(second.id, "Install", nullptr)) << "a wizard window came";
        e2e::AnswerMessageBox(box, IDOK);
        DWORD code = 99;
        EXPECT_TRUE(e2e::WaitForExit(second, e2e::WAIT_MS, &code));
        EXPECT_EQ(code, 2u);
        e2e::EndProcess(&second);
    };

    // A setup runs: another setup, and the uninstaller of an installation.
    InstallByHand();
    ASSERT_NO_FATAL_FAILURE(StartSetup());
    HWND welcome = Page(ID_PROMPT1_TEXT1);
    ASSERT_TRUE(welcome);
    expectTurnedAway(setupCommand, "Install");
    expectTurnedAway(UninstallString(), "Uninstall");
    e2e::EndProcess(&setup);

    // The uninstaller asks its question, then its copy shows the message.
    e2e::Process uninstaller;
    ASSERT_TRUE(e2e::StartProcess(UninstallString(), &uninstaller));
    HWND question = e2e::WaitForMessageBox(uninstaller.id);
    ASSERT_TRUE(question);
    expectTurnedAway(setupCommand, "Install");
    EXPECT_TRUE(e2e::FileExists(DIR + "\\French.dic")) << "the question removed something";
    e2e::AnswerMessageBox(question, IDYES);
    HWND final = e2e::WaitForMessageBoxTitled("Uninstall");
    ASSERT_TRUE(final);
    EXPECT_NE(e2e::WindowProcessId(final), uninstaller.id) << "the copy shows the final message";
    expectTurnedAway(setupCommand, "Install");
    EXPECT_FALSE(e2e::FileExists(DEFAULT_DIR)) << "the turned-away setup wrote something";
    e2e::AnswerMessageBox(final, IDOK);
    EXPECT_TRUE(WaitUntilGone(DIR));
    e2e::EndProcess(&uninstaller);
}
#endif

}  // namespace
