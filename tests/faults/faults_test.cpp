// faults_test.cpp -- faults made for real, with setup.exe driven through the
// wizard into each of them as a person would: a directory below a file, a
// name the file system refuses, a path that is too long, damaged package
// data, a full disk (run by disk_full.sh on a small tmpfs), and Cancel on
// every page that offers it. Each scenario checks the error page's text as
// the status records compose it, what Back and Retry lead to, and, once the
// cause is gone, that the install completes with every file and value right.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "shell/ids.h"
#include "tests/common/installation.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/uninstaller_run.h"
#include "tests/common/system_message.h"

using namespace e2e;

namespace {

const char ERROR_CAPTION[] = "An error occurred during installation";
const char CANCEL_QUESTION[] = "Do you want to stop installation?";
// Every scenario installs below this directory (but the full disk, on T:).
const char TEST_ROOT[] = "C:\\FaultsTest";

constexpr DWORD INSTALL_WAIT_MS = 30000;  // the install steps, 4 MB of dictionary

std::string Root(const std::string& rest) {
    return std::string(TEST_ROOT) + "\\" + rest;
}

// Nothing of an earlier installation, so that the wizard shows the Directory
// page and every file and value seen afterwards is this run's.
void ForgetInstallationIn(const std::string& installDir) {
    ASSERT_TRUE(ForgetInstallation());
    ASSERT_TRUE(RemoveTree(installDir)) << installDir;
}

void ExpectNothingInstalled(const std::string& installDir) {
    EXPECT_FALSE(FileExists(installDir + "\\Uninstall.exe")) << installDir;
    EXPECT_TRUE(NoInstallationRecorded());
}

void ExpectInstalledIn(const std::string& dir) {
    ExpectInstalled({dir, WindowsPathOf(DICTIONARY_FILE), WindowsPathOf(UNINSTALLER_FILE), HELP_LINK, URL_INFO_ABOUT,
                     PRODUCT_VERSION});
}

// A path of exactly length characters below the test root, in components of
// 40 characters and a shorter last one.
std::string PathOfLength(size_t length) {
    std::string path = TEST_ROOT;
    while (length - path.size() > 41) path += "\\" + std::string(40, 'd');
    path += "\\" + std::string(length - path.size() - 1, 'e');
    return path;
}

bool IsEmptyDirectory(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) empty = false;
    } while (empty && FindNextFileA(search, &found));
    FindClose(search);
    return empty;
}

// The names in a directory, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// What an installation leaves in its directory, and nothing else: no
// temporary file of a failed write.
void ExpectOnlyInstalledFiles(const std::string& dir) {
    std::vector<std::string> names = NamesIn(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"French.dic", "Uninstall.exe", "install.log"})) << dir;
}

bool MakeRepackedSetup(const std::string& package, const std::string& copy) {
    Process repack;
    if (!StartProcess("\"" + WindowsPathOf(REPACK_EXE) + "\" \"" + WindowsPathOf(SETUP_EXE) + "\" \"" +
                          WindowsPathOf(package) + "\" \"" + WindowsPathOf(copy) + "\"",
                      &repack))
        return false;
    DWORD repacked = 99;
    bool ended = WaitForExit(repack, 60000, &repacked);
    EndProcess(&repack);
    return ended && repacked == 0;
}

// One run of setup.exe, driven page by page. The helpers assert, so callers
// wrap them in ASSERT_NO_FATAL_FAILURE.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ForgetInstallationIn(TEST_ROOT));
        ASSERT_TRUE(CreateDirectoryA(TEST_ROOT, nullptr));
    }
    void TearDown() override {
        EndProcess(&process);
        RemoveTree(TEST_ROOT);
    }

    void Start(const std::string& exe = SETUP_EXE) {
        ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(exe) + "\"", &process));
        main = WaitForTopWindow(process.id, "Install", "Install");
        ASSERT_NE(main, nullptr) << "no main window";
    }

    // The page that holds the control id; wizard pages are children of the
    // main window.
    HWND Page(int id) { return WaitForChildWith(main, "Install", id); }

    // Presses a button that closes its window and waits until it has. A page
    // is found as soon as it exists, and the driver refuses to press until it
    // is shown; the press is posted, so the page handles it only once its
    // loop runs, after every text of the page has been set.
    void Press(HWND window, int id) {
        ASSERT_TRUE(WaitUntil([&] { return ClickButton(window, id); })) << "button " << id << " cannot be pressed";
        ASSERT_TRUE(WaitForGone(window)) << "button " << id << " left its page open";
    }

    // Welcome, then Agree on the Licence page.
    void PastLicencePage() {
        HWND welcome = Page(ID_PROMPT1_TEXT1);
        ASSERT_NE(welcome, nullptr) << "no Welcome page";
        ASSERT_NO_FATAL_FAILURE(Press(welcome, IDOK));
        HWND licence = Page(ID_LICENCE_AGREE);
        ASSERT_NE(licence, nullptr) << "no Licence page";
        ASSERT_NO_FATAL_FAILURE(Press(licence, ID_LICENCE_AGREE));
    }

    void ToDirectoryPage() {
        ASSERT_NO_FATAL_FAILURE(PastLicencePage());
        page = Page(ID_DIRECTORY_PATH);
        ASSERT_NE(page, nullptr) << "no Directory page";
    }

    // An earlier installation is recorded: the Directory page is left out.
    void ToReadyPageInstalledBefore() {
        ASSERT_NO_FATAL_FAILURE(PastLicencePage());
        ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
    }

    void ToReadyPageFromDirectory(const std::string& installDir) {
        ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, installDir));
        ASSERT_NO_FATAL_FAILURE(Press(page, IDOK));
        ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
    }

    void ExpectReadyPage() {
        page = Page(ID_PROMPT2_TEXT1);
        ASSERT_NE(page, nullptr) << "no Ready page";
        EXPECT_EQ(ReadControlText(page, ID_PROMPT2_TEXT1), "You are now ready to install Dizedudeviro.");
    }

    // From the Ready page (or the error page): the install steps run, and
    // they end on the error page or on the Finish page.
    void ExpectErrorPageAfter(HWND window, int id, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(Press(window, id));
        errorPage = WaitForTopWindow(process.id, "Install", ERROR_CAPTION, INSTALL_WAIT_MS);
        ASSERT_NE(errorPage, nullptr) << "no error page";
        EXPECT_EQ(ReadControlText(errorPage, ID_ERROR_TEXT), text);
    }

    void ExpectFinishAfter(HWND window, int id) {
        ASSERT_NO_FATAL_FAILURE(Press(window, id));
        HWND finish = WaitForChildWith(main, "Install", ID_PROMPT3_TEXT2, INSTALL_WAIT_MS);
        ASSERT_NE(finish, nullptr) << "no Finish page; error page: "
                                   << ReadControlText(FindTopWindow(process.id, "Install", ERROR_CAPTION),
                                                      ID_ERROR_TEXT);
        EXPECT_EQ(ReadControlText(finish, ID_PROMPT3_TEXT2), "The installation of Dizedudeviro is now complete");
        ASSERT_NO_FATAL_FAILURE(Press(finish, IDOK));
        ExpectExitCode0();
    }

    void ExpectExitCode0() {
        DWORD code = 99;
        ASSERT_TRUE(WaitForExit(process, WAIT_MS, &code)) << "setup.exe did not end";
        EXPECT_EQ(code, 0u);
    }

    void CancelWithYes(HWND window) {
        ASSERT_TRUE(WaitUntil([&] { return ClickButton(window, IDCANCEL); }));
        HWND box = WaitForMessageBox(process.id);
        ASSERT_NE(box, nullptr) << "Cancel asked nothing";
        EXPECT_EQ(MessageBoxText(box), CANCEL_QUESTION);
        ASSERT_TRUE(AnswerMessageBox(box, IDYES));
        ExpectExitCode0();
    }

    Process process;
    HWND main = nullptr;
    HWND page = nullptr;       // the wizard page last waited for
    HWND errorPage = nullptr;  // the error page last waited for
};

using Faults = Wizard;

// A directory below an existing file: CreateDirectoryA fails with code 3.
// Back leads to Ready with the path kept; Retry runs the group again and
// fails again while the file is there, then completes once it is gone.
TEST_F(Faults, DirectoryBelowAFileFailsUntilTheFileIsGone) {
    const std::string blocker = Root("blocker");
    HANDLE file = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const std::string dir = blocker + "\\Dizedudeviro";
    const std::string shown = SystemMessage(ERROR_PATH_NOT_FOUND) + "(Create Directory) (3) (" + dir + ")";
    ASSERT_GT(SystemMessage(ERROR_PATH_NOT_FOUND).size(), 2u);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));

    ASSERT_NO_FATAL_FAILURE(Press(errorPage, ID_ERROR_BACK));
    ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
    ExpectNothingInstalled(dir);
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(errorPage, IDOK, shown));

    ASSERT_TRUE(DeleteFileA(blocker.c_str()));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(errorPage, IDOK));
    ExpectInstalledIn(dir);
}

// A name with "<": code 123. Back, Back again leads through Ready to the
// Directory page, which offers the default again; a good path then installs.
TEST_F(Faults, InvalidDirectoryNameIsShownAndAnotherPathInstalls) {
    const std::string bad = Root("bad<name");
    const std::string shown = SystemMessage(ERROR_INVALID_NAME) + "(Create Directory) (123) (" + bad + ")";
    ASSERT_GT(SystemMessage(ERROR_INVALID_NAME).size(), 2u);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    const std::string defaultDir = ReadControlText(page, ID_DIRECTORY_PATH);
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(bad));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(errorPage, IDOK, shown));  // Retry: the same refusal

    ASSERT_NO_FATAL_FAILURE(Press(errorPage, ID_ERROR_BACK));
    ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
    ASSERT_NO_FATAL_FAILURE(Press(page, ID_PROMPT2_BACK));
    page = Page(ID_DIRECTORY_PATH);
    ASSERT_NE(page, nullptr) << "Back on Ready did not lead to the Directory page";
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), defaultDir);
    ExpectNothingInstalled(bad);

    const std::string good = Root("Dizedudeviro");
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(good));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(page, IDOK));
    ExpectInstalledIn(good);
}

// Paths beyond 244 characters are refused before anything is written; 244
// itself installs (the longest joined name, "\Uninstall.exe", then ends at
// 258 characters).
TEST_F(Faults, TooLongInstallPathIsRefusedBeforeAnythingIsWritten) {
    const std::string longest = PathOfLength(244);
    ASSERT_EQ(longest.size(), 244u);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    for (size_t length : {245u, 259u}) {
        SCOPED_TRACE("path of " + std::to_string(length) + " characters");
        const std::string dir = PathOfLength(length);
        ASSERT_EQ(dir.size(), length);
        ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(dir));
        ASSERT_NO_FATAL_FAILURE(Press(page, IDOK));
        errorPage = WaitForTopWindow(process.id, "Install", ERROR_CAPTION, INSTALL_WAIT_MS);
        ASSERT_NE(errorPage, nullptr) << "no error page";
        const std::string text = ReadControlText(errorPage, ID_ERROR_TEXT);
        EXPECT_NE(text.find("too long"), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(length) + " characters"), std::string::npos) << text;
        // Not even the first directory of the path.
        EXPECT_TRUE(IsEmptyDirectory(TEST_ROOT)) << "a directory was made";
        ExpectNothingInstalled(dir);

        ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(errorPage, IDOK, text));  // Retry: refused again
        ASSERT_NO_FATAL_FAILURE(Press(errorPage, ID_ERROR_BACK));
        ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
        ASSERT_NO_FATAL_FAILURE(Press(page, ID_PROMPT2_BACK));
        page = Page(ID_DIRECTORY_PATH);
        ASSERT_NE(page, nullptr) << "Back on Ready did not lead to the Directory page";
    }
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(longest));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(page, IDOK));
    ExpectInstalledIn(longest);
}

// A copy of setup.exe whose French.dic has damaged deflate data: inflation
// stops with Z_DATA_ERROR. Retry meets the same damage; Back leads to Ready;
// the directory made before the damage stays, nothing after it is done.
TEST_F(Faults, DamagedPackageDataStopsTheInstall) {
    const std::string damagedSetup = std::string(WORK_DIR) + "/setup-damaged.exe";
    Process repack;
    ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(REPACK_EXE) + "\" \"" + WindowsPathOf(SETUP_EXE) + "\" \"" +
                                 WindowsPathOf(DAMAGED_PACKAGE) + "\" \"" + WindowsPathOf(damagedSetup) + "\"",
                             &repack));
    DWORD repacked = 99;
    ASSERT_TRUE(WaitForExit(repack, 60000, &repacked));
    EndProcess(&repack);
    ASSERT_EQ(repacked, 0u) << "repack failed";

    const std::string dir = Root("Dizedudeviro");
    const std::string shown = "Decompression failed code -3";
    ASSERT_NO_FATAL_FAILURE(Start(damagedSetup));
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));

    // The directory stays with install.log, which names what the run was to
    // write; the dictionary written up to the damage went with its
    // temporary file.
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"install.log"});
    ExpectNothingInstalled(dir);

    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(errorPage, IDOK, shown));
    ASSERT_NO_FATAL_FAILURE(Press(errorPage, ID_ERROR_BACK));
    ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));
    ASSERT_NO_FATAL_FAILURE(CancelWithYes(errorPage));
    ExpectNothingInstalled(dir);
    EXPECT_FALSE(FileExists(dir)) << "the abandoned run left its directory";
}

// A second install while another program holds French.dic open without
// sharing: the new dictionary is written beside it, and the move over it
// fails, naming the move and the file; the earlier dictionary is as it was
// and no temporary file is left. Once the file is closed, Retry replaces it.
TEST_F(Faults, DictionaryHeldOpenIsKeptAndReplacedOnRetryWhenFree) {
    const std::string dir = Root("Dizedudeviro");
    const std::string dictionary = dir + "\\French.dic";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(page, IDOK));
    EndProcess(&process);

    const std::string earlier = "the earlier dictionary\r\n";
    HANDLE file = CreateFileA(dictionary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, earlier.data(), (DWORD)earlier.size(), &written, nullptr));
    const std::string shown =
        SystemMessage(ERROR_ACCESS_DENIED) + "(MoveFileEx) (5) (" + dictionary + ")";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageInstalledBefore());
    ExpectErrorPageAfter(page, IDOK, shown);
    ExpectOnlyInstalledFiles(dir);
    CloseHandle(file);
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(dictionary, &kept));
    EXPECT_EQ(kept, earlier);

    ASSERT_NE(errorPage, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(errorPage, IDOK));
    ExpectInstalledIn(dir);
    ExpectOnlyInstalledFiles(dir);
}

// Cancel on every page that has it, and on the error page: No leaves the
// page as it was; Yes ends the process with exit code 0 and installs nothing.
TEST_F(Faults, CancelAsksEverywhereNoKeepsThePageYesEnds) {
    enum Stop { WELCOME, LICENCE, DIRECTORY, READY, ERROR_PAGE };
    struct Row {
        Stop stop;
        const char* what;
        int textId;  // a control whose text must survive the No
    };
    const Row rows[] = {
        {WELCOME, "Welcome", ID_PROMPT1_TEXT1},
        {LICENCE, "Licence", ID_LICENCE_HEADING},
        {DIRECTORY, "Directory", ID_DIRECTORY_PATH},
        {READY, "Ready", ID_PROMPT2_TEXT1},
        {ERROR_PAGE, "error page", ID_ERROR_TEXT},
    };
    const std::string bad = Root("bad<name");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(Start());
        HWND window = nullptr;
        if (row.stop == WELCOME) {
            window = Page(ID_PROMPT1_TEXT1);
        } else if (row.stop == LICENCE) {
            HWND welcome = Page(ID_PROMPT1_TEXT1);
            ASSERT_NE(welcome, nullptr);
            ASSERT_NO_FATAL_FAILURE(Press(welcome, IDOK));
            window = Page(ID_LICENCE_AGREE);
        } else {
            ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
            if (row.stop != DIRECTORY) {
                ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(bad));
            }
            if (row.stop == ERROR_PAGE) {
                ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(
                    page, IDOK, SystemMessage(ERROR_INVALID_NAME) + "(Create Directory) (123) (" + bad + ")"));
                page = errorPage;
            }
            window = page;
        }
        ASSERT_NE(window, nullptr);
        const std::string before = ReadControlText(window, row.textId);
        EXPECT_FALSE(before.empty());

        ASSERT_TRUE(WaitUntil([&] { return ClickButton(window, IDCANCEL); }));
        HWND box = WaitForMessageBox(process.id);
        ASSERT_NE(box, nullptr) << "Cancel asked nothing";
        EXPECT_EQ(MessageBoxText(box), CANCEL_QUESTION);
        ASSERT_TRUE(AnswerMessageBox(box, IDNO));
        EXPECT_TRUE(IsWindow(window)) << "No closed the page";
        EXPECT_EQ(ReadControlText(window, row.textId), before);
        EXPECT_TRUE(IsEnabled(window));
        DWORD code = 0;
        EXPECT_FALSE(WaitForExit(process, 200, &code)) << "No ended the program";

        ASSERT_NO_FATAL_FAILURE(CancelWithYes(window));
        EndProcess(&process);
        ExpectNothingInstalled(Root("Dizedudeviro"));
        ExpectNothingInstalled(bad);
    }
}

// The full disk: T: is a 256 KiB tmpfs (disk_full.sh mounts it and names it
// in FAULTS_FULL_DRIVE). Writing French.dic fails with code 112 once the
// space is used up; Retry and Back behave as for any failure; when the
// runner has remounted the tmpfs larger, Retry installs everything.
class DiskFull : public Wizard {
protected:
    void SetUp() override {
        Wizard::SetUp();
        drive = getenv("FAULTS_FULL_DRIVE");
        handshake = getenv("FAULTS_HANDSHAKE");
        if (!drive || !handshake) GTEST_SKIP() << "needs the small tmpfs that disk_full.sh maps as a drive";
        dir = std::string(drive) + "\\Dizedudeviro";
        ASSERT_TRUE(RemoveTree(dir));
        ASSERT_NO_FATAL_FAILURE(AskRunner("small"));
    }

    // Asks disk_full.sh to remount the drive: "small" (256 KiB) or "room"
    // (64 MiB). The request is taken away before the answer, so that the
    // runner never answers it twice and a later request works again.
    void AskRunner(const std::string& what) {
        const std::string request = std::string(handshake) + "\\make-" + what;
        const std::string made = std::string(handshake) + "\\" + what + "-made";
        const std::string failed = std::string(handshake) + "\\" + what + "-failed";
        HANDLE file = CreateFileA(request.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        WaitUntil([&] { return FileExists(made) || FileExists(failed); }, 20000);
        bool done = FileExists(made);
        DeleteFileA(request.c_str());
        DeleteFileA(made.c_str());
        DeleteFileA(failed.c_str());
        ASSERT_TRUE(done) << "the runner did not remount the drive " << what;
    }

    const char* drive = nullptr;
    const char* handshake = nullptr;
    std::string dir;
};

// Every value of a key, type and data, as one text per value; empty when the
// key is not there.
std::vector<std::string> ValuesOf(const char* subKey) {
    std::vector<std::string> values;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; i++) {
        char name[256];
        BYTE data[2048];
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        values.push_back(std::string(name) + " " + std::to_string(type) + " " +
                         std::string((const char*)data, dataSize));
    }
    RegCloseKey(key);
    std::sort(values.begin(), values.end());
    return values;
}

// What a run leaves on the machine: every file below the folder with its
// bytes, and the values of the uninstall entry, the install location's key
// and the maker's key.
struct Snapshot {
    std::vector<std::string> files;
    std::vector<std::string> entry, location, maker;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const std::string& folder) {
    Snapshot snapshot;
    std::vector<std::string> pending = {folder};
    while (!pending.empty()) {
        std::string dir = pending.back();
        pending.pop_back();
        for (const std::string& name : NamesIn(dir)) {
            std::string path = dir + "\\" + name;
            std::string bytes;
            if (ReadWholeFile(path, &bytes)) {
                snapshot.files.push_back(path + " " + bytes);
            } else {
                snapshot.files.push_back(path + "\\");
                pending.push_back(path);
            }
        }
    }
    std::sort(snapshot.files.begin(), snapshot.files.end());
    snapshot.entry = ValuesOf(UNINSTALL_SUBKEY);
    snapshot.location = ValuesOf(LOCATION_SUBKEY);
    snapshot.maker = ValuesOf(MAKER_SUBKEY);
    return snapshot;
}

// Nothing of an installation or of a run: no folder, no key.
void ExpectNothingLeft(const std::string& folder) {
    EXPECT_FALSE(FileExists(folder)) << folder;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, MAKER_SUBKEY));
}

// A first install into two folders that it makes, on the full disk, given
// up on in each way the program offers after the failure: Cancel on the
// error page, the error page closed, Cancel on the Ready page after Back.
// Each leaves no folder, file, value or key of the run.
TEST_F(DiskFull, AbandonedFirstInstallLeavesNothing) {
    enum Way { CANCEL, CLOSE, BACK_THEN_CANCEL };
    const struct {
        Way way;
        const char* what;
    } rows[] = {{CANCEL, "Cancel on the error page"}, {CLOSE, "error page closed"},
                {BACK_THEN_CANCEL, "Back, then Cancel on Ready"}};
    const std::string maker = std::string(drive) + "\\Tamberlyn";
    const std::string nested = maker + "\\Dizedudeviro";
    const std::string shown = SystemMessage(ERROR_DISK_FULL) + "(WriteFile) (112)";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER_SUBKEY));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
        ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(nested));
        ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));
        EXPECT_EQ(NamesIn(nested), std::vector<std::string>{"install.log"});
        HWND asking = errorPage;
        if (row.way == CLOSE) {
            ASSERT_TRUE(PostMessageA(errorPage, WM_CLOSE, 0, 0));
        } else {
            if (row.way == BACK_THEN_CANCEL) {
                ASSERT_NO_FATAL_FAILURE(Press(errorPage, ID_ERROR_BACK));
                ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
                asking = page;
            }
            ASSERT_TRUE(WaitUntil([&] { return ClickButton(asking, IDCANCEL); }));
        }
        HWND box = WaitForMessageBox(process.id);
        ASSERT_NE(box, nullptr) << "nothing asked";
        EXPECT_EQ(MessageBoxText(box), CANCEL_QUESTION);
        ASSERT_TRUE(AnswerMessageBox(box, IDYES));
        ASSERT_NO_FATAL_FAILURE(ExpectExitCode0());
        EndProcess(&process);
        ExpectNothingLeft(maker);
    }
}

// An earlier installation (a small dictionary that fits), then a reinstall
// whose dictionary does not fit, abandoned with Cancel: the earlier
// installation is as it was, file for file and value for value, install.log
// included, and an uninstall still removes everything.
TEST_F(DiskFull, AbandonedReinstallLeavesTheEarlierInstallationAsItWas) {
    const std::string maker = std::string(drive) + "\\Tamberlyn";
    const std::string nested = maker + "\\Dizedudeviro";
    ASSERT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, MAKER_SUBKEY));
    const std::string smallSetup = std::string(WORK_DIR) + "/setup-small.exe";
    ASSERT_TRUE(MakeRepackedSetup(SMALL_PACKAGE, smallSetup));
    ASSERT_NO_FATAL_FAILURE(Start(smallSetup));
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(nested));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(page, IDOK));
    EndProcess(&process);
    const Snapshot earlier = Take(maker);
    ASSERT_EQ(earlier.files.size(), 4u);  // the folder and its three files

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageInstalledBefore());
    ASSERT_NO_FATAL_FAILURE(
        ExpectErrorPageAfter(page, IDOK, SystemMessage(ERROR_DISK_FULL) + "(WriteFile) (112)"));
    ASSERT_NO_FATAL_FAILURE(CancelWithYes(errorPage));
    EndProcess(&process);
    const Snapshot after = Take(maker);
    EXPECT_TRUE(after == earlier);
    EXPECT_EQ(after.files.size(), earlier.files.size());
    EXPECT_EQ(after.entry, earlier.entry);

    // The small package carries a stand-in for the uninstaller: the real one
    // takes its place to remove the installation.
    std::string uninstaller;
    ASSERT_TRUE(ReadWholeFile(WindowsPathOf(UNINSTALLER_FILE), &uninstaller));
    ASSERT_TRUE(WriteWholeFile(nested + "\\Uninstall.exe", uninstaller));
    std::string command;
    ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "UninstallString", &command));
    UninstallRun run = RunUninstaller(command, IDYES);
    EXPECT_EQ(run.exitCode, 0u) << run.message;
    ExpectNothingLeft(maker);
}

TEST_F(DiskFull, WriteFailsWith112AndRetryInstallsOnceThereIsRoom) {
    const std::string shown = SystemMessage(ERROR_DISK_FULL) + "(WriteFile) (112)";
    ASSERT_GT(SystemMessage(ERROR_DISK_FULL).size(), 2u);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));
    ExpectNothingInstalled(dir);
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(errorPage, IDOK, shown));  // still full
    ASSERT_NO_FATAL_FAILURE(Press(errorPage, ID_ERROR_BACK));
    ASSERT_NO_FATAL_FAILURE(ExpectReadyPage());
    ASSERT_NO_FATAL_FAILURE(ExpectErrorPageAfter(page, IDOK, shown));

    ASSERT_NO_FATAL_FAILURE(AskRunner("room"));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(errorPage, IDOK));
    ExpectInstalledIn(dir);
}

// A working installation with a small dictionary fits on the drive; a
// second install whose French.dic does not fit fails with 112 and leaves
// the earlier dictionary byte for byte, with its time, and no temporary
// file. After room is made, Retry installs the new one.
TEST_F(DiskFull, SecondInstallThatDoesNotFitKeepsTheEarlierDictionary) {
    const std::string smallSetup = std::string(WORK_DIR) + "/setup-small.exe";
    ASSERT_TRUE(MakeRepackedSetup(SMALL_PACKAGE, smallSetup));
    ASSERT_NO_FATAL_FAILURE(Start(smallSetup));
    ASSERT_NO_FATAL_FAILURE(ToDirectoryPage());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageFromDirectory(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(page, IDOK));
    EndProcess(&process);
    const std::string dictionary = dir + "\\French.dic";
    std::string earlier;
    FILETIME earlierTime;
    ASSERT_TRUE(ReadWholeFile(dictionary, &earlier));
    ASSERT_TRUE(LastWriteTime(dictionary, &earlierTime));
    ASSERT_GT(earlier.size(), 0u);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ToReadyPageInstalledBefore());
    ASSERT_NO_FATAL_FAILURE(
        ExpectErrorPageAfter(page, IDOK, SystemMessage(ERROR_DISK_FULL) + "(WriteFile) (112)"));
    std::string kept;
    FILETIME keptTime;
    ASSERT_TRUE(ReadWholeFile(dictionary, &kept));
    ASSERT_TRUE(LastWriteTime(dictionary, &keptTime));
    EXPECT_TRUE(kept == earlier) << kept.size() << " bytes, earlier " << earlier.size();
    EXPECT_EQ(CompareFileTime(&keptTime, &earlierTime), 0);
    ExpectOnlyInstalledFiles(dir);

    ASSERT_NO_FATAL_FAILURE(AskRunner("room"));
    ASSERT_NO_FATAL_FAILURE(ExpectFinishAfter(errorPage, IDOK));
    ExpectInstalledIn(dir);
    ExpectOnlyInstalledFiles(dir);
}

}  // namespace
