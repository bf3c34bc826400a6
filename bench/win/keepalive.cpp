// keepalive.cpp -- holds one hidden window open in the prefix for the whole
// benchmark run. Wine closes its desktop about a second after the last window
// goes away, and the next program then pays for a new one; with this window
// alive every measured program finds the desktop ready. Ended by the run's
// wineserver -k.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "BenchKeepAlive";
    if (!RegisterClassA(&windowClass)) return 1;
    if (!CreateWindowExA(0, "BenchKeepAlive", "keepalive", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, instance,
                         nullptr))
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
