// os_removal.cpp -- wrappers of the calls only the uninstaller needs
#include "sysops/os_removal.h"

#include <string.h>

#include "sysops/files.h"
#include "sysops/wide_text.h"

namespace {

// A path the system hands back, in UTF-8 into the caller's `capacity`
// bytes: one that does not fit is too large for the buffer (code 122), as
// it is when the call itself finds the buffer too small.
Status ReturnedPath(const WCHAR* wide, char* buffer, DWORD capacity, const char* operation, const char* path,
                    DWORD* length) {
    Status s = WideToUtf8(wide, buffer, capacity, operation);
    if (s != STATUS_SUCCESS && errorRecord.code == ERROR_FILENAME_EXCED_RANGE)
        return path ? RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, operation, "%s", path)
                    : RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, operation, nullptr);
    if (s == STATUS_SUCCESS) *length = (DWORD)strlen(buffer);
    return s;
}

}  // namespace

//--- files and directories

Status OsCopyFile(const char* existing, const char* created, BOOL failIfExists) {
    WCHAR wideExisting[MAX_PATH];
    WCHAR wideCreated[MAX_PATH];
    Status s = Utf8ToWide(existing, wideExisting, MAX_PATH, "CopyFile");
    if (s == STATUS_SUCCESS) s = Utf8ToWide(created, wideCreated, MAX_PATH, "CopyFile");
    if (s != STATUS_SUCCESS) return s;
    if (CopyFileW(wideExisting, wideCreated, failIfExists)) return STATUS_SUCCESS;
    return RecordLastError("CopyFile", "%s", created);
}

Status OsGetFileSecurity(const char* path, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                         DWORD capacity, DWORD* needed) {
    *needed = 0;
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, wide, MAX_PATH, "GetFileSecurity");
    if (s != STATUS_SUCCESS) return s;
    if (GetFileSecurityW(wide, information, descriptor, capacity, needed)) return STATUS_SUCCESS;
    return RecordLastError("GetFileSecurity", "%s", path);
}

//--- path names

// The calls answer in at most MAX_PATH units; a longer answer (the size it
// needs, returned when the buffer is too small) is refused rather than used.
// The file part points into the caller's buffer after the last backslash, or
// is null when the path ends with one, as the call sets it.
Status OsGetFullPathName(const char* path, DWORD capacity, char* buffer, char** filePart, DWORD* length) {
    *length = 0;
    if (filePart) *filePart = nullptr;
    if (capacity > 0) buffer[0] = '\0';
    WCHAR widePath[MAX_PATH];
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, widePath, MAX_PATH, "GetFullPathName");
    if (s != STATUS_SUCCESS) return s;
    WCHAR* wideFilePart = nullptr;
    DWORD n = GetFullPathNameW(widePath, MAX_PATH, wide, &wideFilePart);
    if (n == 0) return RecordLastError("GetFullPathName", "%s", path);
    if (n >= MAX_PATH) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetFullPathName", "%s", path);
    s = ReturnedPath(wide, buffer, capacity, "GetFullPathName", path, length);
    if (s == STATUS_SUCCESS && filePart && wideFilePart) *filePart = (char*)FileNamePart(buffer);
    return s;
}

Status OsGetLongPathName(const char* path, char* buffer, DWORD capacity, DWORD* length) {
    *length = 0;
    if (capacity > 0) buffer[0] = '\0';
    WCHAR widePath[MAX_PATH];
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, widePath, MAX_PATH, "GetLongPathName");
    if (s != STATUS_SUCCESS) return s;
    DWORD n = GetLongPathNameW(widePath, wide, MAX_PATH);
    if (n == 0) return RecordLastError("GetLongPathName", "%s", path);
    if (n >= MAX_PATH) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetLongPathName", "%s", path);
    return ReturnedPath(wide, buffer, capacity, "GetLongPathName", path, length);
}

// A name that fills the buffer has been cut (Windows XP does not say so).
Status OsGetModuleFileName(HMODULE module, char* buffer, DWORD capacity, DWORD* length) {
    *length = 0;
    if (capacity > 0) buffer[0] = '\0';
    WCHAR wide[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, wide, MAX_PATH);
    if (n == 0) return RecordLastError("GetModuleFileName", nullptr);
    if (n >= MAX_PATH) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetModuleFileName", nullptr);
    return ReturnedPath(wide, buffer, capacity, "GetModuleFileName", nullptr, length);
}
Status OsGetWindowsDirectory(char* buffer, DWORD capacity, DWORD* length) {
    *length = 0;
    if (capacity > 0) buffer[0] = '\0';
    WCHAR wide[MAX_PATH];
    UINT n = GetWindowsDirectoryW(wide, MAX_PATH);
    if (n == 0) return RecordLastError("GetWindowsDirectory", nullptr);
    if (n >= MAX_PATH) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetWindowsDirectory", nullptr);
    return ReturnedPath(wide, buffer, capacity, "GetWindowsDirectory", nullptr, length);
}

Status OsGetCommandLine(char* line, size_t capacity) {
    if (capacity > 0) line[0] = '\0';
    return WideToUtf8(GetCommandLineW(), line, capacity, "GetCommandLine");
}


//--- registry

Status OsRegDeleteKey(HKEY key, const char* subKey) {
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(subKey, wide, MAX_PATH, "RegDeleteKey");
    if (s != STATUS_SUCCESS) return s;
    LONG code = RegDeleteKeyW(key, wide);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegDeleteKey", "%s", subKey);
}

Status OsRegQueryInfoKey(HKEY key, WCHAR* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                         DWORD* subKeyMax, DWORD* classMax, DWORD* values, DWORD* valueNameMax, DWORD* valueMax,
                         DWORD* securitySize, FILETIME* lastWrite) {
    LONG code = RegQueryInfoKeyW(key, keyClass, classSize, reserved, subKeys, subKeyMax, classMax, values,
                                 valueNameMax, valueMax, securitySize, lastWrite);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegQueryInfoKey", nullptr);
}

//--- processes

Status OsCreateProcess(const char* application, char* commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                       LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD flags, void* environment,
                       const char* directory, STARTUPINFOA* startup, PROCESS_INFORMATION* info) {
    WCHAR wideApplication[MAX_PATH];
    WCHAR wideCommandLine[COMMAND_LINE_UNITS];
    WCHAR wideDirectory[MAX_PATH];
    Status s = Utf8ToWide(application, wideApplication, MAX_PATH, "CreateProcess");
    if (s == STATUS_SUCCESS) s = Utf8ToWide(commandLine, wideCommandLine, COMMAND_LINE_UNITS, "CreateProcess");
    if (s == STATUS_SUCCESS && directory) s = Utf8ToWide(directory, wideDirectory, MAX_PATH, "CreateProcess");
    if (s != STATUS_SUCCESS) return s;
    // The start-up record has the same fields in both forms; its three texts
    // (desktop, title, reserved) are none that the program sets.
    static_assert(sizeof(STARTUPINFOW) == sizeof(STARTUPINFOA));
    STARTUPINFOW wideStartup;
    memcpy(&wideStartup, startup, sizeof wideStartup);
    wideStartup.lpReserved = nullptr;
    wideStartup.lpDesktop = nullptr;
    wideStartup.lpTitle = nullptr;
    if (CreateProcessW(wideApplication, wideCommandLine, processSecurity, threadSecurity, inheritHandles, flags,
                       environment, directory ? wideDirectory : nullptr, &wideStartup, info))
        return STATUS_SUCCESS;
    return RecordLastError("CreateProcess", "%s", application);
}

Status OsDuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                         BOOL inherit, DWORD options) {
    // The new handle is valid in the target process, which need not be the calling one. With
    // DUPLICATE_CLOSE_SOURCE the source is closed even when the call fails.
    if (DuplicateHandle(sourceProcess, source, targetProcess, target, access, inherit, options))
        return STATUS_SUCCESS;
    return RecordLastError("DuplicateHandle", nullptr);
}

Status OsCreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protection, DWORD sizeHigh,
                           DWORD sizeLow, const char* name, HANDLE* mapping) {
    *mapping = nullptr;
    WCHAR wide[MAX_PATH];
    Status s = name ? Utf8ToWide(name, wide, MAX_PATH, "CreateFileMapping") : STATUS_SUCCESS;
    if (s != STATUS_SUCCESS) return s;
    *mapping = CreateFileMappingW(file, security, protection, sizeHigh, sizeLow, name ? wide : nullptr);
    if (*mapping) return STATUS_SUCCESS;
    return RecordLastError("CreateFileMapping", nullptr);
}

Status OsMapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size, void** view) {
    *view = MapViewOfFile(mapping, access, offsetHigh, offsetLow, size);
    // The view stays usable after the mapping handle is closed, until it is unmapped.
    if (*view) return STATUS_SUCCESS;
    return RecordLastError("MapViewOfFile", nullptr);
}
