// driver.cpp -- drives another process's windows; see driver.h
#include "tests/e2e/driver.h"

#include <string.h>
#include <tlhelp32.h>

#include "tests/common/pixel_canvas.h"

namespace e2e {

// How long one cross-process message may wait for the other program to
// answer it. The program pumps no messages while it installs, so a read may
// have to wait for that; a hung program fails the read instead.
constexpr UINT SEND_MS = 5000;

// True only says that the window answered in time; what it answered goes to result. The two must
// be kept apart, because an answer of 0 is normal for many messages. On a timeout or a hung window
// result is set to 0, so a caller's starting value does not survive a failed send.
static bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, SEND_MS, &answer);
    if (result) *result = answer;
    return sent != 0;
}

// The wide twin, needed where lParam carries text: through the W call the system treats that text
// as UTF-16, whatever the ANSI code page can hold. For messages that carry plain numbers both
// functions give the same answer.
static bool SendWideWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, SEND_MS, &answer);
    if (result) *result = answer;
    return sent != 0;
}

//--- processes

bool StartProcess(const std::string& commandLine, Process* process) {
    // The program name is taken from the command line itself, since no separate application name
    // is passed; a path with spaces must therefore arrive already quoted.
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return false;
    }
    // Only the process handle is kept. It belongs to the Process from here on and stays open until
    // EndProcess closes it; on failure the Process is left untouched.
    CloseHandle(info.hThread);
    process->handle = info.hProcess;
    process->id = info.dwProcessId;
    return true;
}

bool StartProcess(const std::wstring& commandLine, Process* process) {
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    // CreateProcessW may write into the command line it is given, so it gets a writable,
    // terminated copy and never the caller's string.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    process->handle = info.hProcess;
    process->id = info.dwProcessId;
    return true;
}

// False covers a missing handle, a timeout and an unreadable exit code alike, and exitCode is
// written only on success. The handle stays open either way, so the caller can wait again or call
// EndProcess.
bool WaitForExit(const Process& process, DWORD timeoutMs, DWORD* exitCode) {
    if (!process.handle) return false;
    if (WaitForSingleObject(process.handle, timeoutMs) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(process.handle, &code)) return false;
    *exitCode = code;
    return true;
}

// Closes the handle, and first kills the process if it still runs. A process that has already
// ended is only closed, so the call suits clean-up after a normal exit as well as after a failure.
void EndProcess(Process* process) {
    if (!process->handle) return;
    if (WaitForSingleObject(process->handle, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process->handle, 99);
        // TerminateProcess only starts the ending. The wait, at most 5 seconds, lets the process
        // really go before the caller touches files it had open.
        WaitForSingleObject(process->handle, 5000);
    }
    CloseHandle(process->handle);
    // With the handle cleared, a second EndProcess on the same Process returns at its first line
    // instead of closing a stale handle.
    process->handle = nullptr;
    process->id = 0;
}

// The rights asked for are the ones the other functions use: SYNCHRONIZE for the waits, query for
// the exit code in WaitForExit, terminate for EndProcess. The caller owns the handle. Releasing it
// through EndProcess also ends the program if it still runs.
Process OpenWindowProcess(HWND window) {
    Process process;
    DWORD id = 0;
    if (!GetWindowThreadProcessId(window, &id) || id == 0) return process;
    process.handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, id);
    if (process.handle) process.id = id;
    return process;
}

// The ids come from a snapshot, so a process listed here may have ended by the time the caller
// uses its id. An empty result means no match or no snapshot.
std::vector<DWORD> ProcessesNamed(const char* imageName) {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32 entry;
    // Process32First fails unless dwSize is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        // The comparison is on the bare file name and ignores case: an entry of "C:\dir\Setup.exe"
        // would match "setup.exe".
        const char* name = strrchr(entry.szExeFile, '\\');
        name = name ? name + 1 : entry.szExeFile;
        if (lstrcmpiA(name, imageName) == 0) ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

//--- windows

static bool HasClass(HWND window, const char* className) {
    // A class name of more than 63 characters is cut to fit and then does not match. The
    // comparison respects case, unlike the class lookup of FindWindowExA used for child windows.
    char name[64];
    if (!GetClassNameA(window, name, sizeof name)) return false;
    return strcmp(name, className) == 0;
}

// Carries the conditions into the EnumWindows callback and the match back out. A processId of 0
// accepts any process and a null title any caption; className is always compared.
struct TopWindowSearch {
    DWORD processId;
    const char* className;
    const char* title;
    HWND found;
};

// Returning TRUE passes over a window and goes on, FALSE stops the enumeration, so the first
// window that meets every condition wins. Hidden windows are passed over.
static BOOL CALLBACK MatchTopWindow(HWND window, LPARAM lParam) {
    TopWindowSearch* search = reinterpret_cast<TopWindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((search->processId != 0 && owner != search->processId) || !IsWindowVisible(window)) return TRUE;
    if (!HasClass(window, search->className)) return TRUE;
    if (search->title) {
        // A top-level window's caption is kept by the system; reading it sends
        // nothing to the other process.
        char caption[256];
        caption[0] = '\0';
        // At most 255 characters of the caption are read, so a longer title cannot match.
        GetWindowTextA(window, caption, sizeof caption);
        if (strcmp(caption, search->title) != 0) return TRUE;
    }
    search->found = window;
    return FALSE;
}

HWND FindTopWindow(DWORD processId, const char* className, const char* title) {
    TopWindowSearch search = {processId, className, title, nullptr};
    // The return value is of no use here: EnumWindows also gives FALSE when the callback stops it
    // on a match. Only found tells whether there was one.
    EnumWindows(MatchTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A sent message is handled only when the receiving thread asks for its next
// message. The program fills a page after creating it and then enters the
// page's loop, so once WM_NULL is answered the page is complete.
bool WaitForIdle(HWND window) {
    return SendWithTimeout(window, WM_NULL, 0, 0, nullptr);
}

// Waits in two stages: polls until the window exists and is visible, then lets it become idle so
// that its controls can be read. The second stage has its own limit of SEND_MS, so the call can
// last longer than timeoutMs. A window that appears but does not answer counts as not found.
HWND WaitForTopWindow(DWORD processId, const char* className, const char* title, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindTopWindow(processId, className, title)) != nullptr; }, timeoutMs);
    if (found && !WaitForIdle(found)) return nullptr;
    return found;
}

// controlId is not the child's own id but that of a control inside it, which tells apart several
// children of one class, such as dialog pages. With 0 the first visible child of the class is
// taken. Only direct children of parent are searched.
HWND FindChildWith(HWND parent, const char* className, int controlId) {
    for (HWND child = FindWindowExA(parent, nullptr, className, nullptr); child;
         child = FindWindowExA(parent, child, className, nullptr)) {
        if (IsWindowVisible(child) && (controlId == 0 || GetDlgItem(child, controlId))) return child;
    }
    return nullptr;
}

HWND WaitForChildWith(HWND parent, const char* className, int controlId, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindChildWith(parent, className, controlId)) != nullptr; }, timeoutMs);
    if (found && !WaitForIdle(found)) return nullptr;
    return found;
}

// The window must be destroyed; one that is merely hidden still counts as there.
bool WaitForGone(HWND window, DWORD timeoutMs) {
    return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

bool IsEnabled(HWND window) {
    return window && IsWindowEnabled(window);
}

//--- texts and buttons

std::string ReadText(HWND window) {
    // Asks for the length first and sizes the buffer from it. For "Next" the length is 4, the
    // buffer 5 with the terminator, and 4 characters are copied. A null window or a failed send
    // gives "", which a caller cannot tell from an empty text.
    DWORD_PTR length = 0;
    if (!window || !SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0, &length)) return "";
    std::vector<char> buffer(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendWithTimeout(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), &copied)) {
        return "";
    }
    // The length answered may be larger than the text, and the text may change between the two
    // messages, so the smaller of the two counts is used.
    return std::string(buffer.data(), copied < length ? copied : length);
}

std::string ReadControlText(HWND dialog, int id) {
    return ReadText(GetDlgItem(dialog, id));
}

// Replaces the whole text at once. Success needs both an answer in time and a nonzero one from the
// control. Unlike ClickButton, this does not check that the control is enabled.
bool SetControlText(HWND dialog, int id, const std::string& text) {
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    return control && SendWithTimeout(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &result) &&
           result;
}

std::wstring ReadTextWide(HWND window) {
    DWORD_PTR length = 0;
    if (!window || !SendWideWithTimeout(window, WM_GETTEXTLENGTH, 0, 0, &length)) return L"";
    // The buffer is counted in characters, not bytes, both here and in the size sent with
    // WM_GETTEXT.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendWideWithTimeout(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), &copied)) {
        return L"";
    }
    return std::wstring(buffer.data(), copied < length ? copied : length);
}

std::wstring ReadControlTextWide(HWND dialog, int id) {
    return ReadTextWide(GetDlgItem(dialog, id));
}

bool SetControlText(HWND dialog, int id, const std::wstring& text) {
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    return control &&
           SendWideWithTimeout(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &result) && result;
}

bool WaitForControlText(HWND dialog, int id, const std::wstring& text, DWORD timeoutMs) {
    return WaitUntil([&] { return ReadControlTextWide(dialog, id) == text; }, timeoutMs);
}

// Posted like keystrokes, one character each; the edit control inserts them
// at its caret, so a caller that wants the field replaced clears it first.
bool TypeText(HWND dialog, int id, const std::string& text) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return false;
    // The unsigned type matters for bytes above 0x7F: as a signed char, 0xE9 would be
    // sign-extended in the message to a value ending in FFFFFFE9. True means only that all
    // characters were queued; WaitForControlText shows when they have arrived.
    for (unsigned char c : text) {
        if (!PostMessageA(control, WM_CHAR, c, 1)) return false;
    }
    return true;
}

// A person cannot press a button in a disabled window, so neither can the
// driver: a disabled button or a disabled ancestor refuses the press.
static bool TakesInput(HWND window) {
    for (HWND w = window; w; w = GetParent(w)) {
        if (!IsWindowEnabled(w)) return false;
        // The walk ends at the first window that is not a child. For a popup GetParent gives the
        // owner, and a modal dialog keeps its owner disabled, so going on would refuse every
        // button of an open dialog.
        if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) break;
    }
    return true;
}

bool ClickButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (!button || !IsWindowVisible(button) || !TakesInput(button)) return false;
    // Posted, not sent: a click may open a modal dialog or start long work, and a sent message
    // would not return until that was over. True means the click was queued, so callers wait for
    // its effect.
    return PostMessageA(button, BM_CLICK, 0, 0) != 0;
}

bool WaitForControlText(HWND dialog, int id, const std::string& text, DWORD timeoutMs) {
    return WaitUntil([&] { return ReadControlText(dialog, id) == text; }, timeoutMs);
}

//--- the keyboard

static bool SendKey(WORD key, bool up) {
    INPUT input;
    memset(&input, 0, sizeof input);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &input, sizeof input) == 1;
}

// SendInput has no target window; the keys go to whatever has the foreground. So the top-level
// window is brought there first, and nothing is sent unless it gets there within 2 seconds.
bool PressKey(HWND window, WORD key, WORD modifier) {
    HWND top = GetAncestor(window, GA_ROOT);
    if (!top || !TakesInput(top)) return false;
    if (GetForegroundWindow() != top) {
        SetForegroundWindow(top);
        if (!WaitUntil([&] { return GetForegroundWindow() == top; }, 2000)) return false;
    }
    // For Alt+N the order is Alt down, N down, N up, Alt up. The modifier is released even when an
    // earlier key failed, and SendKey stands before sent in the condition so that it always runs;
    // otherwise the modifier would stay down for the whole desktop.
    bool sent = (!modifier || SendKey(modifier, false)) && SendKey(key, false) && SendKey(key, true);
    if (modifier) sent = SendKey(modifier, true) && sent;
    return sent;
}

// GetFocus sees only the calling thread's focus, so the focus of the other program is read through
// its GUI thread information. Null means no focus or a failed query.
HWND FocusOf(HWND window) {
    GUITHREADINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

//--- message boxes

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
    // "#32770" is the system's class for dialogs, which message boxes share, so any visible
    // top-level dialog of this class in the process matches.
    return WaitForTopWindow(processId, "#32770", nullptr, timeoutMs);
}

// Searches all processes, for a box whose owner's id the caller does not know; the caption alone
// picks it.
HWND WaitForMessageBoxTitled(const char* title, DWORD timeoutMs) {
    return WaitForTopWindow(0, "#32770", title, timeoutMs);
}

DWORD WindowProcessId(HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner;
}

// Looks once and does not wait, so null can simply mean that the box is not up yet.
HWND FindMessageBoxByCaption(const char* caption) {
    return FindTopWindow(0, "#32770", caption);
}

// The message is the one static of the box that holds text; the icon is a
// static too, without text.
std::string MessageBoxText(HWND box) {
    for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child;
         child = FindWindowExA(box, child, "Static", nullptr)) {
        // The type is a value within the low style bits, not a flag, so it is masked out before
        // the comparison.
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        std::string text = ReadText(child);
        if (!text.empty()) return text;
    }
    return "";
}

std::wstring MessageBoxTextWide(HWND box) {
    for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child;
         child = FindWindowExA(box, child, "Static", nullptr)) {
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        std::wstring text = ReadTextWide(child);
        if (!text.empty()) return text;
    }
    return L"";
}

// The click is only posted, so the box is still there when ClickButton returns. Waiting for it to
// go keeps the next search from finding the same box again.
bool AnswerMessageBox(HWND box, int buttonId) {
    return ClickButton(box, buttonId) && WaitForGone(box);
}

//--- list and combo boxes

// Wine 8 hands the reply of a cross-process LB_GETTEXT or CB_GETLBTEXT sent
// with SendMessageTimeoutA back in UTF-16, unconverted and twice as long as
// the ANSI buffer the length asked for. The items are therefore read with the
// wide call, into a buffer with room to spare; ReadItems converts them to
// the code page.
static std::vector<std::wstring> ReadItemsWide(HWND control, UINT getCount, UINT getLength, UINT getText,
                                               LRESULT error) {
    std::vector<std::wstring> items;
    DWORD_PTR count = 0;
    if (!control || !SendWithTimeout(control, getCount, 0, 0, &count)) return items;
    // A control that answers the count with its error value, -1, gives a negative limit, and the
    // loop does not run.
    for (int i = 0; i < static_cast<int>(count); ++i) {
        DWORD_PTR length = 0;
        // A failed item ends the reading, so the result may hold fewer items than the count, but
        // those it holds keep their index.
        if (!SendWithTimeout(control, getLength, i, 0, &length) || static_cast<LRESULT>(length) == error) break;
        std::vector<wchar_t> wide(length + 256, L'\0');
        DWORD_PTR copied = 0;
        if (!SendWideWithTimeout(control, getText, i, reinterpret_cast<LPARAM>(wide.data()), &copied)) break;
        // Ends the string within the buffer even if the reply filled it entirely.
        wide.back() = L'\0';
        items.emplace_back(wide.data());
    }
    return items;
}

static std::vector<std::string> ReadItems(HWND control, UINT getCount, UINT getLength, UINT getText, LRESULT error) {
    std::vector<std::string> items;
    for (const std::wstring& wide : ReadItemsWide(control, getCount, getLength, getText, error)) {
        char text[1024];
        // Text that does not fit in 1024 bytes makes the conversion return 0. Such an item becomes
        // an empty string rather than being dropped, so the positions still match the control's
        // indexes.
        int made = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
        items.emplace_back(made > 0 ? text : "");
    }
    return items;
}

std::vector<std::string> ReadListItems(HWND list) {
    return ReadItems(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_ERR);
}

std::vector<std::wstring> ReadListItemsWide(HWND list) {
    return ReadItemsWide(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_ERR);
}

// Keeps the low 32 bits of each item's data. An error answer looks the same as data with all bits
// set, so it is stored like any other value; only a failed send ends the loop.
static std::vector<uint32_t> ReadItemData(HWND control, UINT getCount, UINT getData) {
    std::vector<uint32_t> data;
    DWORD_PTR count = 0;
    if (!control || !SendWithTimeout(control, getCount, 0, 0, &count)) return data;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        DWORD_PTR value = 0;
        if (!SendWithTimeout(control, getData, i, 0, &value)) break;
        data.push_back(static_cast<uint32_t>(value));
    }
    return data;
}

std::vector<uint32_t> ReadListItemData(HWND list) {
    return ReadItemData(list, LB_GETCOUNT, LB_GETITEMDATA);
}

std::vector<uint32_t> ReadComboItemData(HWND combo) {
    return ReadItemData(combo, CB_GETCOUNT, CB_GETITEMDATA);
}

// LB_ERR is -1, so -1 stands both for no selection and for no answer.
int ListSelection(HWND list) {
    DWORD_PTR selection = static_cast<DWORD_PTR>(LB_ERR);
    if (!SendWithTimeout(list, LB_GETCURSEL, 0, 0, &selection)) return -1;
    return static_cast<int>(selection);
}

// Posted mouse messages go through the list's own message loop, which is what
// a real click does; only the pointer does not move.
bool DoubleClickListItem(HWND list, int index) {
    RECT item;
    memset(&item, 0, sizeof item);
    DWORD_PTR result = 0;
    if (!list || !TakesInput(list)) return false;
    if (!SendWithTimeout(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item), &result) ||
        static_cast<LRESULT>(result) == LB_ERR) {
        return false;
    }
    // An item out of view is scrolled to first, as a person would with the
    // scroll bar: to the top of the list, or as far as the list scrolls.
    RECT client;
    GetClientRect(list, &client);
    // Scrolling moves the item, so its rectangle, which is in the list's client coordinates, has
    // to be read again before the click point is worked out.
    if (item.top < client.top || item.bottom > client.bottom) {
        if (!SendWithTimeout(list, LB_SETTOPINDEX, index, 0, nullptr) ||
            !SendWithTimeout(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item), &result)) {
            return false;
        }
    }
    // An item from (0, 32) to (200, 48) is clicked at (100, 40). If that centre still lies outside
    // the client area, nothing is posted.
    LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    POINT centre = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    if (!PtInRect(&client, centre)) return false;
    // The sequence of a real double click: the second press arrives as WM_LBUTTONDBLCLK in place
    // of another WM_LBUTTONDOWN, and each press has its release.
    return PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessageA(list, WM_LBUTTONUP, 0, at) &&
           PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at) && PostMessageA(list, WM_LBUTTONUP, 0, at);
}

std::vector<std::string> ReadComboItems(HWND combo) {
    return ReadItems(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_ERR);
}

std::vector<std::wstring> ReadComboItemsWide(HWND combo) {
    return ReadItemsWide(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_ERR);
}

int ComboSelection(HWND combo) {
    DWORD_PTR selection = static_cast<DWORD_PTR>(CB_ERR);
    if (!SendWithTimeout(combo, CB_GETCURSEL, 0, 0, &selection)) return -1;
    return static_cast<int>(selection);
}

// The rectangle is in the list's client coordinates. It is zeroed first, so it does not keep old
// values when the send fails.
bool ListItemRect(HWND list, int index, RECT* rect) {
    memset(rect, 0, sizeof *rect);
    DWORD_PTR result = 0;
    return list && SendWithTimeout(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect), &result) &&
           static_cast<LRESULT>(result) != LB_ERR;
}

int ListTopIndex(HWND list) {
    DWORD_PTR top = static_cast<DWORD_PTR>(LB_ERR);
    if (!list || !SendWithTimeout(list, LB_GETTOPINDEX, 0, 0, &top)) return -1;
    return static_cast<int>(top);
}

struct DropDownSearch {
    DWORD threadId;
    HWND found;
};

// Matches by thread, not just process, since the list window belongs to the thread that owns the
// combo box.
static BOOL CALLBACK MatchDropDown(HWND window, LPARAM lParam) {
    DropDownSearch* search = reinterpret_cast<DropDownSearch*>(lParam);
    if (GetWindowThreadProcessId(window, nullptr) != search->threadId || !IsWindowVisible(window)) return TRUE;
    if (!HasClass(window, "ComboLBox")) return TRUE;
    search->found = window;
    return FALSE;
}

// The drop-down list is a top-level window of the combo box's thread while
// it is open.
HWND ShowComboDropDown(HWND combo, bool shown) {
    // Null is also the normal result of closing the list with shown false, so it signals a failure
    // only when opening.
    if (!combo || !SendWithTimeout(combo, CB_SHOWDROPDOWN, shown, 0, nullptr) || !shown) return nullptr;
    DropDownSearch search = {GetWindowThreadProcessId(combo, nullptr), nullptr};
    WaitUntil([&] {
        EnumWindows(MatchDropDown, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, 2000);
    return search.found;
}

bool ChooseComboItem(HWND combo, int index) {
    DWORD_PTR result = 0;
    if (!combo || !TakesInput(combo)) return false;
    // The control answers with the index it selected, or CB_ERR when there is no such item. An
    // index of -1 clears the selection and passes too, because the answer is then also -1.
    if (!SendWithTimeout(combo, CB_SETCURSEL, index, 0, &result) || static_cast<LRESULT>(result) != index) {
        return false;
    }
    HWND owner = GetParent(combo);
    WORD id = static_cast<WORD>(GetDlgCtrlID(combo));
    LPARAM from = reinterpret_cast<LPARAM>(combo);
    // CB_SETCURSEL does not notify the parent, so the messages a person's choice would cause are
    // posted here; without them the program would not react. The id goes in the low word and the
    // code in the high word: id 1001 with CBN_SELCHANGE (1) makes 0x000103E9.
    return PostMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), from) &&
           PostMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), from);
}

//--- pictures

bool SaveScreenshot(const std::string& path) {
    PixelCanvas canvas;
    bool ok = CaptureScreenCanvas(CANVAS_24_FROM_BOTTOM, &canvas);
    if (ok) {
        const BITMAPINFOHEADER& header = canvas.format;
        BITMAPFILEHEADER file;
        memset(&file, 0, sizeof file);
        file.bfType = 0x4D42;  // "BM"
        // A 24-bit picture has no colour table, so the pixels follow the two headers directly: 14
        // + 40 = 54 bytes. With a biSizeImage of 1440000 the file size is 1440054.
        file.bfOffBits = sizeof file + sizeof header;
        file.bfSize = file.bfOffBits + header.biSizeImage;
        HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ok = out != INVALID_HANDLE_VALUE;
        if (ok) {
            DWORD written = 0;
            // The byte count is checked after each write because a short write must count as a
            // failure. A file that was only partly written stays on disk.
            ok = WriteFile(out, &file, sizeof file, &written, nullptr) && written == sizeof file &&
                 WriteFile(out, &header, sizeof header, &written, nullptr) && written == sizeof header &&
                 WriteFile(out, canvas.bits, header.biSizeImage, &written, nullptr) && written == header.biSizeImage;
            CloseHandle(out);
        }
    }
    // Runs whether or not the capture worked, so the canvas is released on every path.
    ClosePixelCanvas(&canvas);
    return ok;
}

// The picture is filled only on success and is otherwise left as it was. The colours are taken out
// before the canvas they come from is closed.
bool CaptureScreen(ScreenPicture* picture) {
    PixelCanvas canvas;
    bool ok = CaptureScreenCanvas(CANVAS_32_FROM_TOP, &canvas);
    if (ok) {
        picture->width = canvas.width;
        picture->height = canvas.height;
        picture->pixels = CanvasColours(canvas);
    }
    ClosePixelCanvas(&canvas);
    return ok;
}


//--- files and registry

}  // namespace e2e
