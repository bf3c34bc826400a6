// french_folder_e2e_test.cpp -- a French user's folder: setup.exe installs
// into "C:\Dictionnaire français\Données Été", typed into the Directory page,
// and the uninstall entry it registers removes it all again. The names reach
// the program from this test's ANSI calls in code page 1252, as from an
// older tool on a French Windows, which the system converts for the
// program's Unicode windows and calls; the prefix runs with that code page
// (scripts/wine-env.sh sets LANG=C.UTF-8 when no locale is set).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "product/product.h"
#include "shell/ids.h"
#include "tests/common/installation.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/pages.h"

using namespace e2e;

namespace {

// The folder in code page 1252: c cedilla (E7), e acute (E9), E acute (C9).
const std::string ROOT = "C:\\Dictionnaire fran\xE7" "ais";
const std::string DIR = ROOT + "\\Donn\xE9" "es \xC9" "t\xE9";

class FrenchFolder : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1252u, GetACP()) << "the prefix's ANSI code page";
        ASSERT_TRUE(ForgetInstallation());
        ASSERT_TRUE(RemoveTree(ROOT));
    }
    void TearDown() override {
        EndProcess(&setup);
        RemoveTree(ROOT);
        ForgetInstallation();
    }

    HWND Page(HWND main, int kind, DWORD timeoutMs = WAIT_MS) {
        HWND page = WaitForChildWith(main, "Install", kind, timeoutMs);
        EXPECT_NE(page, nullptr) << "page with control " << kind << " not shown";
        return page;
    }

    void Leave(HWND page, int button) {
        ASSERT_TRUE(page && ClickButton(page, button)) << "button " << button;
        ASSERT_TRUE(WaitForGone(page)) << "page stayed after button " << button;
    }

    Process setup;
};

TEST_F(FrenchFolder, InstallsAndUninstalls) {
    ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(SETUP_EXE) + "\"", &setup));
    HWND main = WaitForTopWindow(setup.id, "Install", "Install");
    ASSERT_NE(main, nullptr);
    Leave(Page(main, WELCOME), IDOK);
    Leave(Page(main, LICENCE), ID_LICENCE_AGREE);
    HWND page = Page(main, DIRECTORY);
    ASSERT_TRUE(page && SetControlText(page, ID_DIRECTORY_PATH, DIR));
    ASSERT_EQ(DIR, ReadControlText(page, ID_DIRECTORY_PATH)) << "the field holds the name as typed";
    Leave(page, IDOK);
    Leave(Page(main, READY), IDOK);
    HWND finish = nullptr, error = nullptr;
    WaitUntil([&] {
        finish = FindChildWith(main, "Install", FINISH);
        error = FindTopWindow(setup.id, "Install", ERROR_CAPTION);
        return finish || error;
    }, 30000);
    ASSERT_EQ(nullptr, error) << ReadControlText(error, ID_ERROR_TEXT);
    Leave(Page(main, FINISH), IDOK);
    DWORD code = 99;
    ASSERT_TRUE(WaitForExit(setup, WAIT_MS, &code));
    EXPECT_EQ(0u, code);

    ExpectInstalled({DIR, WindowsPathOf(DICTIONARY_FILE), WindowsPathOf(UNINSTALL_EXE), HELP_LINK, URL_INFO_ABOUT,
                     PRODUCT_VERSION});
    std::string log;
    ASSERT_TRUE(ReadWholeFile(DIR + "\\" INSTALL_LOG_NAME, &log));
    // install.log is UTF-8: the same folder, c cedilla as C3 A7.
    const std::string rootInUtf8 = "C:\\Dictionnaire fran\xC3\xA7" "ais";
    EXPECT_NE(log.find(LOG_NEW_DIR + rootInUtf8 + "\r\n"), std::string::npos) << "the parent it made is in the log";

    // As the list of programs starts it: the UninstallString as the command
    // line; Yes to its question, then OK to its last message.
    std::string command;
    ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, "UninstallString", &command));
    Process uninstall;
    ASSERT_TRUE(StartProcess(command, &uninstall));
    HWND box = WaitForMessageBox(uninstall.id);
    ASSERT_NE(box, nullptr) << "no question";
    ASSERT_TRUE(AnswerMessageBox(box, IDYES));
    // The last message comes from the uninstaller's copy, once it has
    // removed the program and the emptied folders.
    box = WaitForMessageBoxTitled("Uninstall");
    ASSERT_NE(box, nullptr) << "no last message";
    Process copy = OpenWindowProcess(box);
    std::string message = MessageBoxText(box);
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    code = 99;
    EXPECT_TRUE(WaitForExit(uninstall, WAIT_MS, &code));
    EndProcess(&uninstall);
    EXPECT_EQ(0u, code) << message;
    code = 99;
    EXPECT_TRUE(WaitForExit(copy, WAIT_MS, &code));
    EndProcess(&copy);
    EXPECT_EQ(0u, code) << message;

    EXPECT_TRUE(WaitUntil([] { return !FileExists(ROOT); })) << "the folders stay";
    EXPECT_TRUE(NoInstallationRecorded());
}

}  // namespace
