// The chooser as the program runs it: the "Getdir" template of the class
// "Install", its messages routed by InstallWindowProc, over a disabled owner.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include <string>
#include <vector>

#include "chooser/chooser.h"
#include "chooser/chooser_state.h"
#include "chooser/owner_lists.h"
#include "chooser/paths.h"
#include "shell/host.h"
#include "tests/chooser/fixture.h"
#include "tests/common/glyphs.h"
#include "tests/common/hidden_directory.h"

namespace {

// Kept at file level because the chooser's callback receives only the path, with nothing to tell
// it which test is running. SetUp replaces it with a fresh one, so calls starts at 0 in each test.
struct Chosen {
    int calls = 0;
    std::string path;
} chosen;

// Copies the path into a string of the test's own, so that it can still be compared after the
// chooser has closed.
Status RecordChosen(const char* path) {
    chosen.calls++;
    chosen.path = path;
    return STATUS_SUCCESS;
}

// Dispatches what is queued, for a bounded time.
void Pump(DWORD milliseconds = 50) {
    // The unsigned difference of two tick counts stays right when the counter wraps. The queue is
    // emptied at least once, even for a time of 0.
    DWORD start = GetTickCount();
    MSG message;
    do {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

class ChooserDialog : public testing::Test {
  protected:
    // Runs once for the whole suite, since a registered window class outlives the single test.
    // SetUp needs the instance set here for its owner window.
    static void SetUpTestSuite() {
        instance = GetModuleHandleA(nullptr);
        ASSERT_EQ(0, RegisterInstallClass());
    }

    void SetUp() override {
        chosen = Chosen();
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr,
                                instance, nullptr);
        ASSERT_NE(nullptr, owner);
    }

    void TearDown() override {
        // Several tests end with the chooser still open. Cancel closes it along its normal route,
        // which enables the owner again and clears chooserWindow, and so has to come before the
        // owner is destroyed.
        if (chooserWindow) Press(IDCANCEL);
        DestroyWindow(owner);
        Pump(10);
    }

    // The chooser is not modal: the call returns with the window open, and Pump then handles the
    // messages queued meanwhile. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void Open(const std::string& path) {
        ASSERT_EQ(STATUS_SUCCESS, OpenDirectoryChooser(owner, path.c_str(), RecordChosen));
        ASSERT_NE(nullptr, chooserWindow);
        Pump();
    }

    HWND Control(int id) const { return GetDlgItem(chooserWindow, id); }

    // "indent:name" of every row: the string it reads as, and the indent
    // its data value carries ("-" for a row without a look).
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        HWND list = Control(CHOOSER_DIRECTORY_LIST);
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; i++) {
            char item[300] = "";
            if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < (LRESULT)sizeof item)
                SendMessageA(list, LB_GETTEXT, i, (LPARAM)item);
            uint32_t look = (uint32_t)SendMessageA(list, LB_GETITEMDATA, i, 0);
            items.push_back((IsRowLook(look) ? std::to_string(RowIndent(look)) : "-") + ":" + item);
        }
        return items;
    }

    // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected; the tests compare with
    // that value.
    int Selection() const { return (int)SendMessageA(Control(CHOOSER_DIRECTORY_LIST), LB_GETCURSEL, 0, 0); }

    std::string Text(int id) const {
        char text[300] = "";
        GetDlgItemTextA(chooserWindow, id, text, sizeof text);
        return text;
    }

    // Position of the first item with exactly this description, such as "16:Beta", or -1 when the
    // list has none.
    int IndexOf(const std::string& described) const {
        std::vector<std::string> items = Items();
        for (size_t i = 0; i < items.size(); i++)
            if (items[i] == described) return (int)i;
        return -1;
    }

    // The icon index that list row `index` carries, -1 for none.
    int IconIndexOf(int index) const {
        uint32_t look = (uint32_t)SendMessageA(Control(CHOOSER_DIRECTORY_LIST), LB_GETITEMDATA, index, 0);
        return IsRowLook(look) ? RowIcon(look) : -2;
    }

    // Clicks a button the way the user does, through the button itself.
    void Press(int id) {
        HWND window = chooserWindow;
        // BM_CLICK makes the button itself notify the dialog before SendMessageA returns; Pump
        // then handles whatever that left in the queue.
        SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
        Pump(10);
    }

    // A double click on a list item as the list box reports it.
    void DoubleClick(int index) {
        HWND list = Control(CHOOSER_DIRECTORY_LIST);
        // WM_COMMAND carries the control and the notification code but no item index, so the item
        // must be selected beforehand. Setting the selection by message sends no notification of
        // its own.
        SendMessageA(list, LB_SETCURSEL, index, 0);
        SendMessageA(chooserWindow, WM_COMMAND, MAKEWPARAM(CHOOSER_DIRECTORY_LIST, LBN_DBLCLK), (LPARAM)list);
        Pump(10);
    }

    HWND owner = nullptr;
};

// The small icon of a path in the shell's image list.
int ShellIcon(const std::string& path, UINT form) {
    // `form` adds flags to the query: SHGFI_OPENICON for the open folder, 0 for the closed one.
    SHFILEINFOA info = {};
    if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | form)) return -2;
    return info.iIcon;
}

// The rectangles in which the chooser is asked to draw its items, by where
// they are: the list box, the combo box's selection field, its drop-down
// rows. Installed over the chooser's window procedure.
struct DrawnRows {
    // Heights in pixels, one entry for each draw request, so a row that is drawn twice appears
    // twice.
    std::vector<int> list, field, dropDown;
} drawnRows;
// The procedure that RecordDrawnRows replaces. It is needed to pass messages on and to put the
// window back afterwards.
WNDPROC chooserProcedure;

LRESULT CALLBACK RecordDrawnRows(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        // Both parts of the combo box arrive under one control id. ODS_COMBOBOXEDIT in the item
        // state marks the selection field; without it the row belongs to the drop-down.
        const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
        int height = item->rcItem.bottom - item->rcItem.top;
        if (item->CtlID == CHOOSER_DIRECTORY_LIST) {
            drawnRows.list.push_back(height);
        } else if (item->CtlID == CHOOSER_DRIVE_COMBO) {
            ((item->itemState & ODS_COMBOBOXEDIT) ? drawnRows.field : drawnRows.dropDown).push_back(height);
        }
    }
    // Recorded messages are passed on as well, so the chooser goes on drawing and working as
    // usual.
    return CallWindowProcA(chooserProcedure, window, message, wParam, lParam);
}

std::string Name(const std::string& path) {
    // For "C:\one\two" this is "two". Without a backslash, rfind gives npos, adding 1 wraps to 0,
    // and the whole text is returned.
    return path.substr(path.rfind('\\') + 1);
}

TEST_F(ChooserDialog, OpensAtTheLongestPrefixThatExists) {
    TempTree tree;
    for (const char* name : {"gamma", "Beta", "_tmp", "alpha", "locked"}) tree.Directory(name);
    ASSERT_NE("", MakeHiddenDirectory(tree.root, "hidden")) << "no hidden directory";
    tree.File("file.txt");
    SetFileAttributesA(tree.Path("locked").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string typed = tree.root + "\\Some\\Where";
    Open(typed);

    EXPECT_EQ(typed, Text(CHOOSER_PATH_FIELD)) << "the field shows the text as given";
    EXPECT_EQ(tree.root, currentPath);
    EXPECT_EQ(1, currentDepth);
    std::string top = Name(tree.root);
    EXPECT_EQ((std::vector<std::string>{"0:C:\\", "8:" + top, "16:_tmp", "16:alpha", "16:Beta", "16:gamma",
                                        "16:locked"}),
              Items());
    EXPECT_EQ(-1, Selection());
    EXPECT_EQ("C:\\", Text(CHOOSER_DRIVE_COMBO)) << "the drive of the text";
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowVisible(chooserWindow));

    EXPECT_NE(nullptr, listRef->images) << "the shell's image list";
    EXPECT_EQ(listRef->images, comboRef->images);
    // The folders' own icons, as the shell gives them without modifiers
    // (Wine answers SHGFI_LINKOVERLAY with the shortcut arrow alone).
    EXPECT_EQ(ShellIcon(tree.root, SHGFI_OPENICON), IconIndexOf(1)) << "the tree's top, open";
    EXPECT_EQ(ShellIcon(tree.Path("alpha"), 0), IconIndexOf(3)) << "a sub-directory, closed";

    HWND window = chooserWindow;
    Press(IDOK);
    EXPECT_EQ(1, chosen.calls);
    EXPECT_EQ(typed, chosen.path) << "what the field shows, not the part of it that exists";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(nullptr, chooserWindow);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ChooserDialog, DoubleClicksWalkUpAndDown) {
    TempTree tree;
    tree.Directory("a");
    tree.Directory("a\\b");
    tree.Directory("a\\b\\x");
    const std::string start = tree.Path("a\\b");  // C:\chooser..\a\b: depth 3
    struct Case {
        const char* what;
        int index;
        std::string path;
        int selection;
    } cases[] = {
        {"the drive", 0, "C:\\", 0},
        {"the tree's top", 1, tree.root, 1},
        {"a component", 2, tree.Path("a"), 2},
        {"the current directory changes nothing", 3, start, -1},
        {"a sub-directory", 4, tree.Path("a\\b\\x"), 4},
        {"outside the list changes nothing", 9, start, -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Open(start);
        ASSERT_EQ(3, currentDepth);
        ASSERT_EQ("32:x", Items().at(4));
        // Called directly instead of through the list box, which could not hold a selection at
        // index 9.
        EXPECT_EQ(STATUS_SUCCESS, OnListChosen(ACTION_CHOSEN, chooserWindow, 0, row.index, 0));
        EXPECT_EQ(row.path, currentPath);
        EXPECT_EQ(row.selection, Selection());
        // Stays -1 if PathDepth stores nothing, so the comparison below would then fail.
        int32_t depth = -1;
        PathDepth(row.path.c_str(), &depth);
        EXPECT_EQ(depth, currentDepth);
        // Rows that move select the new directory, whose index equals its depth: for a, item 2
        // with indent 16. Rows that change nothing keep the -1 from opening.
        if (row.selection >= 0) {
            EXPECT_EQ(row.path, Text(CHOOSER_PATH_FIELD));
            EXPECT_EQ(std::to_string(depth * 8), Items().at(depth).substr(0, Items().at(depth).find(':')));
        }
        Press(IDCANCEL);
        EXPECT_EQ(0, chosen.calls);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

// \\chooser\share is a directory of the prefix (see CMakeLists.txt). The
// share stays whole as the first item: going up stops at its root, never at
// "\", and OK hands back a path on the share.
TEST_F(ChooserDialog, WalksAShareAsItWalksADrive) {
    const std::string share = "\\\\chooser\\share";
    const std::string a = share + "\\a", b = a + "\\b";
    // A directory left by an earlier run is accepted.
    ASSERT_TRUE(CreateDirectoryA(a.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << a;
    ASSERT_TRUE(CreateDirectoryA(b.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << b;

    Open(b + "\\missing");
    EXPECT_EQ(b, currentPath);
    // The share's root counts as depth 0, just like a drive's, so b is at 2.
    EXPECT_EQ(2, currentDepth);
    EXPECT_EQ((std::vector<std::string>{"0:" + share + "\\", "8:a", "16:b"}), Items());
    DoubleClick(0);
    EXPECT_EQ(share + "\\", currentPath);
    EXPECT_EQ(0, currentDepth);
    EXPECT_EQ(0, Selection());
    EXPECT_EQ((std::vector<std::string>{"0:" + share + "\\", "8:a"}), Items());
    DoubleClick(1);
    EXPECT_EQ(a, currentPath);
    EXPECT_EQ(1, Selection());
    EXPECT_EQ((std::vector<std::string>{"0:" + share + "\\", "8:a", "16:b"}), Items());
    Press(IDOK);
    EXPECT_EQ(a, chosen.path);

    // The share is not part of a TempTree, so the test removes its own directories, the inner one
    // first because RemoveDirectoryA takes only empty ones.
    RemoveDirectoryA(b.c_str());
    RemoveDirectoryA(a.c_str());
}

TEST_F(ChooserDialog, NotificationsFromTheListBox) {
    TempTree tree;
    tree.Directory("alpha");
    tree.Directory("Beta");
    Open(tree.root);
    std::vector<std::string> before = Items();
    ASSERT_EQ("16:Beta", before.at(3));

    // A single click only moves the selection.
    HWND list = Control(CHOOSER_DIRECTORY_LIST);
    SendMessageA(list, LB_SETCURSEL, 3, 0);
    SendMessageA(chooserWindow, WM_COMMAND, MAKEWPARAM(CHOOSER_DIRECTORY_LIST, LBN_SELCHANGE), (LPARAM)list);
    EXPECT_EQ(tree.root, currentPath);
    EXPECT_EQ(before, Items());

    DoubleClick(3);
    EXPECT_EQ(tree.Path("Beta"), currentPath);
    // Beta was item 3 as the second sub-directory; as the current directory it is a component of
    // depth 2, and its index changes with it.
    EXPECT_EQ(2, Selection());
    EXPECT_EQ(tree.Path("Beta"), Text(CHOOSER_PATH_FIELD));

    DoubleClick(0);
    EXPECT_EQ("C:\\", std::string(currentPath));
    EXPECT_EQ(0, Selection());
    EXPECT_EQ(0, currentDepth);

    // At a drive's root, going down adds no second backslash.
    int top = IndexOf("8:" + Name(tree.root));
    // -1 would mean that the directory is not listed, and 0 is the drive itself.
    ASSERT_GT(top, 0);
    DoubleClick(top);
    EXPECT_EQ(tree.root, currentPath);
    EXPECT_EQ(1, Selection());
}

TEST_F(ChooserDialog, ChoosingADriveShowsItsRoot) {
    Open("C:\\");
    HWND combo = Control(CHOOSER_DRIVE_COMBO);
    int other = -1;
    std::string root;
    for (int i = 0; i < (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); i++) {
        char item[128] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)item);
        std::string name = item;
        if (name != "C:\\" && name != "c:\\") {
            other = i;
            root = name;
        }
    }
    if (other < 0) GTEST_SKIP() << "only one drive";
    SendMessageA(combo, CB_SETCURSEL, other, 0);
    SendMessageA(chooserWindow, WM_COMMAND, MAKEWPARAM(CHOOSER_DRIVE_COMBO, CBN_SELENDOK), (LPARAM)combo);
    EXPECT_EQ(root, currentPath);
    EXPECT_EQ(root, Text(CHOOSER_PATH_FIELD));
    EXPECT_EQ("0:" + root, Items().at(0));
    EXPECT_EQ(-1, Selection());
    EXPECT_EQ(0, currentDepth);
}

TEST_F(ChooserDialog, EmptyTextOpensAtTheFirstDrive) {
    Open("");
    EXPECT_STREQ("c:\\", currentPath);
    EXPECT_EQ("0:c:\\", Items().at(0));
    EXPECT_EQ(0, SendMessageA(Control(CHOOSER_DRIVE_COMBO), CB_GETCURSEL, 0, 0));
}

// OK hands back the field's text: the path the chooser set there last, or
// what was typed over it; Cancel hands back nothing.
TEST_F(ChooserDialog, OkHandsBackWhatTheFieldShowsAndCancelNothing) {
    TempTree tree;
    tree.Directory("a");
    struct Case {
        const char* what;
        const char* typed;  // over the field, after going down into a
        int button;
        std::string chosen;
    } cases[] = {
        {"OK", nullptr, IDOK, tree.Path("a")},
        {"OK after typing", "D:\\typed\\elsewhere", IDOK, "D:\\typed\\elsewhere"},
        {"Cancel after typing", "D:\\typed", IDCANCEL, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        chosen = Chosen();
        Open(tree.root);
        DoubleClick(IndexOf("16:a"));
        ASSERT_EQ(tree.Path("a"), Text(CHOOSER_PATH_FIELD));
        if (row.typed) SetDlgItemTextA(chooserWindow, CHOOSER_PATH_FIELD, row.typed);
        Press(row.button);
        EXPECT_EQ(row.button == IDOK ? 1 : 0, chosen.calls);
        EXPECT_EQ(row.chosen, chosen.path);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(nullptr, chooserWindow);
    }
}

// Keys as the dialog manager and the list hand them on: Enter in the list
// opens the row with the caret and leaves the chooser open, Backspace there
// goes up; Enter anywhere else is OK. The field takes no more than 259
// characters, so that OK never hands back a part of what was typed.
TEST_F(ChooserDialog, TheKeyboardWalksAndChooses) {
    TempTree tree;
    tree.Directory("a");
    tree.Directory("a\\b");
    Open(tree.root);
    HWND list = Control(CHOOSER_DIRECTORY_LIST);
    auto key = [&](HWND to, WPARAM key) {
        SetFocus(to);
        MSG message = {to, WM_KEYDOWN, key, 1, 0, {0, 0}};
        if (!IsDialogMessageA(chooserWindow, &message)) DispatchMessageA(&message);
        Pump(10);
    };
    SendMessageA(list, LB_SETCURSEL, IndexOf("16:a"), 0);
    key(list, VK_RETURN);
    ASSERT_NE(nullptr, chooserWindow) << "Enter in the list does not close the chooser";
    EXPECT_EQ(tree.Path("a"), currentPath);
    EXPECT_EQ(tree.Path("a"), Text(CHOOSER_PATH_FIELD));
    SendMessageA(list, LB_SETCURSEL, IndexOf("24:b"), 0);
    key(list, VK_RETURN);
    EXPECT_EQ(tree.Path("a\\b"), currentPath);
    key(list, VK_BACK);
    EXPECT_EQ(tree.Path("a"), currentPath);
    EXPECT_EQ(2, Selection());
    EXPECT_EQ(0, chosen.calls);

    key(Control(CHOOSER_PATH_FIELD), VK_RETURN);
    EXPECT_EQ(nullptr, chooserWindow) << "Enter in the field is OK";
    EXPECT_EQ(tree.Path("a"), chosen.path);

    Open("C:\\");
    EXPECT_EQ(0, currentDepth);
    key(list, VK_BACK);
    EXPECT_STREQ("C:\\", currentPath) << "a root has no parent";
    EXPECT_EQ(MAX_PATH - 1, SendMessageA(Control(CHOOSER_PATH_FIELD), EM_GETLIMITTEXT, 0, 0)) << "characters";
}

TEST_F(ChooserDialog, GoingDownPastTheLongestPathIsRefused) {
    TempTree tree;
    // Levels of 50 characters up to a directory of 240 characters; below it
    // "ok" (243) and a name that would make 271.
    std::string path = tree.root;
    std::string level(50, 'L');
    // Each round adds 51 characters. A root of 20 grows to 71, 122, 173 and 224 and stops there,
    // as 275 would pass 240; a last name of 15 characters and its backslash then make 240.
    while (path.size() + 51 <= 240) {
        path += "\\" + level;
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path.size();
    }
    path += "\\" + std::string(240 - path.size() - 1, 'm');
    ASSERT_EQ(240u, path.size());
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((path + "\\ok").c_str(), nullptr));
    std::string longName(30, 'z');
    std::string full = "\\\\?\\" + path + "\\" + longName;  // too long for the ANSI calls
    ASSERT_TRUE(CreateDirectoryW(std::wstring(full.begin(), full.end()).c_str(), nullptr)) << GetLastError();

    Open(path);
    ASSERT_EQ(path, currentPath);
    std::vector<std::string> before = Items();
    int depth = currentDepth;
    int refused = IndexOf(std::to_string((depth + 1) * 8) + ":" + longName);
    // Items 0 to depth are the path's own components, so a sub-directory has to come after them.
    ASSERT_GT(refused, depth) << "the long name is listed";
    DoubleClick(refused);
    EXPECT_EQ(path, currentPath);
    EXPECT_EQ(before, Items());
    EXPECT_EQ(depth, currentDepth);

    // Shows that the length alone caused the refusal, and that the chooser still works after it.
    DoubleClick(IndexOf(std::to_string((depth + 1) * 8) + ":ok"));
    EXPECT_EQ(path + "\\ok", currentPath);
}

TEST_F(ChooserDialog, TemplateAsDesigned) {
    Open("C:\\");
    char text[64] = "";
    GetWindowTextA(chooserWindow, text, sizeof text);
    EXPECT_STREQ("Choose Directory", text);
    GetClassNameA(chooserWindow, text, sizeof text);
    EXPECT_STREQ("Install", text);
    LONG style = GetWindowLongA(chooserWindow, GWL_STYLE);
    EXPECT_EQ(WS_CAPTION, style & WS_CAPTION);
    EXPECT_EQ(0, style & WS_SYSMENU) << "no close box";

    std::vector<int> order;
    for (HWND child = GetWindow(chooserWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        order.push_back((short)GetDlgCtrlID(child));
    EXPECT_EQ((std::vector<int>{-1, 1000, -1, 1002, -1, 1003, IDOK, IDCANCEL}), order) << "each label before its control";

    LONG list = GetWindowLongA(Control(CHOOSER_DIRECTORY_LIST), GWL_STYLE);
    // (WS_VSCROLL is not looked at: the controls clear it while no scroll bar
    // is needed)
    LONG wanted =
        LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | WS_TABSTOP;
    EXPECT_EQ(wanted, list & wanted);
    EXPECT_EQ(0, list & LBS_SORT) << "indices are the order of adding";
    LONG combo = GetWindowLongA(Control(CHOOSER_DRIVE_COMBO), GWL_STYLE);
    wanted = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP;
    EXPECT_EQ(wanted, combo & wanted);
    EXPECT_EQ(0, combo & CBS_SORT);
    EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(Control(IDOK), GWL_STYLE) & 0xF);
}

// Every row holds a small icon with a pixel above and below: the list's, the
// selection field of the combo box and its drop-down rows, which get their
// height while the dialog is being made. In the template's 8-point font the
// icon is the higher of the two.
TEST_F(ChooserDialog, RowsHoldTheirIcons) {
    Open("C:\\");
    drawnRows = DrawnRows();
    // Installed after Open, so drawing done while the dialog opened is not recorded.
    chooserProcedure = (WNDPROC)SetWindowLongPtrA(chooserWindow, GWLP_WNDPROC, (LONG_PTR)RecordDrawnRows);
    HWND combo = Control(CHOOSER_DRIVE_COMBO);
    for (int id : {CHOOSER_DIRECTORY_LIST, CHOOSER_DRIVE_COMBO}) {
        // Invalidating and updating makes the control paint at once, which sends the chooser a
        // WM_DRAWITEM for each visible row.
        InvalidateRect(Control(id), nullptr, TRUE);
        UpdateWindow(Control(id));
    }
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    Pump();
    // Put back before the checks, because a failing ASSERT leaves the test early.
    SetWindowLongPtrA(chooserWindow, GWLP_WNDPROC, (LONG_PTR)chooserProcedure);

    // With small icons of 16 pixels a row is 18 high.
    int iconRow = GetSystemMetrics(SM_CYSMICON) + 2;
    for (const std::vector<int>* rows : {&drawnRows.list, &drawnRows.field, &drawnRows.dropDown}) {
        // Without this, a part that was never drawn would pass, since the loop below would have
        // nothing to compare.
        ASSERT_FALSE(rows->empty()) << "list, field, drop-down: " << drawnRows.list.size() << ", "
                                    << drawnRows.field.size() << ", " << drawnRows.dropDown.size();
        for (int height : *rows) EXPECT_EQ(iconRow, height);
    }
    EXPECT_EQ(iconRow, SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0)) << "the drop-down rows";
}

// Names of every script, as a Unicode window keeps them: each row reads back
// (LB_GETTEXT, wide) as the name it was given, and so does what the program
// reads of it; the field shows the path it was given and OK hands back what
// was typed over it. The chooser's rows come from the folder listing, so
// these are rows and texts put in by hand.
TEST_F(ChooserDialog, RowsAndTheFieldKeepNamesOfEveryScript) {
    const std::string names[] = {"Родина", "Ωmega", "字典", "Données Été", "𝄞 clef"};
    std::string opened = "C:\\Словарь\\Ωmega 字典";
    Open(opened);
    EXPECT_EQ(WideOf(opened), WideTextOf(Control(CHOOSER_PATH_FIELD))) << "the field shows the path it was given";
    HWND list = Control(CHOOSER_DIRECTORY_LIST);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(STATUS_SUCCESS, ListAddRow(listRef, name.c_str(), 16, 0, -1));
        int index = (int)SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
        WCHAR row[300] = L"";
        ASSERT_LT(SendMessageW(list, LB_GETTEXTLEN, index, 0), 300);
        SendMessageW(list, LB_GETTEXT, index, (LPARAM)row);
        EXPECT_EQ(WideOf(name), row);
        char read[LIST_ITEM_SIZE];
        ListGetText(listRef, index, read, sizeof read);
        EXPECT_EQ(name, read);
    }

    std::string typed = "C:\\Словарь\\Données Été 字典\\𝄞";
    SetWindowTextW(Control(CHOOSER_PATH_FIELD), WideOf(typed).c_str());
    Press(IDOK);
    EXPECT_EQ(typed, chosen.path);
}

// The list, the Drives box and the field show names in a font that has the
// letters of every script: a row is drawn, as the chooser draws it, with a
// glyph of its own for each letter, where the templates' bitmap font has
// only its missing glyph.
TEST_F(ChooserDialog, NamesAreDrawnWithTheirOwnGlyphs) {
    Open("C:\\");
    const std::wstring letters = L"ДжΩλ字典";
    for (int id : {CHOOSER_DIRECTORY_LIST, CHOOSER_DRIVE_COMBO, CHOOSER_PATH_FIELD}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(L"", LettersWithoutGlyph(ControlFont(Control(id)), letters));
    }
    // The templates' font, which the test must tell apart. Wine 10 links
    // even the bitmap face to fonts of other scripts: there it draws every
    // letter too, and only the name controls' own glyphs are shown.
    std::wstring withoutInTemplates = LettersWithoutGlyph(ControlFont(chooserWindow), letters);
    if (withoutInTemplates.empty())
        RecordProperty("templates_font", "draws every letter here");
    else
        EXPECT_EQ(letters, withoutInTemplates);

    // The rows as WM_DRAWITEM draws them: each letter's row against the row
    // of a letter that no font has.
    HWND list = Control(CHOOSER_DIRECTORY_LIST);
    RECT row;
    SendMessageW(list, LB_GETITEMRECT, 0, (LPARAM)&row);
    auto drawnRow = [&](WCHAR letter) {
        ListAddRow(listRef, Utf8Of(std::wstring(1, letter)).c_str(), 0, 0, -1);
        PixelCanvas canvas;
        std::vector<uint32_t> picture;
        if (OpenPixelCanvas(row.right - row.left, row.bottom - row.top, CANVAS_32_FROM_TOP, &canvas)) {
            // The list box selects its font into the DC it hands its owner.
            HGDIOBJ previous = SelectObject(canvas.dc, ControlFont(list));
            DRAWITEMSTRUCT item = {};
            item.CtlType = ODT_LISTBOX;
            item.CtlID = CHOOSER_DIRECTORY_LIST;
            item.itemID = (UINT)SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
            item.itemAction = ODA_DRAWENTIRE;
            item.hwndItem = list;
            item.hDC = canvas.dc;
            item.rcItem = RECT{0, 0, canvas.width, canvas.height};
            SendMessageW(chooserWindow, WM_DRAWITEM, CHOOSER_DIRECTORY_LIST, (LPARAM)&item);
            picture = CanvasColours(canvas);
            SelectObject(canvas.dc, previous);
        }
        ClosePixelCanvas(&canvas);
        return picture;
    };
    std::vector<uint32_t> missing = drawnRow(UNASSIGNED_LETTER);
    ASSERT_FALSE(missing.empty());
    for (WCHAR letter : letters) {
        SCOPED_TRACE(Utf8Of(std::wstring(1, letter)));
        EXPECT_NE(missing, drawnRow(letter));
    }
}

TEST_F(ChooserDialog, CreationFailureLeavesTheOwnerEnabled) {
    HINSTANCE own = instance;
    instance = GetModuleHandleA("kernel32.dll");  // holds no "Getdir"
    Status s = OpenDirectoryChooser(owner, "C:\\", RecordChosen);
    // Restored before the first check: the suite sets instance only once, and later tests create
    // their windows with it.
    instance = own;
    EXPECT_NE(STATUS_SUCCESS, s);
    EXPECT_EQ(nullptr, chooserWindow);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace
