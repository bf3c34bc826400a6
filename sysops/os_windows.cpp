// os_windows.cpp -- wrappers of the window calls
#include "sysops/os.h"

Status OsCreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC dialogProc, HWND* window) {
    *window = CreateDialogParamA(instance, templateName, parent, dialogProc, 0);
    if (*window) return STATUS_SUCCESS;
    return RecordLastError("CreateDialog", nullptr);
}

Status OsDestroyWindow(HWND window) {
    if (DestroyWindow(window)) return STATUS_SUCCESS;
    return RecordLastError("DestroyWindow", nullptr);
}

Status OsGetDlgItem(HWND dialog, int id, HWND* control) {
    *control = GetDlgItem(dialog, id);
    if (*control) return STATUS_SUCCESS;
    return RecordLastError("GetDlgItem", nullptr);
}

// SetFocus returns the window that had the focus, which is none when no window
// of the thread had it; only a last error makes that a failure.
Status OsSetFocus(HWND window, HWND* previous) {
    SetLastError(0);
    *previous = SetFocus(window);
    if (*previous) return STATUS_SUCCESS;
    return RecordLastError("SetFocus", nullptr);
}
