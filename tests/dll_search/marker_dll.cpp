// marker_dll.cpp -- the DLL planted beside a program under a system DLL's
// name. Being loaded is all it does: DllMain makes the file "<its own
// path>.loaded", and it exports PlantedCopy so that a probe can tell it from
// the system's copy.
#include <windows.h>

#include "tests/dll_search/planted.h"

extern "C" __declspec(dllexport) int PlantedCopy() {
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH + sizeof PLANTED_MARKER_SUFFIX];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    lstrcatA(path, PLANTED_MARKER_SUFFIX);
    HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    return TRUE;
}
