// os_registry.cpp -- wrappers of the registry calls; they return their error
// code instead of setting the last error, so the code is the call's result.
// Key and value names are converted for the W calls here; a value's data
// goes on as the caller gives it and comes back as the registry holds it.
#include "sysops/os.h"

#include "sysops/wide_text.h"

namespace {

// Units of a key path or a value name: the registry's own limits (255 for a
// key's name, 16383 for a value's) lie above what this program names, and a
// longer name is refused before the call.
constexpr size_t REGISTRY_NAME_UNITS = 512;

// The wide form of an optional name: null stays null (the unnamed value).
Status WideName(const char* name, WCHAR* wide, const char* operation, const WCHAR** passed) {
    *passed = nullptr;
    if (!name) return STATUS_SUCCESS;
    Status s = Utf8ToWide(name, wide, REGISTRY_NAME_UNITS, operation);
    if (s == STATUS_SUCCESS) *passed = wide;
    return s;
}

}  // namespace

Status OsRegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    WCHAR wide[REGISTRY_NAME_UNITS];
    const WCHAR* name = nullptr;
    Status s = WideName(valueName, wide, "RegSetValueEx", &name);
    if (s != STATUS_SUCCESS) return s;
    LONG result = RegSetValueExW(key, name, reserved, type, data, size);
    if (result == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(result, "RegSetValueEx", "%s", valueName ? valueName : "");
}

Status OsRegCloseKey(HKEY key) {
    LONG result = RegCloseKey(key);
    if (result == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(result, "RegCloseKey", nullptr);
}

Status OsRegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, HKEY* result, DWORD* disposition) {
    WCHAR wideKey[REGISTRY_NAME_UNITS];
    WCHAR wideClass[REGISTRY_NAME_UNITS];
    const WCHAR* name = nullptr;
    const WCHAR* named = nullptr;
    Status s = WideName(subKey, wideKey, "RegCreateKey", &name);
    if (s == STATUS_SUCCESS) s = WideName(keyClass, wideClass, "RegCreateKey", &named);
    if (s != STATUS_SUCCESS) return s;
    LONG code =
        RegCreateKeyExW(key, name, reserved, (WCHAR*)named, options, access, security, result, disposition);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegCreateKey", "%s", subKey ? subKey : "");
}

Status OsRegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
    WCHAR wide[REGISTRY_NAME_UNITS];
    const WCHAR* name = nullptr;
    Status s = WideName(subKey, wide, "RegOpenKey", &name);
    if (s != STATUS_SUCCESS) return s;
    LONG code = RegOpenKeyExW(key, name, options, access, result);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegOpenKey", "%s", subKey ? subKey : "");
}

Status OsRegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    WCHAR wide[REGISTRY_NAME_UNITS];
    const WCHAR* name = nullptr;
    Status s = WideName(valueName, wide, "RegQueryValueEx", &name);
    if (s != STATUS_SUCCESS) return s;
    LONG code = RegQueryValueExW(key, name, reserved, type, data, size);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegQueryValueEx", "%s", valueName ? valueName : "");
}

Status OsRegFlushKey(HKEY key) {
    LONG code = RegFlushKey(key);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegFlushKey", nullptr);
}

Status OsRegDeleteValue(HKEY key, const char* valueName) {
    WCHAR wide[REGISTRY_NAME_UNITS];
    const WCHAR* name = nullptr;
    Status s = WideName(valueName, wide, "RegDeleteValue", &name);
    if (s != STATUS_SUCCESS) return s;
    LONG code = RegDeleteValueW(key, name);
    if (code == ERROR_SUCCESS) return STATUS_SUCCESS;
    return RecordErrorCode(code, "RegDeleteValue", "%s", valueName ? valueName : "");
}
