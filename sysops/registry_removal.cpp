// registry_removal.cpp -- removing a registry value by its path, and a key
// once nothing is left in it
#include "sysops/registry_removal.h"

#include <windows.h>
#include <string.h>

#include "sysops/error_class.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "sysops/registry.h"

/* Deletes the value that the registry path names (the unnamed one when the
   path ends in a backslash). A value or key that is not there is already
   removed: success with *removed 0. */
Status DeleteValueByPath(const char* path, int* removed) {
    *removed = 0;
    char keyPath[REGISTRY_VALUE_SIZE];
    CopyText(keyPath, sizeof keyPath, path);
    char* last = strrchr(keyPath, '\\');
    if (!last) return RecordErrorCode(ERROR_BAD_PATHNAME, "RegDeleteValue", "%s", path);
    *last = '\0';
    HKEY key = nullptr;
    Status s = OpenKeyByPath(keyPath, &key);
    if (s == STATUS_SUCCESS && key) s = OsRegDeleteValue(key, last + 1);
    s = CloseKeyKeepingStatus(&key, s);
    if (s == STATUS_SUCCESS) {
        *removed = 1;
        return s;
    }
    return ClassOfError(errorRecord.code) == CODE_GONE ? STATUS_SUCCESS : s;
}

/* Deletes the key when it holds no value and no key. One that holds
   anything is no failure: it is shared with what else is in it. One that
   is not there is already removed. The handle is closed first: the key is
   deleted by name. */
Status DeleteKeyIfEmpty(const char* keyPath, int* removed) {
    *removed = 0;
    HKEY key = nullptr;
    Status s = OpenKeyByPath(keyPath, &key);
    if (s != STATUS_SUCCESS) return ClassOfError(errorRecord.code) == CODE_GONE ? STATUS_SUCCESS : s;
    if (!key) return RecordErrorCode(ERROR_BAD_PATHNAME, "RegDeleteKey", "%s", keyPath);
    DWORD subKeys = 0;
    DWORD values = 0;
    s = OsRegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr);
    s = CloseKeyKeepingStatus(&key, s);
    if (s != STATUS_SUCCESS || subKeys != 0 || values != 0) return s;
    const char* first = strchr(keyPath, '\\');
    s = OsRegDeleteKey(RootKeyFromName(keyPath, (int32_t)(first - keyPath)), first + 1);
    if (s == STATUS_SUCCESS) {
        *removed = 1;
        return s;
    }
    return ClassOfError(errorRecord.code) == CODE_GONE ? STATUS_SUCCESS : s;
}
