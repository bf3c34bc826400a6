// pages.cpp -- the five wizard pages: each opens its template in the main
// window, fills its texts, runs the page loop and tells the script which
// button ended it
#include "shell/pages.h"

#include <string.h>

#include "chooser/chooser.h"
#include "package/package.h"
#include "shell/host.h"
#include "shell/ids.h"
#include "shell/install_path.h"
#include "sysops/blocks.h"
#include "sysops/wide_text.h"

Status pageResult;
char* directoryBuffer;
uint32_t directoryBufferSize;

// A message is a button press only when it is WM_COMMAND from a control; a
// menu or accelerator command carries no control handle and is left to the
// default handling like everything else.
static bool IsControlCommand(UINT message, LPARAM lParam) {
    return message == WM_COMMAND && lParam != 0;
}

static LRESULT ClosePageWith(Status result) {
    ClosePage();
    pageResult = result;
    return 0;
}

// The Licence and Ready pages end on a forward button or Back and ask on
// Cancel; they differ only in the ids of those buttons.
static LRESULT HandleForwardOrBack(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int forwardId,
                                   int backId) {
    if (IsControlCommand(message, lParam)) {
        int id = LOWORD(wParam);
        if (id == forwardId) return ClosePageWith(STATUS_SUCCESS);
        if (id == backId) return ClosePageWith(STATUS_BACK);
        if (id == IDCANCEL) {
            ConfirmCancel(pageWindow);
            return 0;
        }
    }
    return DefDlgProcW(window, message, wParam, lParam);
}

// The three prompt pages differ only in their template, their handler, the
// ids of their three texts and what closing the main window does; the
// forward button has the focus.
static Status RunPromptPage(const char* templateName, PageHandler handler, const int (&ids)[3], const char* text1,
                            const char* text2, const char* text3, bool closeIsForward) {
    Status status = OpenPage(templateName, handler);
    if (status != STATUS_SUCCESS) return status;
    closeFinishes = closeIsForward;
    SetControlText(pageWindow, ids[0], text1);
    SetControlText(pageWindow, ids[1], text2);
    SetControlText(pageWindow, ids[2], text3);
    FocusControl(pageWindow, IDOK);
    RunModalLoop();
    return STATUS_SUCCESS;
}

//--- Prompt1 (welcome)

Status ShowPrompt1(const char* text1, const char* text2, const char* text3) {
    static const int ids[3] = {ID_PROMPT1_TEXT1, ID_PROMPT1_TEXT2, ID_PROMPT1_TEXT3};
    return RunPromptPage("Prompt1", Prompt1Proc, ids, text1, text2, text3, false);
}

LRESULT Prompt1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsControlCommand(message, lParam)) {
        switch (LOWORD(wParam)) {
        case IDOK:
            ClosePage();
            return 0;
        case IDCANCEL:
            ConfirmCancel(pageWindow);
            return 0;
        default:
            break;
        }
    }
    return DefDlgProcW(window, message, wParam, lParam);
}

//--- Licence

// The entry's bytes lie in the package, which is never written and carries
// no terminator; the control gets a terminated heap copy. Without the copy
// (no memory, or a size that cannot be one block) the control keeps its text.
// The text is read as UTF-8, the program's own text (licence.txt is ASCII,
// which UTF-8 reads the same), never in the code page of the system it runs
// on; a byte-order mark before it is not shown, and a byte that is not UTF-8
// shows as U+FFFD.
static void ShowEntryText(const char* entryName) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    GetStoredEntryData(entryName, &data, &size);
    if (!data) return;
    void* copy = nullptr;
    if (size < 0x7FFFFFFFu && AllocateBlock(&copy, static_cast<int32_t>(size + 1)) == STATUS_SUCCESS && copy) {
        uint32_t skipped = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        memcpy(copy, data + skipped, size - skipped);
        static_cast<char*>(copy)[size - skipped] = '\0';
        SetControlText(pageWindow, ID_LICENCE_TEXT, static_cast<const char*>(copy));
        FreeBlock(&copy);
    }
    ReleaseStoredEntryData(&data);
}

Status ShowLicencePage(const char* heading, const char* footer, const char* licenceText, const char* entryName) {
    Status status = OpenPage("Licence", LicenceProc);
    if (status != STATUS_SUCCESS) return status;
    SetControlText(pageWindow, ID_LICENCE_HEADING, heading);
    SetControlText(pageWindow, ID_LICENCE_FOOTER, footer);
    if (licenceText) SetControlText(pageWindow, ID_LICENCE_TEXT, licenceText);
    if (entryName) ShowEntryText(entryName);
    // The focus goes to the text so that the keyboard scrolls it.
    FocusControl(pageWindow, ID_LICENCE_TEXT);
    RunModalLoop();
    return pageResult;
}

// The page has no default button and knows no id 1: Enter in the text does
// not agree on the user's behalf.
LRESULT LicenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleForwardOrBack(window, message, wParam, lParam, ID_LICENCE_AGREE, ID_LICENCE_BACK);
}

//--- Directory

// The field takes no more than a path's 259 characters, and no more than the
// buffer holds (pathSize, at least 2), so that what is read back is all that
// was typed or pasted and a count made of it is the user's own: without the
// limit, a longer text would be cut unseen when it is read. Text set from
// outside (WM_SETTEXT) is not held to the limit; Continue shows what it
// took. The field shows its path in the name font, which has the letters of
// every script.
Status ShowDirectoryPage(const char* explanation, char* path, uint32_t pathSize) {
    Status status = OpenPage("Directory", DirectoryProc);
    if (status != STATUS_SUCCESS) return status;
    SetControlText(pageWindow, ID_DIRECTORY_TEXT, explanation);
    static const int nameControls[] = {ID_DIRECTORY_PATH};
    UseNameFont(pageWindow, nameControls, 1);
    uint32_t limit = pathSize - 1 < CONTROL_TEXT_UNITS ? pathSize - 1 : CONTROL_TEXT_UNITS;
    SendDlgItemMessageW(pageWindow, ID_DIRECTORY_PATH, EM_LIMITTEXT, limit, 0);
    SetControlText(pageWindow, ID_DIRECTORY_PATH, path);
    FocusControl(pageWindow, IDOK);
    directoryBuffer = path;
    directoryBufferSize = pathSize;
    RunModalLoop();
    return pageResult;
}

// The chooser's OK: the chosen path replaces the text of the path field; the
// caller's buffer changes only when the page is left.
Status DirectoryChosen(const char* path) {
    return SetControlText(pageWindow, ID_DIRECTORY_PATH, path);
}

// The chooser takes what it needs from the initial path during the call, so
// the buffer need not outlive it.
static void BrowseForDirectory() {
    char initialPath[PATH_UTF8_SIZE];
    initialPath[0] = '\0';
    GetControlText(pageWindow, ID_DIRECTORY_PATH, initialPath, sizeof initialPath);
    (void)OpenDirectoryChooser(pageWindow, initialPath, DirectoryChosen);
}

// Continue takes the path in the form the system gives it, the one that the
// install checks, creates and records, and shows that form in the field.
// It is made in place and never longer, so it cannot fail here.
static void TakeDirectoryPath(HWND window) {
    GetControlText(window, ID_DIRECTORY_PATH, directoryBuffer, directoryBufferSize);
    (void)NormaliseInstallPath(directoryBuffer, directoryBuffer, directoryBufferSize);
    SetControlText(window, ID_DIRECTORY_PATH, directoryBuffer);
}

// Back keeps the edited path too, as typed, so that it is not lost on the
// way back.
LRESULT DirectoryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsControlCommand(message, lParam)) {
        switch (LOWORD(wParam)) {
        case IDOK:
            TakeDirectoryPath(window);
            return ClosePageWith(STATUS_SUCCESS);
        case ID_DIRECTORY_BACK:
            GetControlText(window, ID_DIRECTORY_PATH, directoryBuffer, directoryBufferSize);
            return ClosePageWith(STATUS_BACK);
        case ID_DIRECTORY_BROWSE:
            BrowseForDirectory();
            return 0;
        case IDCANCEL:
            ConfirmCancel(pageWindow);
            return 0;
        default:
            break;
        }
    }
    return DefDlgProcW(window, message, wParam, lParam);
}

//--- Prompt2 (ready)

Status ShowPrompt2(const char* text1, const char* text2, const char* text3) {
    static const int ids[3] = {ID_PROMPT2_TEXT1, ID_PROMPT2_TEXT2, ID_PROMPT2_TEXT3};
    Status status = RunPromptPage("Prompt2", Prompt2Proc, ids, text1, text2, text3, false);
    return status != STATUS_SUCCESS ? status : pageResult;
}

LRESULT Prompt2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleForwardOrBack(window, message, wParam, lParam, IDOK, ID_PROMPT2_BACK);
}

//--- Prompt3 (finish): no Back and no Cancel; everything is installed, so
//    closing the main window finishes as OK does, with no question

Status ShowPrompt3(const char* text1, const char* text2, const char* text3) {
    static const int ids[3] = {ID_PROMPT3_TEXT1, ID_PROMPT3_TEXT2, ID_PROMPT3_TEXT3};
    return RunPromptPage("Prompt3", Prompt3Proc, ids, text1, text2, text3, true);
}

LRESULT Prompt3Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsControlCommand(message, lParam) && LOWORD(wParam) == IDOK) {
        ClosePage();
        return 0;
    }
    return DefDlgProcW(window, message, wParam, lParam);
}
