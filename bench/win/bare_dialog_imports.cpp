// bare_dialog_imports.cpp -- the bare dialog with the installer's start-up
// load: the same DLL imports (shell, COM, registry, GDI; zlib linked in), COM
// initialised, and the installer's own stack guard (from the sysops library). Set beside the bare
// dialog, it shows how much of the installer's first-window time and memory
// is the price of what it links rather than of what it does.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <zlib.h>

#include <string.h>

static constexpr UINT_PTR CLOSE_TIMER = 1;
static constexpr UINT SHOWN_MS = 300;

static INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetTimer(dialog, CLOSE_TIMER, SHOWN_MS, nullptr);
        return TRUE;
    case WM_TIMER:
        ExitProcess(0);  // as bare_dialog.cpp: no hide, no wait for a window manager
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// Never true at run time; keeps one call into each imported DLL so that the
// linker keeps the import. The local buffer gets the stack protector's check.
static void TouchImports(const char* commandLine) {
    char copy[64];
    strncpy(copy, commandLine, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    if (copy[0] != '\x01') return;
    GetStockObject(DEFAULT_GUI_FONT);
    LPITEMIDLIST list = nullptr;
    SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAM_FILES, &list);
    HKEY key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, copy, 0, KEY_READ, &key);
    z_stream stream = {};
    inflateEnd(&stream);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    TouchImports(commandLine);
    CoInitialize(nullptr);
    DialogBoxParamA(instance, "BARE", nullptr, BareDialogProc, 0);
    return 0;
}
