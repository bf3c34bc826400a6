// bare_dialog.cpp -- the floor under the installers: one empty dialog from a
// template, shown for a moment, then the process ends. Its first-window time
// and peak memory are what any dialog program pays under this Wine.
//
// It ends with ExitProcess rather than EndDialog: hiding a captioned window
// makes Wine's X driver wait two seconds for a window manager that Xvfb does
// not have, which only slows the benchmark down.
#include <windows.h>

static constexpr UINT_PTR CLOSE_TIMER = 1;
static constexpr UINT SHOWN_MS = 300;

static INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetTimer(dialog, CLOSE_TIMER, SHOWN_MS, nullptr);
        return TRUE;
    case WM_TIMER:
        ExitProcess(0);
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    DialogBoxParamA(instance, "BARE", nullptr, BareDialogProc, 0);
    return 0;
}
