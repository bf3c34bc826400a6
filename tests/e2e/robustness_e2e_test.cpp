// robustness_e2e_test.cpp -- setup.exe where the wizard cannot simply go on:
// the Cancel question while other windows of the program are open, and a
// page that cannot be made. Each scenario starts from a machine without the
// dictionary.
#include <gtest/gtest.h>

#include <string>

#include "shell/ids.h"
#include "tests/common/installation.h"
#include "tests/common/system_message.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"

using namespace e2e;

namespace {

const char STOP_QUESTION[] = "Do you want to stop installation?";

class Robustness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ForgetInstallation());
        ASSERT_TRUE(RemoveTree("C:\\Program Files\\Tamberlyn"));
        ASSERT_TRUE(RemoveTree(WORK_DIR));
        ASSERT_TRUE(CreateDirectoryA(WORK_DIR, nullptr));
    }
    void TearDown() override { EndProcess(&process); }

    bool NothingRegistered() {
        return NoInstallationRecorded();
    }

    void Start(const std::string& exe) {
        ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(exe) + "\"", &process));
        main = WaitForTopWindow(process.id, "Install", "Install");
        ASSERT_NE(main, nullptr) << "no main window";
    }

    HWND Page(int kind) {
        HWND page = WaitForChildWith(main, "Install", kind);
        EXPECT_NE(page, nullptr) << "page with control " << kind << " not shown";
        return page;
    }

    // Presses a button that ends its page and waits until the page is gone.
    void Leave(HWND page, int button) {
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(ClickButton(page, button)) << "button " << button;
        ASSERT_TRUE(WaitForGone(page)) << "page stayed after button " << button;
    }

    // Welcome, Licence, the path typed on the Directory page, Ready.
    void InstallInto(const std::string& path) {
        Leave(Page(WELCOME), IDOK);
        Leave(Page(LICENCE), ID_LICENCE_AGREE);
        HWND page = Page(DIRECTORY);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, path));
        Leave(page, IDOK);
        Leave(Page(READY), IDOK);
    }

    void ExpectExit(DWORD expected) {
        DWORD code = 12345;
        ASSERT_TRUE(WaitForExit(process, WAIT_MS, &code)) << "setup did not end";
        EXPECT_EQ(code, expected);
    }

    Process process;
    HWND main = nullptr;
};

// A file where the install directory's parent should be: creating the
// directory fails with code 3.
std::string MakeBlocker() {
    const std::string blocker = std::string(WORK_DIR) + "\\blocker";
    HANDLE file = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    return blocker;
}

// The Cancel question holds every window of the program, whichever window
// asked: a click posted to the error page's Continue while the question is
// open is not acted on (a posted click reaches even a disabled button). The
// directory below a file fails, the file is then removed, so that a Continue
// that slipped through would install everything before the process ends.
TEST_F(Robustness, TheStopQuestionHoldsTheErrorPage) {
    const std::string blocker = MakeBlocker();
    const std::string path = blocker + "\\Dict";
    ASSERT_NO_FATAL_FAILURE(Start(SETUP_EXE));
    ASSERT_NO_FATAL_FAILURE(InstallInto(path));
    HWND error = WaitForTopWindow(process.id, "Install", ERROR_CAPTION);
    ASSERT_NE(error, nullptr) << "no error page";
    const std::string text = ReadControlText(error, ID_ERROR_TEXT);
    ASSERT_TRUE(DeleteFileA(blocker.c_str()));

    struct {
        const char* what;
        bool fromMainWindow;  // the close box of the main window, else the error page's Cancel
        int answer;
    } rounds[] = {
        {"close box, No", true, IDNO},
        {"error page's Cancel, No", false, IDNO},
        {"close box, Yes", true, IDYES},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        if (round.fromMainWindow) {
            ASSERT_TRUE(PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0));
        } else {
            ASSERT_TRUE(ClickButton(error, IDCANCEL));
        }
        HWND box = WaitForMessageBox(process.id);
        ASSERT_NE(box, nullptr) << "no question";
        EXPECT_EQ(MessageBoxText(box), STOP_QUESTION);
        EXPECT_FALSE(IsEnabled(error)) << "the error page takes input beside the question";
        EXPECT_FALSE(IsEnabled(main)) << "the main window takes input beside the question";

        ASSERT_TRUE(PostMessageA(GetDlgItem(error, IDOK), BM_CLICK, 0, 0));
        ASSERT_TRUE(PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0));
        Sleep(300);
        EXPECT_TRUE(IsWindow(error)) << "the posted Continue closed the error page";
        EXPECT_TRUE(IsWindow(box));
        ASSERT_TRUE(AnswerMessageBox(box, round.answer));
        if (round.answer == IDYES) break;

        EXPECT_TRUE(WaitUntil([&] { return IsEnabled(error) && IsEnabled(main); })) << "not given back after No";
        Sleep(300);
        EXPECT_EQ(FindTopWindow(process.id, "#32770", nullptr), nullptr) << "a second question";
        EXPECT_EQ(ReadControlText(error, ID_ERROR_TEXT), text);
    }
    ExpectExit(0);
    EXPECT_FALSE(FileExists(blocker)) << "the install group ran again after Yes";
    EXPECT_TRUE(NothingRegistered());
}

//--- pages that cannot be made

// A copy of setup.exe without the named dialog template, made by the repack
// tool in the build tree; "" when it could not be made.
std::string SetupWithout(const char* templateName) {
    const std::string copy = std::string(COPIES_DIR) + "/setup-without-" + templateName + ".exe";
    Process repack;
    EXPECT_TRUE(StartProcess("\"" + WindowsPathOf(REPACK_EXE) + "\" \"" + WindowsPathOf(SETUP_EXE) + "\" --delete #5 " +
                                 templateName + " \"" + WindowsPathOf(copy) + "\"",
                             &repack));
    DWORD code = 99;
    WaitForExit(repack, 60000, &code);
    EndProcess(&repack);
    return code == 0 ? copy : "";
}

// Wizard pages whose template is missing stop the program with a message
// box that says why (the creation failure) and exit code 2, instead of
// counting as a step forward; the error page's, with the failure it was to
// show. A missing finish page after a complete install ends with exit code 0.
TEST_F(Robustness, APageThatCannotBeMadeStopsTheProgram) {
    enum Way { TO_LICENCE, TO_INSTALL, INTO_FAILURE, TO_FINISH };
    const std::string blocked = std::string(WORK_DIR) + "\\blocker\\Dict";
    const std::string notMade = SystemMessage(ERROR_RESOURCE_NAME_NOT_FOUND) + "(CreateDialog) (1814)";
    struct {
        const char* templateName;
        Way way;
        std::string shown;  // the message box's text; none for exit code 0
        DWORD exitCode;
    } cases[] = {
        {"Licence", TO_LICENCE, notMade, 2},
        {"Prompt2", TO_INSTALL, notMade, 2},
        {"Error", INTO_FAILURE, SystemMessage(ERROR_PATH_NOT_FOUND) + "(Create Directory) (3) (" + blocked + ")", 2},
        {"Prompt3", TO_FINISH, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateName);
        SetUp();
        const std::string setup = SetupWithout(c.templateName);
        ASSERT_FALSE(setup.empty()) << "repack failed";
        ASSERT_NO_FATAL_FAILURE(Start(setup));
        Leave(Page(WELCOME), IDOK);
        if (c.way != TO_LICENCE) {
            Leave(Page(LICENCE), ID_LICENCE_AGREE);
            HWND page = Page(DIRECTORY);
            ASSERT_NE(page, nullptr);
            if (c.way == INTO_FAILURE) {
                MakeBlocker();
                ASSERT_TRUE(SetControlText(page, ID_DIRECTORY_PATH, blocked));
            }
            Leave(page, IDOK);
        }
        if (c.way == INTO_FAILURE || c.way == TO_FINISH) Leave(Page(READY), IDOK);

        if (c.exitCode != 0) {
            HWND box = WaitForMessageBox(process.id);
            if (!box) {
                ADD_FAILURE() << "no message box";
                EndProcess(&process);
                continue;
            }
            EXPECT_EQ(ReadText(box), "Install");
            EXPECT_EQ(MessageBoxText(box), c.shown);
            EXPECT_EQ(FindChildWith(main, "Install", 0), nullptr) << "a page beside the message";
            ASSERT_TRUE(AnswerMessageBox(box, IDOK));
        }
        ExpectExit(c.exitCode);
        if (c.way == TO_FINISH) {
            EXPECT_TRUE(FileExists(std::string(DEFAULT_DIR) + "\\French.dic"));
            EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, LOCATION_SUBKEY));
        } else {
            EXPECT_TRUE(NothingRegistered());
            EXPECT_FALSE(FileExists(DEFAULT_DIR));
            EXPECT_FALSE(FileExists(blocked));
        }
        EndProcess(&process);
    }
}

}  // namespace
