// The dialog host and the pages run in this process on the real templates.
// A driver window of its own class (not "Install") gets a timer; its timer
// message is pumped by the page's own loop and then acts on the page the way
// a user would, so each page function runs exactly as in setup.exe.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <functional>
#include <string>

#include "chooser/chooser.h"
#include "shell/error_page.h"
#include "shell/host.h"
#include "shell/ids.h"
#include "shell/pages.h"
#include "sysops/os.h"
#include "sysops/wide_text.h"
#include "tests/common/glyphs.h"

namespace {

std::function<void()> pendingAction;
int driverMessages;  // WM_APP messages that reached the driver window
HWND driver;

constexpr UINT_PTR ACT_TIMER = 1;
constexpr UINT_PTR RESCUE_TIMER = 2;

// A page the action forgot to close is closed here, so that a broken page
// fails its test instead of hanging the run.
LRESULT CALLBACK DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == ACT_TIMER) {
        KillTimer(window, ACT_TIMER);
        std::function<void()> action = pendingAction;
        pendingAction = nullptr;
        if (action) action();
        return 0;
    }
    if (message == WM_TIMER && wParam == RESCUE_TIMER) {
        KillTimer(window, RESCUE_TIMER);
        ADD_FAILURE() << "the page was still open after 5 s";
        if (pageWindow) ClosePage();
        if (errorWindow) {
            DestroyWindow(errorWindow);
            errorWindow = nullptr;
            running = false;
        }
        return 0;
    }
    if (message == WM_APP) {
        ++driverMessages;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs `action` from inside the next page loop.
void WhenPageShows(std::function<void()> action) {
    pendingAction = std::move(action);
    SetTimer(driver, ACT_TIMER, 20, nullptr);
    SetTimer(driver, RESCUE_TIMER, 5000, nullptr);
}

void Press(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string TextOf(HWND dialog, int id) {
    char text[1024];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class HostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        instance = GetModuleHandleA(nullptr);
        ASSERT_EQ(0, RegisterInstallClass());
        ASSERT_EQ(STATUS_SUCCESS, OsCreateDialog(instance, "Install", nullptr, nullptr, &mainWindow));
        // Shown as in setup.exe: the repaint where a closed page was is what
        // wakes the loop to leave.
        ShowWindow(mainWindow, SW_SHOW);
        WNDCLASSA driverClass = {};
        driverClass.lpfnWndProc = DriverProc;
        driverClass.hInstance = instance;
        driverClass.lpszClassName = "HostTestDriver";
        ASSERT_NE(0, RegisterClassA(&driverClass));
        driver = CreateWindowA("HostTestDriver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(nullptr, driver);
    }
    void TearDown() override {
        KillTimer(driver, RESCUE_TIMER);
        EXPECT_EQ(nullptr, pageWindow);
        EXPECT_EQ(nullptr, errorWindow);
    }
};

int handlerCalls;
int handlerInitDialogs;
LRESULT CountingHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++handlerCalls;
    if (message == WM_INITDIALOG) ++handlerInitDialogs;
    return DefDlgProcA(window, message, wParam, lParam);
}

TEST_F(HostTest, PageHandlerGetsNoCreationMessagesAndClosingClearsTheHost) {
    handlerCalls = handlerInitDialogs = 0;
    running = false;
    ASSERT_EQ(STATUS_SUCCESS, OpenPage("Prompt1", CountingHandler));
    EXPECT_EQ(0, handlerInitDialogs);
    EXPECT_EQ(0, handlerCalls) << "creation messages must fall to the default dialog handling";
    EXPECT_TRUE(running);
    EXPECT_EQ(mainWindow, GetParent(pageWindow));
    SendMessageA(pageWindow, WM_USER, 0, 0);
    EXPECT_EQ(1, handlerCalls);

    HWND page = pageWindow;
    EXPECT_EQ(STATUS_SUCCESS, ClosePage());
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(nullptr, pageWindow);
    EXPECT_EQ(nullptr, pageHandler);
    EXPECT_FALSE(running);
}

TEST_F(HostTest, MissingTemplateFailsAndLeavesTheHostAlone) {
    running = false;
    Status status = OpenPage("NoSuchTemplate", CountingHandler);
    EXPECT_NE(STATUS_SUCCESS, status);
    EXPECT_NE(nullptr, strstr(errorRecord.text, "(CreateDialog)")) << errorRecord.text;
    EXPECT_EQ(nullptr, pageWindow);
    EXPECT_EQ(nullptr, pageHandler);
    EXPECT_FALSE(running);
}

// The message that wakes the loop after the page closed is taken from the
// queue but not dispatched.
TEST_F(HostTest, LoopLeavesWithoutDispatchingTheMessageAfterTheClose) {
    driverMessages = 0;
    WhenPageShows([] {
        PostMessageA(driver, WM_APP, 0, 0);
        Press(pageWindow, IDOK);
    });
    EXPECT_EQ(STATUS_SUCCESS, ShowPrompt3("a", "b", "c"));
    EXPECT_EQ(0, driverMessages);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, driver, WM_APP, WM_APP, PM_REMOVE)) << "the message was left queued";
}

TEST_F(HostTest, CommandsWithoutAControlAndUnknownIdsLeaveThePageOpen) {
    Status result = STATUS_SUCCESS;
    WhenPageShows([&] {
        HWND page = pageWindow;
        // A menu or accelerator command for Back, and id 1, which the
        // Licence page does not know (it has no default button).
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(ID_LICENCE_BACK, 0), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, ID_LICENCE_AGREE)));
        EXPECT_EQ(page, pageWindow);
        EXPECT_TRUE(IsWindow(page));
        Press(page, ID_LICENCE_BACK);
    });
    result = ShowLicencePage("heading", "footer", "literal text", nullptr);
    EXPECT_EQ(STATUS_BACK, result);
}

TEST_F(HostTest, PagesPutEachTextIntoItsControl) {
    struct Row {
        const char* what;
        std::function<Status()> show;
        int ids[3];
        int closeWith;
        Status expected;
    };
    const Row rows[] = {
        {"Prompt1", [] { return ShowPrompt1("one", "two", ""); }, {1011, 1012, 1013}, IDOK, STATUS_SUCCESS},
        {"Prompt2", [] { return ShowPrompt2("one", "two", ""); }, {1014, 1015, 1016}, ID_PROMPT2_BACK, STATUS_BACK},
        {"Prompt3", [] { return ShowPrompt3("one", "two", ""); }, {1018, 1019, 1020}, IDOK, STATUS_SUCCESS},
        {"Licence, literal text kept when the entry is not found",
         [] { return ShowLicencePage("one", "two", "", "no such entry"); }, {1028, 1029, 1003}, ID_LICENCE_AGREE,
         STATUS_SUCCESS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WhenPageShows([&] {
            EXPECT_EQ("one", TextOf(pageWindow, row.ids[0]));
            EXPECT_EQ("two", TextOf(pageWindow, row.ids[1]));
            EXPECT_EQ("", TextOf(pageWindow, row.ids[2]));
            Press(pageWindow, row.closeWith);
        });
        EXPECT_EQ(row.expected, row.show());
    }
}

// The path field's text as the field goes.
WNDPROC fieldProc;
std::string* fieldShown;
LRESULT CALLBACK RecordFieldText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) *fieldShown = Utf8Of(WideTextOf(window));
    return CallWindowProcW(fieldProc, window, message, wParam, lParam);
}

TEST_F(HostTest, DirectoryPageReadsTheEditedPathBackOnBothButtons) {
    struct Row {
        const char* what;
        int button;
        uint32_t size;
        const char* typed;
        Status expected;
        const char* path;
    };
    const Row rows[] = {
        {"Continue", IDOK, MAX_PATH, "D:\\typed", STATUS_SUCCESS, "D:\\typed"},
        {"Continue takes the normal form", IDOK, MAX_PATH, "D:/typed. \\Dict  ", STATUS_SUCCESS, "D:\\typed\\Dict"},
        {"Back keeps the edit too, as typed", ID_DIRECTORY_BACK, MAX_PATH, "D:/back ", STATUS_BACK, "D:/back "},
        {"cut to the buffer size less one", IDOK, 8, "C:\\abcdefgh", STATUS_SUCCESS, "C:\\abcd"},
        {"names of every script, exactly", IDOK, PATH_UTF8_SIZE, "C:\\Словарь\\Données Été 字典\\𝄞",
         STATUS_SUCCESS, "C:\\Словарь\\Données Été 字典\\𝄞"},
        {"cut between two characters", IDOK, 8, "C:\\Дом", STATUS_SUCCESS, "C:\\До"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char path[PATH_UTF8_SIZE] = "C:\\start";
        std::string shown;
        WhenPageShows([&] {
            EXPECT_EQ("explanation", TextOf(pageWindow, ID_DIRECTORY_TEXT));
            EXPECT_EQ("C:\\start", TextOf(pageWindow, ID_DIRECTORY_PATH));
            HWND field = GetDlgItem(pageWindow, ID_DIRECTORY_PATH);
            EXPECT_EQ(row.size - 1 < 259 ? row.size - 1 : 259, SendMessageW(field, EM_GETLIMITTEXT, 0, 0))
                << "the field takes what the buffer holds, and a path's 259 characters";
            EXPECT_EQ(L"", LettersWithoutGlyph(ControlFont(field), L"ДΩ字")) << "the field's font";
            SetWindowTextW(field, WideOf(row.typed).c_str());
            EXPECT_STREQ("C:\\start", path) << "the buffer changes only when the page is left";
            // What the field shows as the button's press ends the page.
            fieldShown = &shown;
            fieldProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordFieldText)));
            Press(pageWindow, row.button);
        });
        EXPECT_EQ(row.expected, ShowDirectoryPage("explanation", path, row.size));
        EXPECT_STREQ(row.path, path);
        EXPECT_EQ(row.path, shown) << "the field shows what the page took";
    }
}

TEST_F(HostTest, ErrorPageShowsTheRecordAndAnswersRetryOrBack) {
    EXPECT_EQ(STATUS_SUCCESS, ShowErrorPage(STATUS_SUCCESS)) << "success shows nothing";

    struct Row {
        int button;
        Status expected;
    };
    const Row rows[] = {{IDOK, STATUS_RETRY}, {ID_ERROR_BACK, STATUS_BACK}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        const char* text = "Invalid name.\r\n(CreateFile) (123) (C:\\Врем 字\\Ωmega.log)";
        Status failure = RecordErrorText(123, "%s", text);
        WhenPageShows([&] {
            ASSERT_NE(nullptr, errorWindow);
            HWND shown = GetDlgItem(errorWindow, ID_ERROR_TEXT);
            EXPECT_EQ(WideOf(text), WideTextOf(shown)) << "the record's text, unmangled";
            EXPECT_EQ(L"", LettersWithoutGlyph(ControlFont(shown), L"ВремΩ字")) << "the text's font";
            EXPECT_EQ(GetDlgItem(errorWindow, IDOK), GetFocus()) << "Continue has the focus";
            EXPECT_EQ(mainWindow, GetWindow(errorWindow, GW_OWNER));
            SendMessageA(errorWindow, WM_COMMAND, MAKEWPARAM(row.button, 0), 0);  // no control: ignored
            ASSERT_NE(nullptr, errorWindow);
            Press(errorWindow, row.button);
        });
        // Nothing is left to repaint when the error page goes (Wine keeps the
        // contents of the window below), so only the host's own wake-up ends
        // the loop before the rescue timer would.
        DWORD started = GetTickCount();
        EXPECT_EQ(row.expected, ShowErrorPage(failure));
        EXPECT_LT(GetTickCount() - started, 4000u) << "the loop did not wake after the error page closed";
    }
}

int RouteRows() {
    int rows = 0;
    for (const WindowRoute& route : windowRoutes) rows += route.handler != nullptr;
    return rows;
}

// A route lives as long as its window: the error page's row takes the page
// while it is made and goes after its last message. A window that was never
// made (this executable has no "Getdir" template) leaves no row, which
// would otherwise take the next window in no row.
TEST_F(HostTest, ARouteGoesWithItsWindow) {
    ASSERT_EQ(0, RouteRows());
    Status failure = RecordErrorText(5, "Access is denied.");
    WhenPageShows([&] {
        ASSERT_NE(nullptr, errorWindow);
        EXPECT_EQ(1, RouteRows());
        bool routed = false;
        for (const WindowRoute& route : windowRoutes) routed = routed || (route.handler && route.window == errorWindow);
        EXPECT_TRUE(routed) << "the row took the page while it was made";
        Press(errorWindow, ID_ERROR_BACK);
    });
    EXPECT_EQ(STATUS_BACK, ShowErrorPage(failure));
    EXPECT_EQ(0, RouteRows()) << "the row went with the page";

    EXPECT_NE(STATUS_SUCCESS, OpenDirectoryChooser(mainWindow, "C:\\", nullptr));
    EXPECT_EQ(nullptr, chooserWindow);
    EXPECT_EQ(0, RouteRows()) << "a chooser that was never made left its row";
}

}  // namespace
