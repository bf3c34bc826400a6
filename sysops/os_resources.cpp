// os_resources.cpp -- wrappers of the calls that reach the module's resources
#include "sysops/os.h"

Status OsFindResource(HMODULE module, const char* name, const char* type, HRSRC* resource) {
    *resource = FindResourceA(module, name, type);
    if (*resource) return STATUS_SUCCESS;
    return RecordLastError("FindResource", "(%s)", name);
}

Status OsLoadResource(HMODULE module, HRSRC resource, HGLOBAL* loaded) {
    *loaded = LoadResource(module, resource);
    if (*loaded) return STATUS_SUCCESS;
    return RecordLastError("LoadResource", nullptr);
}

// LockResource sets no error code; the caller tests the address.
Status OsLockResource(HGLOBAL loaded, void** data) {
    *data = LockResource(loaded);
    return STATUS_SUCCESS;
}

Status OsSizeofResource(HMODULE module, HRSRC resource, DWORD* size) {
    *size = SizeofResource(module, resource);
    if (*size != 0) return STATUS_SUCCESS;
    return RecordLastError("SizeofResource", nullptr);
}
