// setup_e2e_test.cpp -- setup.exe used as a person would: every page read and
// pressed through the driver, then the files and the registry checked. Each
// scenario starts from a machine without the dictionary (no install
// location, no uninstall entry, no install directory).
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "shell/ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"
#include "tests/common/installation.h"
#include "tests/common/hidden_directory.h"
#include "tests/common/system_message.h"

using namespace e2e;

namespace {

const char WELCOME_1[] = "This program will install Brannock's French dictionary on your computer";
const char WELCOME_2[] =
    "It is a good idea to ensure that no other programs are running whilst installation is taking place";
const char LICENCE_HEADING[] = "Please read the licence agreement below. Scroll through all of it.";
const char LICENCE_FOOTER[] = "If you have read the agreement and accept it, click on Agree to continue.";
const char DIRECTORY_TEXT[] =
    "Dizedudeviro will be installed in the directory below. You can click on the browse button to pick a "
    "different directory.";
const char READY_1[] = "You are now ready to install Dizedudeviro.";
const char READY_2[] = "Click on Continue to commence installation.";
const char FINISH_2[] = "The installation of Dizedudeviro is now complete";
const char FINISH_3[] = "Click on OK to finish this program";

// The executables under test: this build's, unless the environment names
// those of another tree (a signed or a compressed build of the same source),
// whose first run is then checked the same way.
std::string BuiltFile(const char* variable, const char* thisBuild) {
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value) : std::string(thisBuild);
}

const std::string setupExe = BuiltFile("E2E_SETUP_EXE", SETUP_EXE);
const std::string uninstallExe = BuiltFile("E2E_UNINSTALL_EXE", UNINSTALL_EXE);

struct RunningSetup {
    Process process;
    HWND main = nullptr;
};

void RemoveInstallation() {
    ASSERT_TRUE(ForgetInstallation());
    ASSERT_TRUE(RemoveTree("C:\\Program Files\\Tamberlyn"));
    ASSERT_TRUE(RemoveTree(WORK_DIR));
}

bool NothingInstalled() {
    return NoInstallationRecorded() && !FileExists(DEFAULT_DIR);
}

void MakeDirectory(const std::string& path) {
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << path;
}

void MakeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
}

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveInstallation(); }
    void TearDown() override { EndProcess(&setup.process); }

    void Start() {
        ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(setupExe) + "\"", &setup.process));
        setup.main = WaitForTopWindow(setup.process.id, "Install", "Install");
        ASSERT_NE(setup.main, nullptr) << "no main window";
    }

    HWND Page(int kind) {
        HWND page = WaitForChildWith(setup.main, "Install", kind);
        EXPECT_NE(page, nullptr) << "page with control " << kind << " not shown";
        return page;
    }

    // Presses a button that ends its page and waits until the page is gone,
    // so that the next wait cannot find the old one.
    void Leave(HWND page, int button) {
        ASSERT_TRUE(ClickButton(page, button)) << "button " << button;
        ASSERT_TRUE(WaitForGone(page)) << "page stayed after button " << button;
    }

    HWND ErrorPage() {
        HWND page = WaitForTopWindow(setup.process.id, "Install", ERROR_CAPTION);
        EXPECT_NE(page, nullptr) << "no error page";
        return page;
    }

    HWND ToDirectoryPage() {
        HWND page = Page(WELCOME);
        if (!page) return nullptr;
        Leave(page, IDOK);
        page = Page(LICENCE);
        if (!page) return nullptr;
        Leave(page, ID_LICENCE_AGREE);
        return Page(DIRECTORY);
    }

    // From the Welcome page to the Directory page, the path typed in, then
    // through Continue on the Ready page.
    void InstallInto(const std::string& path) {
        HWND page = ToDirectoryPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, path));
        Leave(page, IDOK);
        page = Page(READY);
        ASSERT_NE(page, nullptr);
        Leave(page, IDOK);
    }

    void Finish() {
        HWND page = Page(FINISH);
        ASSERT_NE(page, nullptr);
        Leave(page, IDOK);
        ExpectExit(0);
    }

    void ExpectExit(DWORD expected) {
        DWORD code = 12345;
        ASSERT_TRUE(WaitForExit(setup.process, WAIT_MS, &code)) << "setup did not end";
        EXPECT_EQ(code, expected);
    }

    // Cancel on the window, then No (the window stays as it was), or Yes (the
    // program ends with exit code 0).
    void CancelAndAnswer(HWND window, int answer) {
        ASSERT_TRUE(ClickButton(window, IDCANCEL));
        HWND box = WaitForMessageBox(setup.process.id);
        ASSERT_NE(box, nullptr) << "no confirmation";
        EXPECT_EQ(ReadText(box), "Install");
        EXPECT_EQ(MessageBoxText(box), "Do you want to stop installation?");
        ASSERT_TRUE(AnswerMessageBox(box, answer));
        if (answer == IDYES) {
            ExpectExit(0);
        } else {
            EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window));
            EXPECT_TRUE(IsEnabled(window));
        }
    }

    void ExpectInstalledIn(const std::string& dir) {
        ExpectInstalled({dir, WindowsPathOf(DICTIONARY_FILE), WindowsPathOf(uninstallExe), HELP_LINK, URL_INFO_ABOUT,
                         PRODUCT_VERSION});
    }

    RunningSetup setup;
};

TEST_F(SetupTest, FirstRunWithDefaults) {
    Start();
    HWND page = Page(WELCOME);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT1_TEXT1), WELCOME_1);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT1_TEXT2), WELCOME_2);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT1_TEXT3), "");
    Leave(page, IDOK);

    page = Page(LICENCE);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_LICENCE_HEADING), LICENCE_HEADING);
    EXPECT_EQ(ReadControlText(page, ID_LICENCE_FOOTER), LICENCE_FOOTER);
    std::string licence;
    ASSERT_TRUE(ReadWholeFile(WindowsPathOf(LICENCE_FILE), &licence));
    ASSERT_FALSE(licence.empty());
    EXPECT_TRUE(ReadControlText(page, ID_LICENCE_TEXT) == licence) << "the licence text differs from licence.txt";
    Leave(page, ID_LICENCE_AGREE);

    page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_TEXT), DIRECTORY_TEXT);
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
    Leave(page, IDOK);

    page = Page(READY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT2_TEXT1), READY_1);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT2_TEXT2), READY_2);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT2_TEXT3), "");
    Leave(page, IDOK);

    page = Page(FINISH);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT3_TEXT1), "");
    EXPECT_EQ(ReadControlText(page, ID_PROMPT3_TEXT2), FINISH_2);
    EXPECT_EQ(ReadControlText(page, ID_PROMPT3_TEXT3), FINISH_3);
    Leave(page, IDOK);
    ExpectExit(0);

    ExpectInstalledIn(DEFAULT_DIR);
}

TEST_F(SetupTest, SecondRunGoesFromLicenceToReadyAndBack) {
    Start();
    ASSERT_NO_FATAL_FAILURE(InstallInto(DEFAULT_DIR));
    ASSERT_NO_FATAL_FAILURE(Finish());
    EndProcess(&setup.process);

    Start();
    Leave(Page(WELCOME), IDOK);
    Leave(Page(LICENCE), ID_LICENCE_AGREE);
    HWND page = Page(READY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(FindChildWith(setup.main, "Install", DIRECTORY), nullptr);
    Leave(page, ID_PROMPT2_BACK);
    page = Page(LICENCE);
    ASSERT_NE(page, nullptr);
    CancelAndAnswer(page, IDYES);
    ExpectInstalledIn(DEFAULT_DIR);
}

// Every way back through the default-directory step computes the default
// again, so a typed path does not survive it.
TEST_F(SetupTest, GoingBackLosesTheEditedPath) {
    Start();
    HWND page = ToDirectoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\Elsewhere"));
    Leave(page, ID_DIRECTORY_BACK);
    Leave(Page(LICENCE), ID_LICENCE_AGREE);
    page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);

    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\Elsewhere"));
    Leave(page, IDOK);
    Leave(Page(READY), ID_PROMPT2_BACK);
    page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
    CancelAndAnswer(page, IDYES);
    EXPECT_TRUE(NothingInstalled());
}

// Cancel, No, Cancel, Yes on each page that has Cancel.
TEST_F(SetupTest, CancelAsksAndYesEndsTheProgram) {
    struct {
        const char* what;
        int page;
        int textId;
    } cases[] = {
        {"welcome", WELCOME, ID_PROMPT1_TEXT1},
        {"licence", LICENCE, ID_LICENCE_HEADING},
        {"directory", DIRECTORY, ID_DIRECTORY_PATH},
        {"ready", READY, ID_PROMPT2_TEXT1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveInstallation();
        Start();
        HWND page = Page(WELCOME);
        if (c.page != WELCOME) Leave(page, IDOK);
        if (c.page == DIRECTORY || c.page == READY) Leave(Page(LICENCE), ID_LICENCE_AGREE);
        if (c.page == READY) Leave(Page(DIRECTORY), IDOK);
        page = Page(c.page);
        ASSERT_NE(page, nullptr);
        std::string text = ReadControlText(page, c.textId);
        CancelAndAnswer(page, IDNO);
        EXPECT_EQ(FindChildWith(setup.main, "Install", c.page), page);
        EXPECT_EQ(ReadControlText(page, c.textId), text);
        CancelAndAnswer(page, IDYES);
        EXPECT_TRUE(NothingInstalled());
        EndProcess(&setup.process);
    }
}

// The caption's close box of the main window asks as Cancel does, while a
// page waits: No leaves the page as it was (and asks nothing more), Yes ends
// the program with exit code 0.
TEST_F(SetupTest, ClosingTheMainWindowAsksToStop) {
    Start();
    HWND page = Page(WELCOME);
    ASSERT_NE(page, nullptr);
    Leave(page, IDOK);
    page = Page(LICENCE);
    ASSERT_NE(page, nullptr);
    Leave(page, ID_LICENCE_AGREE);
    page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    std::string path = ReadControlText(page, ID_DIRECTORY_PATH);

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        ASSERT_TRUE(PostMessageA(setup.main, WM_SYSCOMMAND, SC_CLOSE, 0));
        HWND box = WaitForMessageBox(setup.process.id);
        ASSERT_NE(box, nullptr) << "closing asked nothing";
        EXPECT_EQ(MessageBoxText(box), "Do you want to stop installation?");
        ASSERT_TRUE(AnswerMessageBox(box, answer));
        if (answer == IDYES) break;
        Sleep(300);
        EXPECT_EQ(FindTopWindow(setup.process.id, "#32770", nullptr), nullptr) << "a second question";
        EXPECT_EQ(FindChildWith(setup.main, "Install", DIRECTORY), page);
        EXPECT_TRUE(IsEnabled(page));
        EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), path);
    }
    ExpectExit(0);
    EXPECT_TRUE(NothingInstalled());
}

// A directory below an existing file cannot be made: code 3 with the path.
class FailingInstall : public SetupTest {
protected:
    const std::string blocker = "C:\\e2e\\blocker";
    const std::string path = blocker + "\\Dict";

    HWND ShowFailure() {
        MakeDirectory(WORK_DIR);
        MakeFile(blocker);
        Start();
        InstallInto(path);
        if (HasFatalFailure()) return nullptr;
        HWND error = ErrorPage();
        if (!error) return nullptr;
        EXPECT_EQ(ReadControlText(error, ID_ERROR_TEXT),
                  SystemMessage(ERROR_PATH_NOT_FOUND) + "(Create Directory) (3) (" + path + ")");
        EXPECT_TRUE(NoInstallationRecorded());
        // The journal names the run until one completes, and, the folder
        // not made, no folder.
        std::string journal;
        EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, SETUP_JOURNAL_VALUE, &journal));
        EXPECT_EQ(journal, "dir:" + path + "\r\n");
        return error;
    }
};

TEST_F(FailingInstall, CancelOnTheErrorPage) {
    HWND error = ShowFailure();
    ASSERT_NE(error, nullptr);
    std::string text = ReadControlText(error, ID_ERROR_TEXT);
    CancelAndAnswer(error, IDNO);
    EXPECT_EQ(ReadControlText(error, ID_ERROR_TEXT), text);
    CancelAndAnswer(error, IDYES);
    EXPECT_TRUE(NothingInstalled());
}

TEST_F(FailingInstall, RetryAfterTheFileIsRemoved) {
    HWND error = ShowFailure();
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(DeleteFileA(blocker.c_str()));
    Leave(error, IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn(path);
}

TEST_F(FailingInstall, BackToReadyThenContinueAfterTheFileIsRemoved) {
    HWND error = ShowFailure();
    ASSERT_NE(error, nullptr);
    Leave(error, ID_ERROR_BACK);
    HWND page = Page(READY);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(DeleteFileA(blocker.c_str()));
    Leave(page, IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn(path);
}

TEST_F(FailingInstall, BackToTheDirectoryPageToChooseAnotherPath) {
    HWND error = ShowFailure();
    ASSERT_NE(error, nullptr);
    Leave(error, ID_ERROR_BACK);
    Leave(Page(READY), ID_PROMPT2_BACK);
    HWND page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\Fixed"));
    Leave(page, IDOK);
    Leave(Page(READY), IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn("C:\\e2e\\Fixed");
}

TEST_F(SetupTest, PathOverTheLimitIsRefusedBeforeAnythingIsWritten) {
    std::string path = "C:\\e2e\\long";
    while (path.size() <= 244) path += "\\abcdefghij";
    ASSERT_LE(path.size(), 259u);
    Start();
    ASSERT_NO_FATAL_FAILURE(InstallInto(path));
    HWND error = ErrorPage();
    ASSERT_NE(error, nullptr);
    std::string text = ReadControlText(error, ID_ERROR_TEXT);
    EXPECT_NE(text.find("too long"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(path.size())), std::string::npos) << text;
    Leave(error, ID_ERROR_BACK);
    HWND page = Page(READY);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(NothingInstalled());
    EXPECT_FALSE(FileExists("C:\\e2e\\long"));
    CancelAndAnswer(page, IDYES);
}

// A path that is not a full one would be read against the directory the
// program runs in, or the root of its drive: the program runs in C:\e2e
// here, so each of them would land under C:\e2e or in C:\.
TEST_F(SetupTest, PathsThatAreNotFullAreRefusedBeforeAnythingIsWritten) {
    MakeDirectory(WORK_DIR);
    char testDirectory[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof testDirectory, testDirectory), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(WORK_DIR));
    Start();
    ASSERT_TRUE(SetCurrentDirectoryA(testDirectory));
    HWND page = ToDirectoryPage();
    for (const char* path : {"Dict", "\\Dict", "C:Dict"}) {
        SCOPED_TRACE(path);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, path));
        Leave(page, IDOK);
        Leave(Page(READY), IDOK);
        HWND error = ErrorPage();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(ReadControlText(error, ID_ERROR_TEXT),
                  std::string("The install path is not a full path. Go back and choose a full path such as "
                              "C:\\Dictionaries.\r\nThe path given was: ") + path);
        EXPECT_TRUE(NothingInstalled());
        EXPECT_FALSE(FileExists("C:\\e2e\\Dict"));
        EXPECT_FALSE(FileExists("C:\\Dict"));
        Leave(error, ID_ERROR_BACK);
        Leave(Page(READY), ID_PROMPT2_BACK);
        page = Page(DIRECTORY);
    }
    ASSERT_NE(page, nullptr);
    CancelAndAnswer(page, IDYES);
    EXPECT_TRUE(NothingInstalled());
}

// An install location in the registry that the install would refuse is no
// earlier installation: the Directory page comes, with the default, instead
// of an error page whose Back could never reach it.
TEST_F(SetupTest, UnusableRecordedLocationOffersTheDefault) {
    struct {
        const char* what;
        std::string location;
    } cases[] = {
        {"relative", "Dict"},
        {"empty", ""},
        {"too long", "C:\\" + std::string(250, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveInstallation();
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        LONG written = RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.location.c_str()),
                                      static_cast<DWORD>(c.location.size() + 1));
        RegCloseKey(key);
        ASSERT_EQ(written, ERROR_SUCCESS);
        Start();
        HWND page = ToDirectoryPage();
        ASSERT_NE(page, nullptr) << "no Directory page";
        EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
        CancelAndAnswer(page, IDYES);
        EndProcess(&setup.process);
    }
}

//--- the directory chooser

// The markup "\t<indent>\l<image list> <icon>\s<name>" (backslash tokens):
// indent and name are compared, the icon numbers only checked to be there.
struct Item {
    int indent;
    std::string name;
    bool operator==(const Item&) const = default;
};

std::vector<Item> ParseItems(const std::vector<std::string>& items) {
    std::vector<Item> parsed;
    for (const std::string& item : items) {
        Item p = {-1, "?" + item};
        int indent = 0, list = 0, icon = 0, used = 0;
        if (sscanf(item.c_str(), "\\t%d\\l%d %d\\s%n", &indent, &list, &icon, &used) == 3 && used > 0) {
            p = {indent, item.substr(used)};
        }
        parsed.push_back(p);
    }
    return parsed;
}

void PrintTo(const Item& item, std::ostream* os) {
    *os << "{" << item.indent << ", \"" << item.name << "\"}";
}

class ChooserTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        MakeDirectory(WORK_DIR);
        MakeDirectory("C:\\e2e\\tree");
        for (const char* name : {"gamma", "alpha", "_tmp", "Beta"}) {
            MakeDirectory(std::string("C:\\e2e\\tree\\") + name);
        }
        ASSERT_NE("", MakeHiddenDirectory("C:\\e2e\\tree", "hidden")) << "no hidden directory";
        MakeFile("C:\\e2e\\tree\\afile.txt");
        MakeDirectory("C:\\e2e\\tree\\gamma\\inner");
    }

    HWND Browse(HWND page) {
        EXPECT_TRUE(ClickButton(page, ID_DIRECTORY_BROWSE));
        HWND chooser = WaitForTopWindow(setup.process.id, "Install", "Choose Directory");
        EXPECT_NE(chooser, nullptr) << "no chooser";
        return chooser;
    }

    void DoubleClick(HWND chooser, int index, const std::string& path) {
        HWND list = GetDlgItem(chooser, 1002);
        ASSERT_TRUE(DoubleClickListItem(list, index));
        EXPECT_TRUE(WaitForControlText(chooser, 1000, path)) << ReadControlText(chooser, 1000);
    }
};

TEST_F(ChooserTest, ListsWalksAndHandsBackThePath) {
    Start();
    HWND page = ToDirectoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\tree"));
    HWND chooser = Browse(page);
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(IsEnabled(page));
    EXPECT_FALSE(ClickButton(page, IDOK));
    EXPECT_EQ(ReadControlText(chooser, 1000), "C:\\e2e\\tree");

    HWND list = GetDlgItem(chooser, 1002);
    std::vector<Item> expected = {{0, "C:\\\\"}, {8, "e2e"},    {16, "tree"}, {24, "_tmp"},
                                  {24, "alpha"}, {24, "Beta"}, {24, "gamma"}};
    EXPECT_EQ(ParseItems(ReadListItems(list)), expected);
    EXPECT_EQ(ListSelection(list), -1);
    HWND combo = GetDlgItem(chooser, 1003);
    std::vector<std::string> drives = ReadComboItems(combo);
    int selected = ComboSelection(combo);
    ASSERT_GE(selected, 0);
    ASSERT_LT(selected, static_cast<int>(drives.size()));
    EXPECT_NE(drives[selected].find("\\sC:\\\\"), std::string::npos) << drives[selected];

    // Down into gamma, down into inner, up to e2e, down to tree.
    DoubleClick(chooser, 6, "C:\\e2e\\tree\\gamma");
    expected = {{0, "C:\\\\"}, {8, "e2e"}, {16, "tree"}, {24, "gamma"}, {32, "inner"}};
    EXPECT_EQ(ParseItems(ReadListItems(list)), expected);
    EXPECT_EQ(ListSelection(list), 3);
    DoubleClick(chooser, 4, "C:\\e2e\\tree\\gamma\\inner");
    EXPECT_EQ(ListSelection(list), 4);
    DoubleClick(chooser, 1, "C:\\e2e");
    expected = {{0, "C:\\\\"}, {8, "e2e"}, {16, "tree"}};
    EXPECT_EQ(ParseItems(ReadListItems(list)), expected);
    EXPECT_EQ(ListSelection(list), 1);
    DoubleClick(chooser, 2, "C:\\e2e\\tree");
    EXPECT_EQ(ListSelection(list), 2);
    DoubleClick(chooser, 5, "C:\\e2e\\tree\\Beta");

    ASSERT_TRUE(ClickButton(chooser, IDOK));
    ASSERT_TRUE(WaitForGone(chooser));
    EXPECT_TRUE(IsEnabled(page));
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), "C:\\e2e\\tree\\Beta");

    // Cancel leaves the field as it was.
    chooser = Browse(page);
    ASSERT_NE(chooser, nullptr);
    DoubleClick(chooser, 0, "C:\\");
    ASSERT_TRUE(ClickButton(chooser, IDCANCEL));
    ASSERT_TRUE(WaitForGone(chooser));
    EXPECT_TRUE(IsEnabled(page));
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), "C:\\e2e\\tree\\Beta");

    // The chosen path is the one installed into.
    Leave(page, IDOK);
    Leave(Page(READY), IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn("C:\\e2e\\tree\\Beta");
}

}  // namespace
