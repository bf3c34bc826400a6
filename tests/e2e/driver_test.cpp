// driver_test.cpp -- proves the driver's mechanics on a small dialog program
// of its own before they are trusted with the installer: reading texts,
// setting and typing into an edit, pressing buttons and keys, answering a
// message box, reading and double-clicking owner-drawn list items and their
// data, choosing a combo item, and the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"

using namespace e2e;

namespace {

// The dialog tests each start their own copy of a small program, act on the controls of its page
// through the driver, and wait for control 1012 to show what the program made of it. The process,
// its top-level window and that page live here: StartFixture fills them before the test body and
// TearDown ends the process, so no state passes from one test to the next. The two DriverFiles
// tests need no program and check the path, registry and file helpers directly.
struct Fixture {
    Process process;
    HWND main = nullptr;
    HWND page = nullptr;
};

// ASSERT_ macros return from the function they stand in, so this must return void. A failure here
// leaves only this function; as SetUp does nothing after it, googletest then skips the test body
// but still runs TearDown.
void StartFixture(Fixture* f) {
    ASSERT_TRUE(StartProcess("\"" + WindowsPathOf(FIXTURE_EXE) + "\"", &f->process));
    f->main = WaitForTopWindow(f->process.id, "Install", "Fixture");
    ASSERT_NE(f->main, nullptr);
    f->page = WaitForChildWith(f->main, "Install", 1011);
    ASSERT_NE(f->page, nullptr);
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { StartFixture(&f); }
    void TearDown() override { EndProcess(&f.process); }
    Fixture f;
};

TEST_F(DriverTest, ReadsSetsAndTypesTexts) {
    EXPECT_EQ(ReadControlText(f.page, 1011), "Hello from the fixture");
    EXPECT_EQ(ReadText(f.main), "Fixture");

    ASSERT_TRUE(SetControlText(f.page, 1001, "D:\\set by message"));
    EXPECT_EQ(ReadControlText(f.page, 1001), "D:\\set by message");
    // The press is only posted, so its effect has to be waited for in control 1012 instead of
    // being read at once.
    ASSERT_TRUE(ClickButton(f.page, 1));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "edit:D:\\set by message"));

    ASSERT_TRUE(SetControlText(f.page, 1001, ""));
    ASSERT_TRUE(TypeText(f.page, 1001, "C:\\typed"));
    // The characters and this press are posted to the same thread's queue and taken in order, so
    // the button sees the whole typed text.
    ASSERT_TRUE(ClickButton(f.page, 1));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "edit:C:\\typed"));
}

// Real keys reach the control that has the focus, with the dialog's keyboard
// handling: Tab and Shift+Tab move the focus, letters go into the edit, Enter
// presses the default button.
TEST_F(DriverTest, PressesKeysAsAPersonTypesThem) {
    HWND edit = GetDlgItem(f.page, 1001);
    HWND list = GetDlgItem(f.page, 1002);
    // Tab moves on from wherever the focus is, so the starting point must be settled before the
    // first key.
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(f.main) == edit; })) << "the first field has the focus";
    ASSERT_TRUE(PressKey(f.page, VK_TAB));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(f.main) == list; }));
    ASSERT_TRUE(PressKey(f.page, VK_TAB, VK_SHIFT));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(f.main) == edit; }));
    // The virtual key of a letter is its uppercase code; without Shift it types the small letter,
    // hence "key" below.
    for (WORD key : {'K', 'E', 'Y'}) ASSERT_TRUE(PressKey(f.page, key));
    EXPECT_TRUE(WaitForControlText(f.page, 1001, "key"));
    ASSERT_TRUE(PressKey(f.page, VK_RETURN));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "edit:key"));
}

TEST_F(DriverTest, AnswersTheMessageBoxAPressOpens) {
    ASSERT_TRUE(ClickButton(f.page, 2));
    HWND box = WaitForMessageBox(f.process.id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ReadText(box), "Fixture");
    EXPECT_EQ(MessageBoxText(box), "Quit the fixture?");
    // The page is disabled while the box is up: no press gets through.
    EXPECT_FALSE(ClickButton(f.page, 1));
    // IDNO leaves the program running, which lets the same test open the box a second time and
    // take the other way out.
    ASSERT_TRUE(AnswerMessageBox(box, IDNO));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "no"));

    ASSERT_TRUE(ClickButton(f.page, 2));
    box = WaitForMessageBox(f.process.id);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(AnswerMessageBox(box, IDYES));
    DWORD code = 0;
    ASSERT_TRUE(WaitForExit(f.process, WAIT_MS, &code));
    // 7 is the program's own exit code; EndProcess would have left 99.
    EXPECT_EQ(code, 7u);
}

// Why presses are posted: a sent press that opens a message box is answered
// only when the box is closed, so the sender would wait for itself.
TEST_F(DriverTest, SentPressThatOpensABoxIsNotAnsweredUntilTheBoxCloses) {
    DWORD_PTR result = 0;
    // Zero means no answer within the 1000 ms. The box found next shows that the press did arrive
    // and is still being handled.
    LRESULT sent = SendMessageTimeoutA(GetDlgItem(f.page, 2), BM_CLICK, 0, 0, SMTO_NORMAL, 1000, &result);
    EXPECT_EQ(sent, 0);
    HWND box = WaitForMessageBox(f.process.id);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(AnswerMessageBox(box, IDNO));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "no"));
}

TEST_F(DriverTest, ReadsAndDoubleClicksListItems) {
    HWND list = GetDlgItem(f.page, 1002);
    // The doubled backslashes stand for single ones: the first item is the characters \t0\lalpha,
    // with no tab in it. The list returns the stored string, not its drawn look.
    std::vector<std::string> expected = {"\\t0\\lalpha", "\\t8\\lBeta", "\\t16\\lgamma", "delta", "epsilon"};
    EXPECT_EQ(ReadListItems(list), expected);
    // Item i carries 0x80000000 + i. With the top bit set, the value would be negative as a signed
    // 32-bit number, so it must not be taken for an error.
    EXPECT_EQ(ReadListItemData(list), (std::vector<uint32_t>{0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u,
                                                             0x80000004u}));
    EXPECT_EQ(ListSelection(list), -1);
    for (int index : {2, 0, 4}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(DoubleClickListItem(list, index));
        // Each index gives a different text, for example "dbl:4:epsilon", so a result left from
        // the previous round cannot satisfy the wait.
        EXPECT_TRUE(WaitForControlText(f.page, 1012, "dbl:" + std::to_string(index) + ":" + expected[index]));
        EXPECT_EQ(ListSelection(list), index);
    }
    // Five items have indexes 0 to 4, so 5 is the first one outside the list.
    EXPECT_FALSE(DoubleClickListItem(list, 5));
}

// A list longer than its box: the item is scrolled into view first.
TEST_F(DriverTest, DoubleClicksAnItemOutOfView) {
    HWND list = GetDlgItem(f.page, 1002);
    // The new items follow the five present ones: "more i" gets index 5 + i, so "more 19" is item
    // 24.
    for (int i = 0; i < 20; i++) {
        std::string item = "more " + std::to_string(i);
        DWORD_PTR added = 0;
        ASSERT_TRUE(SendMessageTimeoutA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()),
                                        SMTO_ABORTIFHUNG, 5000, &added));
    }
    RECT client, last;
    GetClientRect(list, &client);
    // Both rectangles are in the list's client coordinates and can be compared directly.
    ASSERT_TRUE(ListItemRect(list, 24, &last));
    ASSERT_GT(last.bottom, client.bottom) << "the last item is out of view";
    ASSERT_TRUE(DoubleClickListItem(list, 24));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "dbl:24:more 19"));
    EXPECT_EQ(ListSelection(list), 24);
}

TEST_F(DriverTest, ChoosesComboItems) {
    HWND combo = GetDlgItem(f.page, 1003);
    std::vector<std::string> expected = {"C:\\", "D:\\", "Z:\\"};
    EXPECT_EQ(ReadComboItems(combo), expected);
    EXPECT_EQ(ComboSelection(combo), 0);
    // Item 0 is selected at the start, so choosing 2 is a real change.
    ASSERT_TRUE(ChooseComboItem(combo, 2));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "combo:2"));
    EXPECT_EQ(ComboSelection(combo), 2);
}

TEST_F(DriverTest, RefusesToPressInADisabledWindow) {
    EnableWindow(f.page, FALSE);
    EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(f.page); }));
    // Only the page is disabled, not the button itself, so the driver has to heed the parent's
    // state as well.
    EXPECT_FALSE(ClickButton(f.page, 1));
    EXPECT_FALSE(DoubleClickListItem(GetDlgItem(f.page, 1002), 0));
    EnableWindow(f.page, TRUE);
    EXPECT_TRUE(ClickButton(f.page, 1));
    EXPECT_TRUE(WaitForControlText(f.page, 1012, "edit:"));
}

TEST(DriverFiles, WindowsPathOfMapsTheRootToZ) {
    // A path from the root gets drive Z: and backslashes; one that already has a drive letter
    // comes back unchanged.
    EXPECT_EQ(WindowsPathOf("/work/a b/c.exe"), "Z:\\work\\a b\\c.exe");
    EXPECT_EQ(WindowsPathOf("C:\\x"), "C:\\x");
}

TEST(DriverFiles, RegistryAndTreeHelpersCleanUp) {
    const std::string key = "Software\\E2eDriverTest";
    HKEY created;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "\\Sub\\Deeper").c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // Six bytes: the five letters and the terminating null, which the text read back must not
    // contain.
    RegSetValueExA(created, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("value"), 6);
    RegCloseKey(created);
    std::string text;
    ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, key + "\\Sub\\Deeper", "Name", &text));
    EXPECT_EQ(text, "value");
    // The key still holds Sub\Deeper, and RegDeleteKey refuses a key with subkeys, so the helper
    // has to work from the bottom up.
    EXPECT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, key));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key));

    // A folder left by an interrupted run is accepted. The result for "inner" goes unchecked
    // because creating the file fails without it.
    ASSERT_TRUE(CreateDirectoryA("C:\\e2e-driver-tree", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    CreateDirectoryA("C:\\e2e-driver-tree\\inner", nullptr);
    HANDLE file = CreateFileA("C:\\e2e-driver-tree\\inner\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "abc", 3, &written, nullptr);
    // The file was opened with share mode 0, so it cannot be opened for reading until this handle
    // is closed.
    CloseHandle(file);
    ASSERT_TRUE(ReadWholeFile("C:\\e2e-driver-tree\\inner\\f.txt", &text));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(RemoveTree("C:\\e2e-driver-tree"));
    EXPECT_FALSE(FileExists("C:\\e2e-driver-tree"));
}

}  // namespace
