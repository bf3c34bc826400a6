// planted_program.cpp -- a program of the user's, put where the uninstaller
// would take its copy from: when it runs, it writes its command line into
// PLANTED_MARKER, so that a test can tell it ran, and with what.
#include <windows.h>
#include <string.h>

int main() {
    HANDLE marker = CreateFileA(PLANTED_MARKER, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    const char* commandLine = GetCommandLineA();
    DWORD written = 0;
    WriteFile(marker, commandLine, (DWORD)strlen(commandLine), &written, nullptr);
    CloseHandle(marker);
    return 0;
}
