// shell_folder.cpp -- component services, the shell's version and the
// default install directory below Program Files
#include "sysops/shell_folder.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <string.h>

#include "sysops/dll_search.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/wide_text.h"

uint32_t shellVersion;

namespace {

// What a library's DllGetVersion fills; only the two versions are used.
struct VersionInfo {
    DWORD size;  // set by the caller
    DWORD major;
    DWORD minor;
    DWORD build;
    DWORD platform;
};
static_assert(sizeof(VersionInfo) == 20);

using DllGetVersionFunction = HRESULT(CALLBACK*)(VersionInfo*);

// CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE: the folder, created when missing.
constexpr int PROGRAM_FILES_FOLDER = 0x8026;

// Shells before 5.0 know no Program Files folder identifier.
constexpr uint32_t FIRST_SHELL_WITH_PROGRAM_FILES = 0x50000;

const char FALLBACK_PROGRAM_FILES[] = "C:\\Program Files";

}  // namespace

// Component services stay initialised until the process ends; a failure here
// shows later, as a failing shell call with a text of its own. The shell
// library is named by its path in the system directory, never searched for.
Status InitShellServices() {
    CoInitialize(nullptr);
    char library[PATH_SIZE];
    shellVersion = SystemLibraryPath("Shell32.dll", library, sizeof library) ? GetShellVersion(library) : 0;
    return STATUS_SUCCESS;
}

// major << 16 | minor of the library, or 0 when the library, its version
// function or the version itself is missing. Never a failure.
uint32_t GetShellVersion(const char* libraryName) {
    WCHAR wide[MAX_PATH];
    if (Utf8ToWide(libraryName, wide, MAX_PATH, "LoadLibrary") != STATUS_SUCCESS) return 0;
    HMODULE library = LoadLibraryW(wide);
    if (!library) return 0;
    uint32_t version = 0;
    auto getVersion = (DllGetVersionFunction)GetProcAddress(library, "DllGetVersion");
    if (getVersion) {
        VersionInfo info;
        memset(&info, 0, sizeof info);
        info.size = sizeof info;
        if (getVersion(&info) >= 0) version = (info.major & 0xFFFF) << 16 | (info.minor & 0xFFFF);
    }
    FreeLibrary(library);
    return version;
}

// Fills a buffer of PATH_SIZE bytes with the Program Files folder, asking the
// shell only from version 5.0 on. When the shell is older, answers with an
// empty path or fails, the buffer gets "C:\Program Files"; a failing shell
// call is still the result. The allocator is released and the item list freed
// on every path.
Status GetProgramFilesDir(HWND owner, char* buffer) {
    buffer[0] = '\0';
    Status s = STATUS_SUCCESS;
    if (shellVersion >= FIRST_SHELL_WITH_PROGRAM_FILES) {
        IMalloc* allocator = nullptr;
        s = OsSHGetMalloc(&allocator);
        if (s == STATUS_SUCCESS) {
            LPITEMIDLIST items = nullptr;
            s = OsSHGetSpecialFolderLocation(owner, PROGRAM_FILES_FOLDER, &items);
            if (s == STATUS_SUCCESS) {
                s = OsSHGetPathFromIDList(items, buffer, PATH_SIZE);
                if (s != STATUS_SUCCESS) buffer[0] = '\0';
                allocator->Free(items);
            }
            allocator->Release();
        }
    }
    if (buffer[0] == '\0') CopyText(buffer, PATH_SIZE, FALLBACK_PROGRAM_FILES);
    return s;
}

// The Program Files folder followed by the suffix. After a failure the buffer
// holds the folder (or the fallback) without the suffix. A folder and suffix
// that do not fit the buffer, or a path buffer, are refused rather than cut
// into another directory; the buffer then holds the folder.
Status GetDefaultInstallDir(HWND owner, char* buffer, uint32_t capacity, const char* suffix) {
    if (capacity == 0) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetDefaultInstallDir", "%s", suffix);
    char folder[PATH_SIZE];
    Status s = GetProgramFilesDir(owner, folder);
    size_t limit = capacity < (uint32_t)PATH_SIZE ? capacity : (size_t)PATH_SIZE;
    CopyText(buffer, limit, folder);
    if (s != STATUS_SUCCESS) return s;
    if (strlen(folder) >= limit || !AppendTextWhole(buffer, limit, suffix) || !PathFits(buffer)) {
        CopyText(buffer, limit, folder);
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetDefaultInstallDir", "%s%s", folder, suffix);
    }
    return STATUS_SUCCESS;
}
