// os_removal.cpp -- wrappers of the calls only the uninstaller needs
#include "sysops/os_removal.h"

//--- files and directories

Status OsRemoveDirectory(const char* path) {
    if (RemoveDirectoryA(path)) return STATUS_SUCCESS;
    return RecordLastError("RemoveDirectory", "%s", path);
}

Status OsReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
    if (ReadFile(file, buffer, count, read, overlapped)) return STATUS_SUCCESS;
    return RecordLastError("ReadFile", nullptr);
}

// INVALID_FILE_SIZE is also the low half of a real size, so only a last
// error makes it a failure.
Status OsGetFileSize(HANDLE file, DWORD* sizeHigh, DWORD* size) {
    SetLastError(0);
    DWORD low = GetFileSize(file, sizeHigh);
    if (low != INVALID_FILE_SIZE) {
        *size = low;
        return STATUS_SUCCESS;
    }
    Status s = RecordLastError("GetFileSize", nullptr);
    if (s == STATUS_SUCCESS) *size = low;
    return s;
}

Status OsCopyFile(const char* existing, const char* created, BOOL failIfExists) {
    if (CopyFileA(existing, created, failIfExists)) return STATUS_SUCCESS;
    return RecordLastError("CopyFile", "%s", created);
}

//--- path names

// The call returns the size it needs, terminator included, when the buffer
// is too small; that is refused rather than used.
Status OsGetFullPathName(const char* path, DWORD capacity, char* buffer, char** filePart, DWORD* length) {
    DWORD n = GetFullPathNameA(path, capacity, buffer, filePart);
    *length = 0;
    if (n == 0) return RecordLastError("GetFullPathName", "%s", path);
    if (n >= capacity) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetFullPathName", "%s", path);
    *length = n;
    return STATUS_SUCCESS;
}

Status OsGetLongPathName(const char* path, char* buffer, DWORD capacity, DWORD* length) {
    DWORD n = GetLongPathNameA(path, buffer, capacity);
    *length = 0;
    if (n == 0) return RecordLastError("GetLongPathName", "%s", path);
    if (n >= capacity) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetLongPathName", "%s", path);
    *length = n;
    return STATUS_SUCCESS;
}

// A name that fills the buffer has been cut (Windows XP does not say so).
Status OsGetModuleFileName(HMODULE module, char* buffer, DWORD capacity, DWORD* length) {
    DWORD n = GetModuleFileNameA(module, buffer, capacity);
    *length = 0;
    if (n == 0) return RecordLastError("GetModuleFileName", nullptr);
    if (n >= capacity) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetModuleFileName", nullptr);
    *length = n;
    return STATUS_SUCCESS;
}

Status OsGetTempPath(DWORD capacity, char* buffer, DWORD* length) {
    DWORD n = GetTempPathA(capacity, buffer);
    *length = 0;
    if (n == 0) return RecordLastError("GetTempPath", nullptr);
    if (n >= capacity) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetTempPath", nullptr);
    *length = n;
    return STATUS_SUCCESS;
}

//--- registry

Status OsRegDeleteValue(HKEY key, const char* valueName) {
    LONG code = RegDeleteValueA(key, valueName);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegDeleteValue", "%s", valueName);
}

Status OsRegDeleteKey(HKEY key, const char* subKey) {
    LONG code = RegDeleteKeyA(key, subKey);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegDeleteKey", "%s", subKey);
}

Status OsRegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                         DWORD* subKeyMax, DWORD* classMax, DWORD* values, DWORD* valueNameMax, DWORD* valueMax,
                         DWORD* securitySize, FILETIME* lastWrite) {
    LONG code = RegQueryInfoKeyA(key, keyClass, classSize, reserved, subKeys, subKeyMax, classMax, values,
                                 valueNameMax, valueMax, securitySize, lastWrite);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegQueryInfoKey", nullptr);
}

//--- processes

Status OsCreateProcess(const char* application, char* commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                       LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD flags, void* environment,
                       const char* directory, STARTUPINFOA* startup, PROCESS_INFORMATION* info) {
    if (CreateProcessA(application, commandLine, processSecurity, threadSecurity, inheritHandles, flags, environment,
                       directory, startup, info))
        return STATUS_SUCCESS;
    return RecordLastError("CreateProcess", "%s", application);
}

Status OsDuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                         BOOL inherit, DWORD options) {
    if (DuplicateHandle(sourceProcess, source, targetProcess, target, access, inherit, options))
        return STATUS_SUCCESS;
    return RecordLastError("DuplicateHandle", nullptr);
}

Status OsWaitForSingleObject(HANDLE handle, DWORD milliseconds, DWORD* result) {
    *result = WaitForSingleObject(handle, milliseconds);
    if (*result != WAIT_FAILED) return STATUS_SUCCESS;
    return RecordLastError("WaitForSingleObject", nullptr);
}
