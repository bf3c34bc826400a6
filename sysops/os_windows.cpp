// os_windows.cpp -- wrappers of the window calls
#include "sysops/os.h"

#include "sysops/wide_text.h"

// The dialog is a Unicode window, as its class is: every text it stores is
// kept as the W calls give it.
Status OsCreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC dialogProc, HWND* window) {
    *window = nullptr;
    WCHAR name[64];
    Status status = Utf8ToWide(templateName, name, sizeof name / sizeof name[0], "CreateDialog");
    if (status != STATUS_SUCCESS) return status;
    *window = CreateDialogParamW(instance, name, parent, dialogProc, 0);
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
