// unicode_e2e_test.cpp -- a user whose names are not in the system's code
// page: the prefix runs with code page 1252, as an English or French Windows
// does, and its user's temporary folder is "C:\Врем 字" (set up by
// unicode_prefix.sh). Every name reaches the programs in UTF-16, as the
// system hands it to them and as a person types it: typed with
// WM_SETTEXT, the chooser's rows read with LB_GETTEXT, the programs started
// with CreateProcessW and the registry read with RegQueryValueExW, all of
// them the W calls. A name shown as "?" or as a best-fit letter ("O" for
// "Ω") fails the comparison.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chooser/chooser_state.h"
#include "product/product.h"
#include "shell/ids.h"
#include "tests/common/installation.h"
#include "tests/common/utf8.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"
#include "tests/e2e/uninstaller_run.h"

using namespace e2e;

namespace {

const std::wstring TEMP_DIR = L"C:\\Врем 字";
const std::wstring NAMED_ROOT = L"C:\\Словарь";
const std::wstring NAMED_DIR = NAMED_ROOT + L"\\Données Été 字典";
const std::wstring CHOOSER_ROOT = L"C:\\uni";
const std::wstring WIDE_DEFAULT_DIR = WideOf(DEFAULT_DIR);

// n Cyrillic small letters, "а" to "я" over and over: two bytes each in UTF-8.
std::wstring Cyrillic(size_t n) {
    std::wstring letters;
    for (size_t i = 0; i < n; i++) letters += static_cast<wchar_t>(0x0430 + i % 32);
    return letters;
}

std::wstring WindowsDirectory() {
    wchar_t windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(windows, n) : L"";
}

// The Windows directory's Temp folder, where the uninstaller's copy runs,
// and where it is put while a test takes it away.
std::wstring WindowsTemp() { return WindowsDirectory() + L"\\Temp"; }
std::wstring WindowsTempAway() { return WindowsDirectory() + L"\\Temp.away"; }

// The names in a folder, sorted; with a pattern, only those it matches.
std::vector<std::wstring> NamesIn(const std::wstring& folder, const wchar_t* pattern = L"*") {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Names in UTF-8, so that a failure prints them as they read.
std::vector<std::string> Utf8All(const std::vector<std::wstring>& names) {
    std::vector<std::string> texts;
    for (const std::wstring& name : names) texts.push_back(Utf8Of(name));
    return texts;
}

// Whether a line of the message names the path: whole, or cut as the
// uninstaller cuts a long one, its first characters, "..." and its last
// ones. A cut through a character leaves bytes that no UTF-8 text of the
// path holds, so that cut names nothing.
bool NamesPath(const std::string& message, const std::string& path) {
    for (size_t start = 0; start <= message.size();) {
        size_t end = message.find("\r\n", start);
        if (end == std::string::npos) end = message.size();
        std::string line = message.substr(start, end - start);
        start = end + 2;
        if (line == path) return true;
        size_t cut = line.find("...");
        if (cut == std::string::npos || cut <= 3 || cut + 3 == line.size() || line.size() - 3 > path.size()) continue;
        std::string head = line.substr(0, cut), tail = line.substr(cut + 3);
        if (path.compare(0, head.size(), head) == 0 &&
            path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

// Windows starting again: Wine's wineboot carries out the removals that
// the uninstaller's copy asked for at the next start.
void Restart() {
    Process boot;
    ASSERT_TRUE(StartProcess(std::string("wineboot.exe -r"), &boot));
    DWORD code = 99;
    EXPECT_TRUE(WaitForExit(boot, 60000, &code));
    EndProcess(&boot);
}

// Copies of the uninstaller that earlier cases left in the Windows
// directory's Temp folder for the next start; only ended ones are there
// once a case has waited for its uninstaller.
void RemoveFinishedCopies() {
    for (const std::wstring& name : NamesIn(WindowsTemp(), L"Uni*.tmp")) RemoveTree(WindowsTemp() + L"\\" + name);
}

// After a case without it: what was made in its place meanwhile goes.
bool BringBackWindowsTemp() {
    if (!FileExists(WindowsTempAway())) return true;
    return RemoveTree(WindowsTemp()) && MoveFileW(WindowsTempAway().c_str(), WindowsTemp().c_str());
}

class Unicode : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1252u, GetACP()) << "the prefix's ANSI code page";
        wchar_t temp[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, temp);
        ASSERT_EQ(Utf8Of(TEMP_DIR + L"\\"), Utf8Of(std::wstring(temp, n < MAX_PATH ? n : 0)))
            << "the user's temporary folder";
        ASSERT_TRUE(BringBackWindowsTemp()) << "a case that ended while the Windows Temp folder was away";
        ASSERT_TRUE(ForgetInstallation());
        for (const std::wstring& root : {std::wstring(L"C:\\Program Files\\Tamberlyn"), NAMED_ROOT, CHOOSER_ROOT,
                                         std::wstring(L"C:\\Ωmega"), std::wstring(L"C:\\Omega"),
                                         TEMP_DIR + L"\\setup.exe"})
            ASSERT_TRUE(RemoveTree(root)) << Utf8Of(root);
        RemoveFinishedCopies();
    }

    void TearDown() override {
        EndProcess(&setup);
        EXPECT_TRUE(BringBackWindowsTemp());
        RemoveFinishedCopies();
    }

    void Start(const std::wstring& exe) {
        ASSERT_TRUE(StartProcess(L"\"" + exe + L"\"", &setup)) << Utf8Of(exe);
        main = WaitForTopWindow(setup.id, "Install", "Install");
        ASSERT_NE(main, nullptr) << "no main window";
    }

    HWND Page(int kind) {
        HWND page = WaitForChildWith(main, "Install", kind);
        EXPECT_NE(page, nullptr) << "page with control " << kind << " not shown";
        return page;
    }

    void Leave(HWND page, int button) {
        ASSERT_TRUE(page && ClickButton(page, button)) << "button " << button;
        ASSERT_TRUE(WaitForGone(page)) << "page stayed after button " << button;
    }

    HWND ToDirectoryPage() {
        Leave(Page(WELCOME), IDOK);
        Leave(Page(LICENCE), ID_LICENCE_AGREE);
        return Page(DIRECTORY);
    }

    // Continue on the Ready page, then the Finish page or the error page;
    // the error page's text, "" after the Finish page.
    std::string Continue() {
        Leave(Page(READY), IDOK);
        HWND finish = nullptr, error = nullptr;
        WaitUntil([&] {
            finish = FindChildWith(main, "Install", FINISH);
            error = FindTopWindow(setup.id, "Install", ERROR_CAPTION);
            return finish || error;
        }, 60000);
        if (error) {
            std::string text = Utf8Of(ReadControlTextWide(error, ID_ERROR_TEXT));
            GiveUp(error);
            return text.empty() ? "(an error page without text)" : text;
        }
        if (!finish) return "(neither the Finish page nor the error page came)";
        Leave(finish, IDOK);
        DWORD code = 99;
        EXPECT_TRUE(WaitForExit(setup, WAIT_MS, &code)) << "setup did not end";
        EXPECT_EQ(0u, code);
        return "";
    }

    // Cancel on the error page and Yes to its question: the run is undone.
    void GiveUp(HWND error) {
        ASSERT_TRUE(ClickButton(error, IDCANCEL));
        HWND box = WaitForMessageBox(setup.id);
        ASSERT_NE(box, nullptr) << "no question";
        ASSERT_TRUE(AnswerMessageBox(box, IDYES));
        DWORD code = 99;
        EXPECT_TRUE(WaitForExit(setup, WAIT_MS, &code)) << "setup did not end";
    }

    // Through the wizard into dir, typed over the Directory page's field
    // (the default where dir is empty).
    void Install(const std::wstring& dir, const std::wstring& exe) {
        ASSERT_NO_FATAL_FAILURE(Start(exe));
        HWND page = ToDirectoryPage();
        ASSERT_NE(page, nullptr);
        if (!dir.empty()) {
            ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, dir));
            EXPECT_EQ(Utf8Of(dir), Utf8Of(ReadControlTextWide(page, ID_DIRECTORY_PATH)))
                << "the field holds the name as typed";
        }
        Leave(page, IDOK);
        std::string error = Continue();
        ASSERT_EQ("", error) << "the error page";
    }

    // The files, and what the registry names, read through the W calls.
    void ExpectInstalledIn(const std::wstring& dir) {
        for (const char* name : {DICTIONARY_NAME, UNINSTALLER_NAME, INSTALL_LOG_NAME})
            EXPECT_TRUE(FileExists(dir + L"\\" + WideOf(name))) << name;
        struct {
            const char* key;
            const char* value;
            std::wstring expected;
        } values[] = {
            {LOCATION_SUBKEY, "", dir},
            {UNINSTALL_SUBKEY, "InstallLocation", dir},
            {UNINSTALL_SUBKEY, "UninstallString",
             L"\"" + dir + L"\\Uninstall.exe\" \"" + dir + L"\\install.log\""},
            {UNINSTALL_SUBKEY, "DisplayIcon", dir + L"\\Uninstall.exe,0"},
            {UNINSTALL_SUBKEY, "DisplayName", L"Tamberlyn's Dizedudeviro"},
        };
        for (const auto& value : values) {
            SCOPED_TRACE(std::string(value.key) + " " + value.value);
            std::wstring text;
            EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, value.key, value.value, &text)) << "no REG_SZ";
            EXPECT_EQ(Utf8Of(value.expected), Utf8Of(text));
        }
    }

    // As the list of programs starts it: the UninstallString as the command
    // line, Yes to its question, OK to its final message, which names the
    // dictionary it removed from dir.
    void Uninstall(const std::wstring& dir) {
        std::wstring command;
        ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "UninstallString", &command));
        UninstallRun run = RunUninstaller(command, IDYES);
        ASSERT_TRUE(run.started) << Utf8Of(command);
        EXPECT_TRUE(run.byCopy) << run.message;
        EXPECT_EQ(0u, run.uninstallerExitCode) << run.message;
        EXPECT_EQ(0u, run.exitCode) << run.message;
        EXPECT_TRUE(NamesPath(run.message, Utf8Of(dir) + "\\" DICTIONARY_NAME)) << run.message;
    }

    void ExpectNothingLeft(const std::wstring& root) {
        EXPECT_TRUE(WaitUntil([&] { return !FileExists(root); })) << Utf8Of(root) << " stays";
        EXPECT_TRUE(NoInstallationRecorded());
    }

    // The default install from a copy of setup.exe in the temporary folder,
    // where a browser puts what it downloads, and its uninstall. After the
    // next start of Windows neither that folder nor the Windows Temp folder
    // holds anything that was not there before.
    void DefaultInstallAndUninstall() {
        std::wstring exe = TEMP_DIR + L"\\setup.exe";
        ASSERT_TRUE(CopyFileW(WideOf(WindowsPathOf(SETUP_EXE)).c_str(), exe.c_str(), FALSE));
        std::vector<std::wstring> temp = NamesIn(TEMP_DIR);
        std::vector<std::wstring> copies = NamesIn(WindowsTemp(), L"Uni*.tmp");
        ASSERT_NO_FATAL_FAILURE(Install(L"", exe));
        ExpectInstalledIn(WIDE_DEFAULT_DIR);
        ASSERT_NO_FATAL_FAILURE(Uninstall(WIDE_DEFAULT_DIR));
        ExpectNothingLeft(L"C:\\Program Files\\Tamberlyn");
        ASSERT_NO_FATAL_FAILURE(Restart());
        EXPECT_EQ(Utf8All(temp), Utf8All(NamesIn(TEMP_DIR))) << "the temporary folder";
        EXPECT_EQ(Utf8All(copies), Utf8All(NamesIn(WindowsTemp(), L"Uni*.tmp"))) << "the Windows Temp folder";
    }

    Process setup;
    HWND main = nullptr;
};

const std::wstring SETUP = WideOf(WindowsPathOf(SETUP_EXE));

TEST_F(Unicode, DefaultInstallAndUninstall) {
    DefaultInstallAndUninstall();
}

// Where the Windows directory has no Temp folder, the uninstaller's copy
// runs from the user's temporary folder.
TEST_F(Unicode, DefaultInstallAndUninstallWithoutTheWindowsTempFolder) {
    ASSERT_TRUE(MoveFileW(WindowsTemp().c_str(), WindowsTempAway().c_str()));
    DefaultInstallAndUninstall();
}

// Install folders named outside the code page. Each is installed into,
// made with no other folder beside it on C:, recorded, installed into
// again by the next run (which reads the recorded location) and
// uninstalled.
struct NamedFolderRow {
    const char* what;
    std::wstring dir;
    std::wstring root;  // the folder that the install makes on drive C:
};

class NamedFolder : public Unicode {
  protected:
    // One row from a machine without it; a failed assertion ends the row.
    void InstallAndUninstall(const NamedFolderRow& row) {
        EndProcess(&setup);
        ASSERT_TRUE(ForgetInstallation());
        ASSERT_TRUE(RemoveTree(row.root));
        std::vector<std::string> drive = Utf8All(NamesIn(L"C:"));
        drive.push_back(Utf8Of(row.root.substr(3)));
        std::sort(drive.begin(), drive.end());
        ASSERT_NO_FATAL_FAILURE(Install(row.dir, SETUP));
        EXPECT_EQ(drive, Utf8All(NamesIn(L"C:"))) << "what is in C:\\ now";
        ExpectInstalledIn(row.dir);

        // A run over an installation goes from the Licence page to the Ready
        // page, and installs where the earlier one did.
        ASSERT_NO_FATAL_FAILURE(Start(SETUP));
        Leave(Page(WELCOME), IDOK);
        Leave(Page(LICENCE), ID_LICENCE_AGREE);
        ASSERT_EQ("", Continue()) << "the error page of the run over it";
        EXPECT_EQ(drive, Utf8All(NamesIn(L"C:"))) << "what is in C:\\ after the run over it";
        ExpectInstalledIn(row.dir);

        ASSERT_NO_FATAL_FAILURE(Uninstall(row.dir));
        ExpectNothingLeft(row.root);
    }
};

TEST_F(NamedFolder, InstallsAndUninstalls) {
    const NamedFolderRow rows[] = {
        {"three scripts", NAMED_DIR, NAMED_ROOT},
        // The code page's best fit makes "Ω" an "O": a folder that was not named.
        {"a letter with a best fit in the code page", L"C:\\Ωmega", L"C:\\Ωmega"},
    };
    for (const NamedFolderRow& row : rows) {
        SCOPED_TRACE(row.what);
        InstallAndUninstall(row);
        EndProcess(&setup);
        RemoveTree(row.root);
        RemoveTree(std::wstring(L"C:\\Omega"));
    }
}

// A failure names the folder as the user named it: a file stands where the
// install path needs a folder. Giving up leaves the file as it was.
TEST_F(Unicode, ErrorPageNamesTheFolder) {
    const std::wstring file = NAMED_ROOT + L"\\Données";
    ASSERT_TRUE(CreateDirectoryW(NAMED_ROOT.c_str(), nullptr));
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, made);
    CloseHandle(made);
    ASSERT_NO_FATAL_FAILURE(Start(SETUP));
    HWND page = ToDirectoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, file + L"\\Été 字典"));
    Leave(page, IDOK);
    std::string error = Continue();
    EXPECT_NE(error.find(Utf8Of(file)), std::string::npos) << error;
    EXPECT_EQ(error.find('?'), std::string::npos) << error;
    EXPECT_EQ((std::vector<std::string>{"Données"}), Utf8All(NamesIn(NAMED_ROOT)));
    EXPECT_TRUE(NoInstallationRecorded());
}

// The chooser shows each folder by its own name, and opening one lists
// what is in it.
TEST_F(Unicode, ChooserListsAndOpensNames) {
    for (const std::wstring& folder : {CHOOSER_ROOT, CHOOSER_ROOT + L"\\Родина", CHOOSER_ROOT + L"\\Ωmega",
                                       CHOOSER_ROOT + L"\\Родина\\Внутри"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Utf8Of(folder);
    ASSERT_NO_FATAL_FAILURE(Start(SETUP));
    HWND page = ToDirectoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, CHOOSER_ROOT));
    ASSERT_TRUE(ClickButton(page, ID_DIRECTORY_BROWSE));
    HWND chooser = WaitForTopWindow(setup.id, "Install", "Choose Directory");
    ASSERT_NE(chooser, nullptr) << "no chooser";
    HWND list = GetDlgItem(chooser, CHOOSER_DIRECTORY_LIST);

    // C:\, uni, then its folders in the chooser's order.
    std::vector<std::wstring> rows = ReadListItemsWide(list);
    ASSERT_EQ(4u, rows.size()) << testing::PrintToString(Utf8All(rows));
    EXPECT_EQ("C:\\", Utf8Of(rows[0]));
    EXPECT_EQ("uni", Utf8Of(rows[1]));
    std::vector<std::string> inside = Utf8All({rows.begin() + 2, rows.end()});
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ((std::vector<std::string>{"Ωmega", "Родина"}), inside) << "the folders in C:\\uni, sorted";

    auto at = std::find(rows.begin(), rows.end(), L"Родина");
    ASSERT_TRUE(at != rows.end()) << "no row \"Родина\"";
    ASSERT_TRUE(DoubleClickListItem(list, static_cast<int>(at - rows.begin())));
    const std::wstring opened = CHOOSER_ROOT + L"\\Родина";
    EXPECT_TRUE(WaitForControlText(chooser, CHOOSER_PATH_FIELD, opened))
        << "the field shows " << Utf8Of(ReadControlTextWide(chooser, CHOOSER_PATH_FIELD));
    EXPECT_EQ((std::vector<std::string>{"C:\\", "uni", "Родина", "Внутри"}), Utf8All(ReadListItemsWide(list)));

    ASSERT_TRUE(ClickButton(chooser, IDOK));
    ASSERT_TRUE(WaitForGone(chooser));
    EXPECT_EQ(Utf8Of(opened), Utf8Of(ReadControlTextWide(page, ID_DIRECTORY_PATH)));
}

// Paths that are long in UTF-8 and short in the characters the system
// counts. A folder name holds at most 127 Cyrillic letters here, since the
// build machine's file system takes names of at most 255 bytes, so the
// letters are in two folders.
struct LongPathRow {
    const char* what;
    size_t first, second;  // letters in the first folder and in the one inside it
    bool installs;         // or is refused as too long
};

class LongPath : public Unicode {
  protected:
    // One row from a machine without it; a failed assertion ends the row.
    void InstallOrRefuse(const LongPathRow& row, const std::wstring& root) {
        EndProcess(&setup);
        const std::wstring path = root + L"\\" + Cyrillic(row.second);
        ASSERT_TRUE(RemoveTree(root));
        ASSERT_TRUE(ForgetInstallation());
        ASSERT_NO_FATAL_FAILURE(Start(SETUP));
        HWND page = ToDirectoryPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, path));
        EXPECT_EQ(Utf8Of(path), Utf8Of(ReadControlTextWide(page, ID_DIRECTORY_PATH)));
        Leave(page, IDOK);
        std::string error = Continue();
        if (!row.installs) {
            EXPECT_EQ("The install path is too long: it has " + std::to_string(path.size()) +
                          " characters, and at most 244 are allowed.\r\nGo back and choose a shorter path.",
                      error);
            EXPECT_FALSE(FileExists(root));
            EXPECT_TRUE(NoInstallationRecorded());
            return;
        }
        ASSERT_EQ("", error) << "the error page";
        ExpectInstalledIn(path);
        ASSERT_NO_FATAL_FAILURE(Uninstall(path));
        ExpectNothingLeft(root);
    }
};

TEST_F(LongPath, IsCountedInCharacters) {
    const LongPathRow rows[] = {
        {"C:\\ and 200 Cyrillic letters: 204 characters, 404 bytes in UTF-8", 100, 100, true},
        {"244 characters, the longest install path", 120, 120, true},
        {"245 characters", 120, 121, false},
    };
    for (const LongPathRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring root = L"C:\\" + Cyrillic(row.first);
        InstallOrRefuse(row, root);
        EndProcess(&setup);
        RemoveTree(root);
    }
}

}  // namespace
