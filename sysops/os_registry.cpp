// os_registry.cpp -- wrappers of the registry calls; they return their error
// code instead of setting the last error, so the code is the call's result
#include "sysops/os.h"

Status OsRegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    LONG result = RegSetValueExA(key, valueName, reserved, type, data, size);
    if (result == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(result, "RegSetValueEx", "%s", valueName);
}

Status OsRegCloseKey(HKEY key) {
    LONG result = RegCloseKey(key);
    if (result == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(result, "RegCloseKey", nullptr);
}

Status OsRegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, HKEY* result, DWORD* disposition) {
    LONG code = RegCreateKeyExA(key, subKey, reserved, keyClass, options, access, security, result, disposition);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegCreateKey", "%s", subKey);
}

Status OsRegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
    LONG code = RegOpenKeyExA(key, subKey, options, access, result);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegOpenKey", "%s", subKey);
}

Status OsRegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    LONG code = RegQueryValueExA(key, valueName, reserved, type, data, size);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegQueryValueEx", "%s", valueName);
}

Status OsRegFlushKey(HKEY key) {
    LONG code = RegFlushKey(key);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegFlushKey", nullptr);
}

Status OsRegDeleteValue(HKEY key, const char* valueName) {
    LONG code = RegDeleteValueA(key, valueName);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegDeleteValue", "%s", valueName);
}
