// damaged_setup_test.cpp -- copies of setup.exe whose package is damaged in
// its structure: each says so in a message box before any page, ends with
// exit code 2 and writes nothing. The damaged packages come from
// damage_package.py; the copy without a package is made here.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/installation.h"
#include "tests/e2e/driver.h"

using namespace e2e;

namespace {

const char DEFAULT_DIR[] = "C:\\Program Files\\Tamberlyn";

std::string Damaged(const std::string& problem) {
    return "This setup program is damaged (" + problem + ") and cannot install anything. Please download it again.";
}

bool Run(const std::string& commandLine, DWORD* exitCode) {
    Process process;
    if (!StartProcess(commandLine, &process)) return false;
    bool ended = WaitForExit(process, 60000, exitCode);
    EndProcess(&process);
    return ended;
}

// A copy of setup.exe with the package replaced by repack.exe.
bool Repack(const std::string& package, const std::string& copy) {
    DWORD code = 99;
    return Run("\"" + WindowsPathOf(REPACK_EXE) + "\" \"" + WindowsPathOf(SETUP_EXE) + "\" \"" +
                   WindowsPathOf(package) + "\" \"" + WindowsPathOf(copy) + "\"",
               &code) &&
           code == 0;
}

// A copy of setup.exe in which FindResource finds no package: the type and
// the name of the PACKAGE resource, each a counted UTF-16 string in the
// resource directory, are renamed to PACKAGX. Both are the only named entry
// of their directory level, so the order of names stays sound.
bool RenamePackage(const std::string& copy) {
    std::string image;
    if (!ReadWholeFile(WindowsPathOf(SETUP_EXE), &image)) return false;
    const std::string name("\x07\0P\0A\0C\0K\0A\0G\0E\0", 16);
    int renamed = 0;
    for (size_t at = image.find(name); at != std::string::npos; at = image.find(name, at + 1)) {
        image[at + 14] = 'X';
        renamed++;
    }
    if (renamed == 0) return false;
    HANDLE file = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, image.data(), (DWORD)image.size(), &written, nullptr) && written == image.size();
    return CloseHandle(file) && ok;
}

bool HasVisibleIcon(HWND box) {
    for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child;
         child = FindWindowExA(box, child, "Static", nullptr)) {
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)) return true;
    }
    return false;
}

class DamagedSetup : public ::testing::Test {
protected:
    void TearDown() override { EndProcess(&setup); }
    Process setup;
};

TEST_F(DamagedSetup, SaysSoBeforeAnyPageEndsWith2AndWritesNothing) {
    struct Row {
        const char* kind;  // damage_package.py's kind; "" for no package at all
        const char* problem;
    } rows[] = {
        {"", "no package"},
        {"no-entry", "the package has no entry French.dic"},
        {"local-signature", "the entry Uninstall.exe has no local header"},
        {"licence-deflated", "licence.txt is not stored"},
        {"encrypted", "French.dic is encrypted"},
        {"data-descriptor", "Uninstall.exe keeps its sizes in a data descriptor"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.problem);
        ASSERT_TRUE(ForgetInstallation());
        ASSERT_TRUE(RemoveTree(DEFAULT_DIR));
        std::string copy = std::string(WORK_DIR) + "/setup-" + (*row.kind ? row.kind : "no-package") + ".exe";
        if (*row.kind) {
            ASSERT_TRUE(Repack(std::string(WORK_DIR) + "/damaged-" + row.kind + ".zip", copy));
        } else {
            ASSERT_TRUE(RenamePackage(WindowsPathOf(copy)));
        }

        ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(copy) + "\"", &setup));
        HWND box = WaitForMessageBox(setup.id);
        ASSERT_NE(box, nullptr) << "no message box";
        EXPECT_EQ(ReadText(box), "Install");
        EXPECT_EQ(MessageBoxText(box), Damaged(row.problem));
        EXPECT_TRUE(HasVisibleIcon(box));
        EXPECT_EQ(FindTopWindow(setup.id, "Install", nullptr), nullptr) << "a window of the wizard is shown";
        ASSERT_TRUE(AnswerMessageBox(box, IDOK));
        DWORD code = 99;
        EXPECT_TRUE(WaitForExit(setup, WAIT_MS, &code)) << "setup did not end";
        EXPECT_EQ(code, 2u);
        EndProcess(&setup);

        EXPECT_FALSE(FileExists(DEFAULT_DIR));
        EXPECT_TRUE(NoInstallationRecorded());
    }
}

}  // namespace
