// host.cpp -- the window class every dialog of the program uses, its routing
// window procedure, and the page host: one page slot, one handler slot and
// the flag that keeps the nested message loop running
#include "shell/host.h"

#include <stdlib.h>
#include <string.h>

#include "sysops/os.h"
#include "sysops/shown_text.h"

HWND mainWindow;
HWND pageWindow;
PageHandler pageHandler;
bool running;
bool closeFinishes;

static const WCHAR INSTALL_CLASS[] = L"Install";

// Set while the Cancel question is open, and for good once it was answered
// Yes. The program's windows then act on no command: a click posted to a
// button reaches it even while its window is disabled, and one that got
// through would let the script take another step before the process ends.
static bool commandsHeld;

// Every template names this class, so every window of the program, pages and
// chooser included, reaches InstallWindowProc. DLGWINDOWEXTRA (30 bytes) is
// the space the dialog manager keeps for itself in a class used by templates.
// The class is registered with the W call, so that its windows are Unicode
// windows: the texts they store are UTF-16, never passed through the code
// page.
int RegisterInstallClass() {
    WNDCLASSW windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = 0;
    windowClass.lpfnWndProc = InstallWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"!Install");
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = INSTALL_CLASS;
    ATOM atom = RegisterClassW(&windowClass);
    if ((atom & 0xFFFF) != 0) return 0;
    ShowMessageBox(nullptr, "Failed to register Install class", "Install", MB_ICONERROR);
    return 1;
}

// Hands the message to whoever owns the window: the main window and the
// current page are the host's own; any other window goes to the handler that
// its opener registered in the window routes, from its first message (the
// chooser's owner-drawn controls ask for their row heights while it is being
// made, and only the chooser answers that) to its last, after which its row
// goes. A page that is still being created is not yet in pageWindow, and no
// route waits for a window then, so its creation messages fall through to
// the default dialog handling.
LRESULT CALLBACK InstallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (commandsHeld && message == WM_COMMAND) return 0;
    if (window == mainWindow) return MainWindowProc(window, message, wParam, lParam);
    if (window == pageWindow) {
        if (pageHandler) return pageHandler(window, message, wParam, lParam);
        return DefDlgProcW(window, message, wParam, lParam);
    }
    WindowHandler handler = WindowHandlerOf(window);
    if (!handler) return DefDlgProcW(window, message, wParam, lParam);
    LRESULT result = handler(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) UnrouteWindow(handler);
    return result;
}

// The main window is never destroyed by the program, so WM_DESTROY needs no
// work. The close box (Alt+F4, the system menu's Close) asks to stop and then
// still gets the default handling, which for a dialog without a Cancel
// button does nothing further; on the Finish page, after everything is
// installed, it closes the page as its OK does.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        return 0;
    case WM_CLOSE:
        if (closeFinishes && pageWindow) return ClosePage();
        ConfirmCancel(mainWindow);
        return DefDlgProcW(window, message, wParam, lParam);
    default:
        return DefDlgProcW(window, message, wParam, lParam);
    }
}

// The window is stored only when the creation call returns, so the page's
// handler sees none of the creation messages.
Status OpenPage(const char* templateName, PageHandler handler) {
    Status status = OsCreateDialog(instance, templateName, mainWindow, nullptr, &pageWindow);
    if (status == STATUS_SUCCESS) {
        pageHandler = handler;
        running = true;
    }
    return status;
}

// The loop leaves only when it fetches a message after the close. Windows
// sends the repaint of what the page covered; Wine may keep the uncovered
// contents and send nothing, so a message that does nothing is posted to be
// sure the loop wakes at once.
void WakeModalLoop() {
    PostMessageW(mainWindow, WM_NULL, 0, 0);
}

// The handler still receives the messages of the destruction, since pageWindow
// is cleared only afterwards.
Status ClosePage() {
    (void)OsDestroyWindow(pageWindow);
    pageWindow = nullptr;
    pageHandler = nullptr;
    closeFinishes = false;
    running = false;
    WakeModalLoop();
    return STATUS_SUCCESS;
}

// The nearest window of the Install class at or above the given one: the page
// for its controls, the chooser for its controls, or none.
static HWND FindKeyboardDialog(HWND window) {
    while (window &&
           reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)) != InstallWindowProc) {
        window = GetParent(window);
    }
    return window;
}

// Runs until the handler of the current page or the error page clears
// `running`. The flag is tested after each fetch, so the message that wakes
// the loop after a close (normally the repaint of the main window) is left
// undispatched. WM_QUIT while a page still waits means the user chose to stop
// (or the program is draining its queue at the end): the process ends here,
// with the code that the quit message carries.
void RunModalLoop() {
    MSG message;
    for (;;) {
        if (GetMessageW(&message, nullptr, 0, 0) == 0) break;
        if (!running) break;
        HWND dialog = FindKeyboardDialog(message.hwnd);
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (running) exit((int)message.wParam);
}

// The quit path that every way out of the program takes: the queue is
// drained with `running` set, so RunModalLoop ends the process with this
// code when it reaches the WM_QUIT posted here.
void QuitProgram(int exitCode) {
    PostQuitMessage(exitCode);
    running = true;
    RunModalLoop();
    exit(exitCode);
}

// The question holds every window of the program, whichever one asked: the
// message box disables the top-level window of its owner (and enables it
// again before it goes, so that it becomes active again); the other
// top-level windows, the main window and every routed one beside it, are
// disabled here, and after No only those that were enabled before are
// enabled again. A second question while one is open is not asked. After Yes
// nothing is given back: the loop that runs ends the process at WM_QUIT.
void ConfirmCancel(HWND owner) {
    if (commandsHeld) return;
    commandsHeld = true;
    HWND asking = GetAncestor(owner, GA_ROOT);
    HWND windows[1 + WINDOW_ROUTE_COUNT];
    int count = 0;
    windows[count++] = mainWindow;
    for (const WindowRoute& route : windowRoutes) {
        if (route.handler && route.window) windows[count++] = route.window;
    }
    bool held[1 + WINDOW_ROUTE_COUNT] = {};
    for (int i = 0; i < count; i++) {
        if (windows[i] && windows[i] != asking) held[i] = !EnableWindow(windows[i], FALSE);
    }
    int answer = ShowMessageBox(owner, "Do you want to stop installation?", "Install", MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        PostQuitMessage(0);
        return;
    }
    for (int i = 0; i < count; i++) {
        if (held[i]) EnableWindow(windows[i], TRUE);
    }
    commandsHeld = false;
}
