// os_removal.cpp -- wrappers of the calls only the uninstaller needs
#include "sysops/os_removal.h"

//--- files and directories

Status OsCopyFile(const char* existing, const char* created, BOOL failIfExists) {
    if (CopyFileA(existing, created, failIfExists)) return STATUS_SUCCESS;
    return RecordLastError("CopyFile", "%s", created);
}

Status OsGetFileSecurity(const char* path, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                         DWORD capacity, DWORD* needed) {
    *needed = 0;
    if (GetFileSecurityA(path, information, descriptor, capacity, needed)) return STATUS_SUCCESS;
    return RecordLastError("GetFileSecurity", "%s", path);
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


//--- registry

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

Status OsCreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protection, DWORD sizeHigh,
                           DWORD sizeLow, const char* name, HANDLE* mapping) {
    *mapping = CreateFileMappingA(file, security, protection, sizeHigh, sizeLow, name);
    if (*mapping) return STATUS_SUCCESS;
    return RecordLastError("CreateFileMapping", nullptr);
}

Status OsMapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size, void** view) {
    *view = MapViewOfFile(mapping, access, offsetHigh, offsetLow, size);
    if (*view) return STATUS_SUCCESS;
    return RecordLastError("MapViewOfFile", nullptr);
}
