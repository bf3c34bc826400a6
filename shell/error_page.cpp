// error_page.cpp -- shows the ErrorRecord of a failed step and lets the user
// retry, go back or abandon the installation
#include "shell/error_page.h"

#include "shell/host.h"
#include "shell/ids.h"
#include "sysops/os.h"

HWND errorWindow;
Status errorResult;

static LRESULT ErrorPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Success passes straight through. A failure is shown until the user picks
// Continue (retry) or Back. The page's messages reach ErrorPageProc through
// the route registered before it is made; a page that was never made leaves
// no route behind. If the page cannot be made, the caller gets its own
// failure back, and the record is put back as it was before the attempt, so
// that it describes that failure and not the page's creation.
Status ShowErrorPage(Status status) {
    if (status == STATUS_SUCCESS) return STATUS_SUCCESS;
    running = true;
    ErrorRecord shown = errorRecord;
    Status made = RouteWindow(ErrorPageProc);
    if (made == STATUS_SUCCESS) {
        made = OsCreateDialog(instance, "Error", mainWindow, nullptr, &errorWindow);
        if (!errorWindow) UnrouteWindow(ErrorPageProc);
    }
    if (made != STATUS_SUCCESS) {
        errorRecord = shown;
        return status;
    }
    if (errorWindow) {
        // The text names paths, in the font that has the letters of every
        // script.
        static const int nameControls[] = {ID_ERROR_TEXT};
        UseNameFont(errorWindow, nameControls, 1);
        SetControlText(errorWindow, ID_ERROR_TEXT, errorRecord.text);
        FocusControl(errorWindow, IDOK);
    }
    RunModalLoop();
    return errorResult;
}

static LRESULT CloseErrorPage(Status result) {
    (void)OsDestroyWindow(errorWindow);
    errorWindow = nullptr;
    running = false;
    errorResult = result;
    WakeModalLoop();
    return 0;
}

static LRESULT ErrorPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && lParam != 0) {
        switch (LOWORD(wParam)) {
        case IDOK:
            return CloseErrorPage(STATUS_RETRY);
        case ID_ERROR_BACK:
            return CloseErrorPage(STATUS_BACK);
        case IDCANCEL:
            ConfirmCancel(window);
            return 0;
        default:
            break;
        }
    }
    return DefDlgProcW(window, message, wParam, lParam);
}
