// driver.h -- drives another process's windows the way a person would: start
// the program, wait for its windows, read texts, press buttons, answer message
// boxes, work lists and combo boxes, and check what it left on disk and in the
// registry. Every wait polls with a timeout, so a hung program fails the
// caller's check instead of hanging it.
//
// Measured under Wine 8 with both processes in one prefix: texts and list
// items are read with SendMessageTimeoutA (WM_GETTEXT, LB_GETTEXT,
// CB_GETLBTEXT, LB_GETITEMDATA, LB_GETITEMRECT are carried across
// processes); presses are posted (BM_CLICK), never sent, because a press
// that opens a message box would keep a sent message waiting until the box
// is closed. Keys are real ones (SendInput): once the driver has made the
// other program's window the foreground window, they reach the control that
// has the focus there, through that program's own message loop, with the
// keyboard state (Alt, Shift) that goes with them; no window manager is
// needed for that.
#ifndef TESTS_E2E_DRIVER_H
#define TESTS_E2E_DRIVER_H

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/common/test_files.h"
#include "tests/common/test_registry.h"

namespace e2e {

constexpr DWORD WAIT_MS = 10000;  // default for every wait below

//--- processes
struct Process {
    HANDLE handle = nullptr;
    DWORD id = 0;
};

// CreateProcessA(commandLine); false when it cannot be started.
bool StartProcess(const std::string& commandLine, Process* process);
// CreateProcessW: a command line that names what the code page cannot.
bool StartProcess(const std::wstring& commandLine, Process* process);
// True with *exitCode when the process ended within timeoutMs.
bool WaitForExit(const Process& process, DWORD timeoutMs, DWORD* exitCode);
// Ends the process if it still runs (exit code 99) and closes the handle.
void EndProcess(Process* process);
// The process that owns the window, opened for waiting and for its exit
// code; an empty Process when it cannot be opened. Close it with
// EndProcess once it has ended (or to end it).
Process OpenWindowProcess(HWND window);
// The ids of the running processes whose image has that file name (no
// folder; case ignored), as the system's process list shows them.
std::vector<DWORD> ProcessesNamed(const char* imageName);

//--- windows
// The Wait... functions below return a window only once its thread has gone
// back to waiting for input (see WaitForIdle): a page found that way has all
// its texts and its focus set.
// Returns when the window's thread takes messages again (a WM_NULL sent to it
// is answered), false when it did not within a few seconds.
bool WaitForIdle(HWND window);
// A visible top-level window of the process with that class and, when title
// is given, that exact caption; none when there is none.
// processId 0 takes a window of any process.
HWND FindTopWindow(DWORD processId, const char* className, const char* title);
HWND WaitForTopWindow(DWORD processId, const char* className, const char* title, DWORD timeoutMs = WAIT_MS);
// A visible child window of parent with that class holding a control with
// that id (0: any child of the class); none when there is none.
HWND FindChildWith(HWND parent, const char* className, int controlId);
HWND WaitForChildWith(HWND parent, const char* className, int controlId, DWORD timeoutMs = WAIT_MS);
// Waits until window no longer exists.
bool WaitForGone(HWND window, DWORD timeoutMs = WAIT_MS);
// Whether the window takes input (IsWindowEnabled).
bool IsEnabled(HWND window);

//--- texts and buttons
std::string ReadText(HWND window);                   // WM_GETTEXT, "" on failure
std::string ReadControlText(HWND dialog, int id);    // of GetDlgItem(dialog, id)
bool SetControlText(HWND dialog, int id, const std::string& text);  // WM_SETTEXT
bool TypeText(HWND dialog, int id, const std::string& text);        // posted WM_CHARs
// Posts BM_CLICK to the button; returns at once, before the press is handled.
bool ClickButton(HWND dialog, int id);
// Waits until the control's text equals text; false on timeout.
bool WaitForControlText(HWND dialog, int id, const std::string& text, DWORD timeoutMs = WAIT_MS);
// The same in UTF-16, sent with the W messages (SendMessageTimeoutW): names
// outside the code page reach a Unicode window as they are, and an ANSI
// window shows what it made of them.
std::wstring ReadTextWide(HWND window);
std::wstring ReadControlTextWide(HWND dialog, int id);
bool SetControlText(HWND dialog, int id, const std::wstring& text);
bool WaitForControlText(HWND dialog, int id, const std::wstring& text, DWORD timeoutMs = WAIT_MS);

//--- the keyboard
// Makes the top-level window of `window` the foreground window, then presses
// and releases `key` (a virtual key) with `modifier` (VK_MENU for Alt,
// VK_SHIFT, 0 for none) held down, as a person types it. Returns once the
// keys are sent, before the program has taken them: a caller waits for
// what the key does.
bool PressKey(HWND window, WORD key, WORD modifier = 0);
// The control that has the keyboard focus in the window's thread.
HWND FocusOf(HWND window);

//--- message boxes (class "#32770")
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs = WAIT_MS);
// A box with that caption from any process (the uninstaller's copy shows
// the final message, from a process the caller did not start).
HWND WaitForMessageBoxTitled(const char* title, DWORD timeoutMs = WAIT_MS);
DWORD WindowProcessId(HWND window);
// A visible message box with that caption, of whichever process shows it: a
// program may show its last message from another process it started.
HWND FindMessageBoxByCaption(const char* caption);
std::string MessageBoxText(HWND box);  // the message, without the caption
std::wstring MessageBoxTextWide(HWND box);
// Presses IDYES, IDNO, IDOK ... in the box and waits until the box is gone.
bool AnswerMessageBox(HWND box, int buttonId);

//--- list and combo boxes (LBS_HASSTRINGS / CBS_HASSTRINGS)
std::vector<std::string> ReadListItems(HWND list);
std::vector<std::wstring> ReadListItemsWide(HWND list);
std::vector<uint32_t> ReadListItemData(HWND list);  // LB_GETITEMDATA of each item
int ListSelection(HWND list);  // LB_GETCURSEL, -1 for none
// LB_GETITEMRECT (an item out of view is scrolled to, LB_SETTOPINDEX), then
// posted WM_LBUTTONDOWN/UP, WM_LBUTTONDBLCLK, WM_LBUTTONUP at the item's
// centre: the list box itself selects the item and notifies its owner
// (LBN_SELCHANGE, LBN_DBLCLK).
bool DoubleClickListItem(HWND list, int index);
std::vector<std::string> ReadComboItems(HWND combo);
std::vector<std::wstring> ReadComboItemsWide(HWND combo);
std::vector<uint32_t> ReadComboItemData(HWND combo);  // CB_GETITEMDATA of each item
int ComboSelection(HWND combo);
// CB_SETCURSEL, then the notification a person's choice sends the owner
// (CBN_SELCHANGE, then CBN_SELENDOK), posted.
bool ChooseComboItem(HWND combo, int index);
// LB_GETITEMRECT (of a list box or a combo box's drop-down list), in the
// list's client coordinates; false for an index outside the list.
bool ListItemRect(HWND list, int index, RECT* rect);
int ListTopIndex(HWND list);  // LB_GETTOPINDEX, -1 on failure
// Opens (true) or closes the combo box's drop-down list (CB_SHOWDROPDOWN);
// opened, returns its list window (class "ComboLBox"), none when it did not
// come.
HWND ShowComboDropDown(HWND combo, bool shown);

//--- waiting for a condition
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = WAIT_MS) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
}

//--- pictures
// Saves what the screen shows (under a Wine virtual desktop: the desktop with
// the windows and their captions) as a 24-bit BMP file.
bool SaveScreenshot(const std::string& path);
// What the screen shows, as 0xRRGGBB pixels, rows from the top.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool CaptureScreen(ScreenPicture* picture);

//--- files and registry
// The machine's files and registry (tests/common), as part of the driver's
// vocabulary.
using ::DeleteRegistryKey;
using ::FileExists;
using ::LastWriteTime;
using ::ReadRegistryNumber;
using ::ReadRegistryText;
using ::ReadWholeFile;
using ::RegistryKeyExists;
using ::RegistryValueExists;
using ::RemoveTree;
using ::WindowsPathOf;

}  // namespace e2e

#endif
