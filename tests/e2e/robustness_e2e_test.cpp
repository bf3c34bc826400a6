// robustness_e2e_test.cpp -- setup.exe where the wizard cannot simply go on:
// the Cancel question while other windows of the program are open. Each
// scenario starts from a machine without the dictionary.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/driver.h"

using namespace e2e;

namespace {

// A page is known by a control that only it has.
constexpr int WELCOME = 1011;
constexpr int LICENCE = 1031;
constexpr int DIRECTORY = 1022;
constexpr int READY = 1017;
constexpr int DIRECTORY_PATH = 1001;
constexpr int ERROR_TEXT = 1030;

const char LOCATION_KEY[] = "Software\\Tamberlyn\\Dizedudeviro";
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TamberlynDictionaries";
const char DEFAULT_DIR[] = "C:\\Program Files\\Tamberlyn\\Dizedudeviro";
const char WORK_DIR[] = "C:\\e2e";
const char ERROR_CAPTION[] = "An error occured during installation";
const char STOP_QUESTION[] = "Do you want to stop installation?";

class Robustness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, LOCATION_KEY));
        ASSERT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
        ASSERT_TRUE(RemoveTree("C:\\Program Files\\Tamberlyn"));
        ASSERT_TRUE(RemoveTree(WORK_DIR));
        ASSERT_TRUE(CreateDirectoryA(WORK_DIR, nullptr));
    }
    void TearDown() override { EndProcess(&process); }

    bool NothingRegistered() {
        return !RegistryKeyExists(HKEY_LOCAL_MACHINE, LOCATION_KEY) &&
               !RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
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
        Leave(Page(LICENCE), LICENCE);
        HWND page = Page(DIRECTORY);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, DIRECTORY_PATH, path));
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

// The Cancel question holds every window of the program, whichever window
// asked: a click posted to the error page's Continue while the question is
// open is not acted on (a posted click reaches even a disabled button). The
// directory below a file fails, the file is then removed, so that a Continue
// that slipped through would install everything before the process ends.
TEST_F(Robustness, TheStopQuestionHoldsTheErrorPage) {
    const std::string blocker = std::string(WORK_DIR) + "\\blocker";
    const std::string path = blocker + "\\Dict";
    HANDLE file = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_NO_FATAL_FAILURE(Start(SETUP_EXE));
    ASSERT_NO_FATAL_FAILURE(InstallInto(path));
    HWND error = WaitForTopWindow(process.id, "Install", ERROR_CAPTION);
    ASSERT_NE(error, nullptr) << "no error page";
    const std::string text = ReadControlText(error, ERROR_TEXT);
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
        EXPECT_EQ(ReadControlText(error, ERROR_TEXT), text);
    }
    ExpectExit(0);
    EXPECT_FALSE(FileExists(blocker)) << "the install group ran again after Yes";
    EXPECT_TRUE(NothingRegistered());
}

}  // namespace
