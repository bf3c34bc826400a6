// setup_e2e_test.cpp -- setup.exe used as a person would: every page read and
// pressed through the driver, then the files and the registry checked. Each
// scenario starts from a machine without the dictionary (no install
// location, no uninstall entry, no install directory).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chooser/owner_lists.h"
#include "shell/ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"
#include "tests/e2e/uninstaller_run.h"
#include "tests/common/installation.h"
#include "tests/common/hidden_directory.h"
#include "tests/common/system_message.h"

using namespace e2e;

namespace {

const char WELCOME_1[] = "This program will install Brannock's French dictionary on your computer";
const char WELCOME_2[] =
    "It is a good idea to ensure that no other programs are running whilst installation is taking place";
const char LICENCE_HEADING[] = "Please read the &licence agreement below. Scroll through all of it.";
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
    // An unset variable gives length 0. A value too long for the buffer gives the size it would
    // need, which is not below `sizeof value`. Both cases fall back to this build's file, so a
    // cut-off path is never used.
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

// The `ASSERT_` macros return from this helper only, not from its caller. Called from `SetUp`, a
// failure here keeps the test body from running, because googletest skips the body after a fatal
// failure in `SetUp`.
void RemoveInstallation() {
    ASSERT_TRUE(ForgetInstallation());
    ASSERT_TRUE(RemoveTree("C:\\Program Files\\Tamberlyn"));
    ASSERT_TRUE(RemoveTree(WORK_DIR));
}

// Looks at the registry and at the default directory only. A test that types another path has to
// check that path itself.
bool NothingInstalled() {
    return NoInstallationRecorded() && !FileExists(DEFAULT_DIR);
}

void MakeDirectory(const std::string& path) {
    // `CreateDirectoryA` makes just the last component, so parents must be made first. The error
    // is read only when the call failed, and an existing directory is accepted so that fixtures
    // can overlap.
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << path;
}

void MakeFile(const std::string& path) {
    // Makes an empty file, or empties an existing one. It is opened with no sharing, so the handle
    // has to be closed before the program or a later `DeleteFileA` can touch the file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
}

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveInstallation(); }
    // Runs after a failed `ASSERT_` too, so a setup program left waiting on a page does not
    // outlive its test.
    void TearDown() override { EndProcess(&setup.process); }

    void Start() {
        // The quotes keep a path with spaces together as one argument of the command line.
        ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(setupExe) + "\"", &setup.process));
        // `Page` searches below this window, so nothing else in the fixture works until it is
        // found.
        setup.main = WaitForTopWindow(setup.process.id, "Install", "Install");
        ASSERT_NE(setup.main, nullptr) << "no main window";
    }

    HWND Page(int kind) {
        // A page is recognised by a control it contains, not by its caption: `kind` is the id of
        // that control.
        HWND page = WaitForChildWith(setup.main, "Install", kind);
        // A fatal assertion cannot be used in a function that returns a value, so this records the
        // failure and hands back null. Callers test the result before they use the page.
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
        // Unlike the other pages, the error page is a top-level window, so it is looked up by
        // process and caption instead of below the main window.
        HWND page = WaitForTopWindow(setup.process.id, "Install", ERROR_CAPTION);
        EXPECT_NE(page, nullptr) << "no error page";
        return page;
    }

    // Works only when no usable install location is recorded. With one, Agree on the Licence page
    // leads straight to Ready and the wait for the Directory page fails.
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
        // Returns as soon as the Ready page is gone, without waiting for the outcome. The caller
        // decides what must follow: `Finish` for a success, `ErrorPage` for a refusal.
        Leave(page, IDOK);
    }

    void Finish() {
        HWND page = Page(FINISH);
        ASSERT_NE(page, nullptr);
        Leave(page, IDOK);
        ExpectExit(0);
    }

    void ExpectExit(DWORD expected) {
        // Starts as a value that no test expects, so it cannot pass for a real exit code.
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
            // The process has ended after Yes, so `window` must not be used again by the caller.
            ExpectExit(0);
        } else {
            EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window));
            // The window must accept input again once the question is closed. A page left disabled
            // would still be visible but could not be used.
            EXPECT_TRUE(IsEnabled(window));
        }
    }

    void ExpectInstalledIn(const std::string& dir) {
        // The uninstaller is compared with `uninstallExe`, so a run against another tree's setup
        // needs that tree's uninstaller named in the environment as well.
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
    // The page has three text controls but only two texts here, so the third must be blank.
    EXPECT_EQ(ReadControlText(page, ID_PROMPT1_TEXT3), "");
    Leave(page, IDOK);

    page = Page(LICENCE);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_LICENCE_HEADING), LICENCE_HEADING);
    EXPECT_EQ(ReadControlText(page, ID_LICENCE_FOOTER), LICENCE_FOOTER);
    std::string licence;
    ASSERT_TRUE(ReadWholeFile(WindowsPathOf(LICENCE_FILE), &licence));
    // Without this, an empty licence file would match an empty control and the comparison below
    // would prove nothing.
    ASSERT_FALSE(licence.empty());
    // Compared inside `EXPECT_TRUE` so that a mismatch prints the short message rather than both
    // licence texts in full.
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
    // `Start` writes over `setup.process`, so the first run is closed before the second one
    // begins.
    EndProcess(&setup.process);

    Start();
    Leave(Page(WELCOME), IDOK);
    Leave(Page(LICENCE), ID_LICENCE_AGREE);
    HWND page = Page(READY);
    ASSERT_NE(page, nullptr);
    // The Ready page is already up at this point, so a Directory page shown on the way would not
    // be missed for being late.
    EXPECT_EQ(FindChildWith(setup.main, "Install", DIRECTORY), nullptr);
    // Back skips the Directory page just as the way forward did, and lands on the Licence page.
    Leave(page, ID_PROMPT2_BACK);
    page = Page(LICENCE);
    ASSERT_NE(page, nullptr);
    CancelAndAnswer(page, IDYES);
    // Stopping the second run must leave the first run's files and registry entries as they were.
    ExpectInstalledIn(DEFAULT_DIR);
}

// Every way back through the default-directory step computes the default
// again, so a typed path does not survive it.
TEST_F(SetupTest, GoingBackLosesTheEditedPath) {
    Start();
    HWND page = ToDirectoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\Elsewhere"));
    // First way back: from Directory to Licence and forward again.
    Leave(page, ID_DIRECTORY_BACK);
    Leave(Page(LICENCE), ID_LICENCE_AGREE);
    page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);

    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\Elsewhere"));
    Leave(page, IDOK);
    // Second way back: from Ready directly to Directory, after the typed path had been accepted
    // with Continue.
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
        // The control whose text is read before Cancel and compared after No, to show that the
        // page kept its content.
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
        // The conditions add up: the welcome case presses nothing, while the ready case leaves
        // Welcome, Licence and Directory in turn.
        if (c.page != WELCOME) Leave(page, IDOK);
        if (c.page == DIRECTORY || c.page == READY) Leave(Page(LICENCE), ID_LICENCE_AGREE);
        if (c.page == READY) Leave(Page(DIRECTORY), IDOK);
        page = Page(c.page);
        ASSERT_NE(page, nullptr);
        std::string text = ReadControlText(page, c.textId);
        CancelAndAnswer(page, IDNO);
        // The same window handle is expected, so a page that was destroyed and built again would
        // fail even if it looked alike.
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
        // Posted rather than sent: a sent message would not return until the question it opens had
        // been answered, and the answer is given further down in this same thread.
        ASSERT_TRUE(PostMessageA(setup.main, WM_SYSCOMMAND, SC_CLOSE, 0));
        HWND box = WaitForMessageBox(setup.process.id);
        ASSERT_NE(box, nullptr) << "closing asked nothing";
        EXPECT_EQ(MessageBoxText(box), "Do you want to stop installation?");
        ASSERT_TRUE(AnswerMessageBox(box, answer));
        // The checks below need a living page, so they apply to No only.
        if (answer == IDYES) break;
        // Gives a second question time to appear. Without the pause, the search below could pass
        // merely by being too early.
        Sleep(300);
        // `#32770` is the window class of standard dialogs, message boxes included. Any caption
        // counts here.
        EXPECT_EQ(FindTopWindow(setup.process.id, "#32770", nullptr), nullptr) << "a second question";
        EXPECT_EQ(FindChildWith(setup.main, "Install", DIRECTORY), page);
        EXPECT_TRUE(IsEnabled(page));
        EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), path);
    }
    ExpectExit(0);
    EXPECT_TRUE(NothingInstalled());
}

// On the Finish page everything is installed: Alt+F4 finishes as OK does,
// with no question.
TEST_F(SetupTest, AltF4OnTheFinishPageFinishes) {
    Start();
    ASSERT_NO_FATAL_FAILURE(InstallInto(DEFAULT_DIR));
    HWND page = Page(FINISH);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PressKey(page, VK_F4, VK_MENU));
    DWORD code = 12345;
    bool ended = WaitUntil([&] {
        return FindTopWindow(setup.process.id, "#32770", nullptr) != nullptr || WaitForExit(setup.process, 0, &code);
    });
    EXPECT_EQ(FindTopWindow(setup.process.id, "#32770", nullptr), nullptr) << "a question after the end";
    ASSERT_TRUE(ended && WaitForExit(setup.process, 0, &code)) << "setup did not end";
    EXPECT_EQ(code, 0u);
    ExpectInstalledIn(DEFAULT_DIR);
}

// A second setup started while one runs says so, and brings the running
// one's wizard to the front once its message is closed.
TEST_F(SetupTest, ASecondStartBringsTheRunningWizardForward) {
    Start();
    HWND page = Page(WELCOME);
    ASSERT_NE(page, nullptr);
    // Another window has the foreground, as when the user went on working.
    HWND other = CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE | WS_CAPTION, 400, 300, 200, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other; }));

    Process second;
    ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(setupExe) + "\"", &second));
    HWND box = WaitForMessageBox(second.id);
    EXPECT_NE(box, nullptr) << "no message";
    if (box) {
        EXPECT_TRUE(AnswerMessageBox(box, IDOK));
    }
    DWORD code = 99;
    EXPECT_TRUE(WaitForExit(second, WAIT_MS, &code));
    EXPECT_EQ(code, 2u);
    EndProcess(&second);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == setup.main; }, 3000))
        << "the foreground window is " << GetForegroundWindow() << ", not the wizard's " << setup.main;
    DestroyWindow(other);
    CancelAndAnswer(page, IDYES);
}

// A directory below an existing file cannot be made: code 3 with the path.
class FailingInstall : public SetupTest {
protected:
    const std::string blocker = "C:\\e2e\\blocker";
    // Built from `blocker`, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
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
        // not made, no folder; and what the run found missing, which an
        // abandon removes again.
        std::string journal;
        EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, SETUP_JOURNAL_VALUE, &journal));
        EXPECT_EQ(journal.rfind("dir:" + path + "\r\n", 0), 0u) << journal;
        EXPECT_EQ(journal.find("newdir:"), std::string::npos) << journal;
        EXPECT_NE(journal.find("\r\nnewfile:" + path + "\\install.log\r\n"), std::string::npos) << journal;
        EXPECT_NE(journal.find("\r\nnewvalue:" UNINSTALL_KEY "\\DisplayName\r\n"), std::string::npos) << journal;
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
    // OK on the error page tries the install again with the same path. Success leads straight to
    // the Finish page, with no Ready page between.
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
    // Nothing was typed again after the error: going back as far as Ready keeps the chosen path.
    ExpectInstalledIn(path);
}

TEST_F(FailingInstall, BackToTheDirectoryPageToChooseAnotherPath) {
    HWND error = ShowFailure();
    ASSERT_NE(error, nullptr);
    Leave(error, ID_ERROR_BACK);
    Leave(Page(READY), ID_PROMPT2_BACK);
    HWND page = Page(DIRECTORY);
    ASSERT_NE(page, nullptr);
    // One step further back than Ready, the path is computed afresh, so the failed one is gone and
    // a new one must be typed.
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\Fixed"));
    Leave(page, IDOK);
    Leave(Page(READY), IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn("C:\\e2e\\Fixed");
}

TEST_F(SetupTest, PathOverTheLimitIsRefusedBeforeAnythingIsWritten) {
    // The start has 11 characters and each round adds 11. At 242 the loop still runs once more,
    // which gives 253: over the limit of setup, yet within the 259 that a Windows path buffer
    // holds beside its terminator.
    std::string path = "C:\\e2e\\long";
    while (path.size() <= 244) path += "\\abcdefghij";
    ASSERT_LE(path.size(), 259u);
    Start();
    ASSERT_NO_FATAL_FAILURE(InstallInto(path));
    HWND error = ErrorPage();
    ASSERT_NE(error, nullptr);
    std::string text = ReadControlText(error, ID_ERROR_TEXT);
    EXPECT_NE(text.find("too long"), std::string::npos) << text;
    // The message must state the actual length, here 253.
    EXPECT_NE(text.find(std::to_string(path.size())), std::string::npos) << text;
    Leave(error, ID_ERROR_BACK);
    HWND page = Page(READY);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(NothingInstalled());
    // The topmost directory is checked because making the path level by level would have begun
    // with it.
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
    // A child process inherits the current directory at its start, so it is switched just around
    // `Start` and put back at once. `WORK_DIR` has to exist before this call.
    ASSERT_TRUE(SetCurrentDirectoryA(WORK_DIR));
    Start();
    ASSERT_TRUE(SetCurrentDirectoryA(testDirectory));
    HWND page = ToDirectoryPage();
    // Read from `C:\e2e`, these would mean `C:\e2e\Dict`, `C:\Dict` and again `C:\e2e\Dict`,
    // because `C:Dict` is relative to the current directory of drive C.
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
        // Each round ends on the Directory page where the next one begins. The check at the top of
        // the loop covers this wait, and the one after the loop covers the last round.
        page = Page(DIRECTORY);
    }
    ASSERT_NE(page, nullptr);
    CancelAndAnswer(page, IDYES);
    EXPECT_TRUE(NothingInstalled());
}

//--- typed paths

// Every folder and file below the folder, as paths relative to it, in the
// order the listing gives them, each folder before what it holds.
std::vector<std::string> TreeBelow(const std::string& folder) {
    std::vector<std::string> entries;
    ListTree(folder, "", TREE_FOLDERS_AND_FILES, &entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A path of exactly length characters below the work folder, in components
// of at most 40 characters.
std::string PathOfLength(size_t length) {
    std::string path = WORK_DIR;
    while (path.size() < length) {
        size_t room = length - path.size() - 1;
        path += "\\" + std::string(room < 40 ? room : 40, static_cast<char>('a' + path.size() % 26));
    }
    return path;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
        start = end + 2;
    }
    return lines;
}

const std::string NOT_FULL =
    "The install path is not a full path. Go back and choose a full path such as C:\\Dictionaries.\r\nThe path "
    "given was: ";

std::string TooLong(size_t count) {
    return "The install path is too long: it has " + std::to_string(count) +
           " characters, and at most 244 are allowed.\r\nGo back and choose a shorter path.";
}

struct TypedPathRow {
    const char* what;
    std::string typed;
    std::string installed;  // "" when refused
    std::string refusal;
};

class TypedPath : public SetupTest {
protected:
    // One row, from C:\e2e empty; a failed assertion ends only the row.
    void InstallTyped(const TypedPathRow& row) {
        EndProcess(&setup.process);
        RemoveInstallation();
        MakeDirectory(WORK_DIR);
        Start();
        HWND page = ToDirectoryPage();
        ASSERT_NE(page, nullptr);
        SendMessageA(GetDlgItem(page, ID_DIRECTORY_PATH), EM_SETSEL, 0, -1);
        ASSERT_TRUE(TypeText(page, ID_DIRECTORY_PATH, row.typed));
        const std::string held = row.typed.substr(0, 259);
        ASSERT_TRUE(WaitForControlText(page, ID_DIRECTORY_PATH, held, 3000))
            << "the field holds " << ReadControlText(page, ID_DIRECTORY_PATH).size() << " characters";
        Leave(page, IDOK);
        Leave(Page(READY), IDOK);
        if (!row.refusal.empty()) {
            HWND error = ErrorPage();
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(ReadControlText(error, ID_ERROR_TEXT), row.refusal);
            EXPECT_EQ(TreeBelow(WORK_DIR), std::vector<std::string>{});
            EXPECT_TRUE(NothingInstalled());
            CancelAndAnswer(error, IDYES);
            return;
        }
        HWND finish = WaitForChildWith(setup.main, "Install", FINISH);
        ASSERT_NE(finish, nullptr) << ReadControlText(FindTopWindow(setup.process.id, "Install", ERROR_CAPTION),
                                                      ID_ERROR_TEXT);
        Leave(finish, IDOK);
        ExpectExit(0);
        ExpectInstalledIn(row.installed);

        // The folders made are those of the normal form, each named in the
        // log, innermost first, and nothing else is below C:\e2e.
        const size_t below = sizeof WORK_DIR;  // C:\e2e and its backslash
        std::vector<std::string> made;
        for (size_t i = below; i <= row.installed.size(); i++) {
            if (i == row.installed.size() || row.installed[i] == '\\')
                made.insert(made.begin(), row.installed.substr(0, i));
        }
        std::string log;
        ASSERT_TRUE(ReadWholeFile(row.installed + "\\install.log", &log));
        EXPECT_EQ(LinesStartingWith(log, LOG_NEW_DIR), made);
        std::vector<std::string> tree;
        for (const std::string& folder : made) tree.push_back(folder.substr(below));
        for (const char* name : {"French.dic", "Uninstall.exe", "install.log"})
            tree.push_back(row.installed.substr(below) + "\\" + name);
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(TreeBelow(WORK_DIR), tree);

        // Removed by its entry, as the list of programs starts it.
        std::string command;
        ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "UninstallString", &command));
        UninstallRun run = RunUninstaller(command, IDYES);
        EXPECT_EQ(run.exitCode, 0u) << run.message;
        EXPECT_TRUE(WaitUntil([] { return TreeBelow(WORK_DIR).empty(); })) << TreeBelow(WORK_DIR).size() << " left";
        EXPECT_TRUE(NoInstallationRecorded());
    }
};

// A path typed on the Directory page as a person types it (so that the
// field's limit holds) is installed in the form the system gives it: that is
// the folder made, the one install.log and the registry name, and the one
// the registered uninstaller removes again. A path with a component that
// names nothing is refused as not full, naming that form; a count names what
// the field holds.
TEST_F(TypedPath, IsInstalledInTheFormTheSystemGivesIt) {
    const std::string longest = PathOfLength(244);
    const TypedPathRow rows[] = {
        {"trailing blanks", "C:\\e2e\\trail\\Dict   ", "C:\\e2e\\trail\\Dict", ""},
        {"trailing dots, inside and last", "C:\\e2e\\trail.\\Dict.", "C:\\e2e\\trail\\Dict", ""},
        {"blanks and dots mixed", "C:\\e2e\\Blank \\Dots..\\Dict . ", "C:\\e2e\\Blank\\Dots\\Dict", ""},
        {"slashes only", "C:/e2e/fwd/Dict", "C:\\e2e\\fwd\\Dict", ""},
        {"a slash among backslashes", "C:\\e2e\\mix/sub\\Dict", "C:\\e2e\\mix\\sub\\Dict", ""},
        {"blanks beyond the longest path", longest + " . ", longest, ""},
        {"a component of a blank, by slashes", "C:/e2e/ /Dict", "", NOT_FULL + "C:\\e2e\\ \\Dict"},
        {"an empty component", "C:\\e2e\\\\Dict", "", NOT_FULL + "C:\\e2e\\\\Dict"},
        {"the folder above", "C:\\e2e\\Dict\\..", "", NOT_FULL + "C:\\e2e\\Dict\\.."},
        {"259 characters", PathOfLength(259), "", TooLong(259)},
        {"260 typed, of which the field takes 259", PathOfLength(260), "", TooLong(259)},
        {"300 typed, of which the field takes 259", PathOfLength(300), "", TooLong(259)},
    };
    for (const TypedPathRow& row : rows) {
        SCOPED_TRACE(row.what);
        InstallTyped(row);
    }
}

// An install location in the registry that the install would refuse is no
// earlier installation: the Directory page comes, with the default, instead
// of an error page whose Back could never reach it.
void RecordLocation(const std::string& location) {
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    LONG written = RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                                  static_cast<DWORD>(location.size() + 1));
    RegCloseKey(key);
    ASSERT_EQ(written, ERROR_SUCCESS);
}

TEST_F(SetupTest, UnusableRecordedLocationOffersTheDefault) {
    struct {
        const char* what;
        std::string location;
    } cases[] = {
        {"relative", "Dict"},
        {"empty", ""},
        {"too long", "C:\\" + std::string(250, 'a')},
        {"a component that names nothing", "C:\\e2e\\ \\Dict"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveInstallation();
        ASSERT_NO_FATAL_FAILURE(RecordLocation(c.location));
        Start();
        HWND page = ToDirectoryPage();
        ASSERT_NE(page, nullptr) << "no Directory page";
        EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), DEFAULT_DIR);
        CancelAndAnswer(page, IDYES);
        EndProcess(&setup.process);
    }
}

// A recorded location is taken in the form the system gives it, as a typed
// path is: the files go where they went, and the normal form is recorded.
TEST_F(SetupTest, RecordedLocationIsTakenInTheFormTheSystemGivesIt) {
    ASSERT_NO_FATAL_FAILURE(RecordLocation("C:/e2e/rec. \\Dict "));
    Start();
    Leave(Page(WELCOME), IDOK);
    Leave(Page(LICENCE), ID_LICENCE_AGREE);
    Leave(Page(READY), IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn("C:\\e2e\\rec\\Dict");
    EXPECT_EQ(TreeBelow(WORK_DIR), (std::vector<std::string>{"rec", "rec\\Dict", "rec\\Dict\\French.dic",
                                                           "rec\\Dict\\Uninstall.exe", "rec\\Dict\\install.log"}));
}

//--- the directory chooser

// The rows as a screen reader reads them (their strings) with the indent
// that their data value carries.
struct Item {
    int indent;
    std::string name;
    bool operator==(const Item&) const = default;
};

std::vector<Item> ReadRows(HWND list) {
    std::vector<Item> rows;
    std::vector<std::string> names = ReadListItems(list);
    std::vector<uint32_t> looks = ReadListItemData(list);
    for (size_t i = 0; i < names.size(); i++) {
        uint32_t look = i < looks.size() ? looks[i] : 0;
        rows.push_back({IsRowLook(look) ? RowIndent(look) : -1, names[i]});
    }
    return rows;
}

// googletest finds this by argument lookup, so it has to be in the namespace of `Item`. It makes a
// list mismatch readable.
void PrintTo(const Item& item, std::ostream* os) {
    *os << "{" << item.indent << ", \"" << item.name << "\"}";
}

class ChooserTest : public SetupTest {
protected:
    void SetUp() override {
        // Must come first, because it removes `WORK_DIR` and everything in it.
        SetupTest::SetUp();
        MakeDirectory(WORK_DIR);
        MakeDirectory("C:\\e2e\\tree");
        // Made in another order than the chooser should list them, with mixed case and an
        // underscore, so that the sorting is put to the test.
        for (const char* name : {"gamma", "alpha", "_tmp", "Beta"}) {
            MakeDirectory(std::string("C:\\e2e\\tree\\") + name);
        }
        // The hidden directory and the plain file below must both be absent from the list.
        ASSERT_NE("", MakeHiddenDirectory("C:\\e2e\\tree", "hidden")) << "no hidden directory";
        MakeFile("C:\\e2e\\tree\\afile.txt");
        MakeDirectory("C:\\e2e\\tree\\gamma\\inner");
    }

    HWND Browse(HWND page) {
        // The chooser is a top-level window of the same process, while `page` stays open behind
        // it.
        EXPECT_TRUE(ClickButton(page, ID_DIRECTORY_BROWSE));
        HWND chooser = WaitForTopWindow(setup.process.id, "Install", "Choose Directory");
        EXPECT_NE(chooser, nullptr) << "no chooser";
        return chooser;
    }

    // In the chooser, control 1000 shows the current path, 1002 is the directory list and 1003 the
    // drive list. `index` counts the rows as they are now, and each walk fills the list anew.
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
    std::vector<Item> expected = {{0, "C:\\"}, {8, "e2e"},    {16, "tree"}, {24, "_tmp"},
                                  {24, "alpha"}, {24, "Beta"}, {24, "gamma"}};
    EXPECT_EQ(ReadRows(list), expected);
    EXPECT_EQ(ListSelection(list), -1);
    HWND combo = GetDlgItem(chooser, 1003);
    std::vector<std::string> drives = ReadComboItems(combo);
    int selected = ComboSelection(combo);
    ASSERT_GE(selected, 0);
    ASSERT_LT(selected, static_cast<int>(drives.size()));
    EXPECT_EQ(drives[selected], "C:\\");

    // Down into gamma, down into inner, up to e2e, down to tree.
    DoubleClick(chooser, 6, "C:\\e2e\\tree\\gamma");
    expected = {{0, "C:\\"}, {8, "e2e"}, {16, "tree"}, {24, "gamma"}, {32, "inner"}};
    EXPECT_EQ(ReadRows(list), expected);
    EXPECT_EQ(ListSelection(list), 3);
    DoubleClick(chooser, 4, "C:\\e2e\\tree\\gamma\\inner");
    EXPECT_EQ(ListSelection(list), 4);
    DoubleClick(chooser, 1, "C:\\e2e");
    expected = {{0, "C:\\"}, {8, "e2e"}, {16, "tree"}};
    EXPECT_EQ(ReadRows(list), expected);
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

// The chooser by keyboard alone, with real keys. Alt+R (Browse) opens it;
// Tab goes to the list; Down and Enter open a sub-folder and the chooser
// stays; Backspace goes up; a row only highlighted is not chosen: Tab to OK
// and Space hand back the folder shown. Text typed over the field is handed
// back on Enter, and installed into once the Directory page takes it.
TEST_F(ChooserTest, TheKeyboardWalksAndChooses) {
    Start();
    HWND page = ToDirectoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, "C:\\e2e\\tree"));
    ASSERT_TRUE(PressKey(page, 'R', VK_MENU));
    HWND chooser = WaitForTopWindow(setup.process.id, "Install", "Choose Directory");
    ASSERT_NE(chooser, nullptr) << "Alt+R opened no chooser";
    HWND list = GetDlgItem(chooser, 1002);
    auto press = [&](WORD key, WORD modifier) { return PressKey(chooser, key, modifier); };
    auto selected = [&](int row) { return WaitUntil([&] { return ListSelection(list) == row; }); };

    ASSERT_TRUE(press(VK_TAB, 0));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(chooser) == list; })) << "Tab goes to the list";
    // C:\, e2e, tree, then _tmp, alpha, Beta, gamma
    ASSERT_TRUE(press(VK_HOME, 0));
    for (int i = 0; i < 6; i++) ASSERT_TRUE(press(VK_DOWN, 0));
    ASSERT_TRUE(selected(6));
    ASSERT_TRUE(press(VK_RETURN, 0));
    EXPECT_TRUE(WaitForControlText(chooser, 1000, "C:\\e2e\\tree\\gamma"));
    std::vector<Item> expected = {{0, "C:\\"}, {8, "e2e"}, {16, "tree"}, {24, "gamma"}, {32, "inner"}};
    EXPECT_EQ(ReadRows(list), expected);
    EXPECT_TRUE(IsWindowVisible(chooser)) << "Enter in the list keeps the chooser";
    ASSERT_TRUE(press(VK_DOWN, 0));
    ASSERT_TRUE(selected(4));
    ASSERT_TRUE(press(VK_RETURN, 0));
    EXPECT_TRUE(WaitForControlText(chooser, 1000, "C:\\e2e\\tree\\gamma\\inner"));
    ASSERT_TRUE(press(VK_BACK, 0));
    EXPECT_TRUE(WaitForControlText(chooser, 1000, "C:\\e2e\\tree\\gamma"));
    ASSERT_TRUE(press(VK_BACK, 0));
    EXPECT_TRUE(WaitForControlText(chooser, 1000, "C:\\e2e\\tree"));
    EXPECT_TRUE(selected(2));
    ASSERT_TRUE(press(VK_DOWN, 0));
    EXPECT_TRUE(selected(3)) << "_tmp highlighted";
    ASSERT_TRUE(press(VK_TAB, 0));
    ASSERT_TRUE(press(VK_TAB, 0));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(chooser) == GetDlgItem(chooser, IDOK); })) << "Tab to OK";
    ASSERT_TRUE(press(VK_SPACE, 0));
    ASSERT_TRUE(WaitForGone(chooser));
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), "C:\\e2e\\tree");

    // Typed over the field, handed back on Enter.
    ASSERT_TRUE(PressKey(page, 'R', VK_MENU));
    chooser = WaitForTopWindow(setup.process.id, "Install", "Choose Directory");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(chooser) == GetDlgItem(chooser, 1000); })) << "the field first";
    // The whole text selected, then typed over: the typed characters are
    // posted, and would overtake the keys.
    // The dialog selects the whole field when it gives it the focus, so Home
    // is waited for first: a selection seen before it would be that one.
    HWND field = GetDlgItem(chooser, 1000);
    auto selectionIs = [&](size_t from, size_t to) {
        return WaitUntil([&] {
            DWORD_PTR selection = 0;
            SendMessageTimeoutA(field, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection);
            return LOWORD(selection) == from && HIWORD(selection) == to;
        });
    };
    ASSERT_TRUE(press(VK_HOME, 0));
    ASSERT_TRUE(selectionIs(0, 0));
    ASSERT_TRUE(press(VK_END, VK_SHIFT));
    ASSERT_TRUE(selectionIs(0, strlen("C:\\e2e\\tree")));
    ASSERT_TRUE(TypeText(chooser, 1000, "C:\\e2e\\typed"));
    ASSERT_TRUE(WaitForControlText(chooser, 1000, "C:\\e2e\\typed")) << ReadControlText(chooser, 1000);
    ASSERT_TRUE(press(VK_RETURN, 0));
    ASSERT_TRUE(WaitForGone(chooser));
    EXPECT_EQ(ReadControlText(page, ID_DIRECTORY_PATH), "C:\\e2e\\typed");
    Leave(page, IDOK);
    Leave(Page(READY), IDOK);
    ASSERT_NO_FATAL_FAILURE(Finish());
    ExpectInstalledIn("C:\\e2e\\typed");
}

}  // namespace
