// dialog_items.cpp -- the module instance and the control helpers that the
// dialog host, the pages and the directory chooser share
#include "sysops/dialog_items.h"

#include "sysops/os.h"

HINSTANCE instance;

Status SetControlText(HWND dialog, int id, const char* text) {
    SetDlgItemTextA(dialog, id, text);
    return STATUS_SUCCESS;
}

Status GetControlText(HWND dialog, int id, char* buffer, uint32_t size) {
    GetDlgItemTextA(dialog, id, buffer, static_cast<int>(size));
    return STATUS_SUCCESS;
}

// Callers do not look at the outcome; a failure only rewrites the ErrorRecord.
Status FocusControl(HWND dialog, int id) {
    HWND control;
    Status status = OsGetDlgItem(dialog, id, &control);
    if (status != STATUS_SUCCESS) return status;
    HWND previous;
    return OsSetFocus(control, &previous);
}
