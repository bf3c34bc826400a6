// tamper.cpp -- what another program of the user might try on the
// uninstaller's copy: "tamper write PATH" opens it for writing, "tamper
// rename PATH" renames it (to PATH.moved), "tamper delete PATH" deletes it.
// The exit code is 0 when that worked, else the system's error code.
#include <windows.h>
#include <string.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return -1;
    const char* action = argv[1];
    const char* path = argv[2];
    BOOL done = FALSE;
    if (strcmp(action, "write") == 0) {
        HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        done = file != INVALID_HANDLE_VALUE;
        if (done) CloseHandle(file);
    } else if (strcmp(action, "rename") == 0) {
        done = MoveFileA(path, (std::string(path) + ".moved").c_str());
    } else if (strcmp(action, "delete") == 0) {
        done = DeleteFileA(path);
    } else {
        return -1;
    }
    return done ? 0 : (int)GetLastError();
}
