// os_resources.cpp -- wrappers of the calls that reach the module's resources
#include "sysops/os.h"

#include "sysops/wide_text.h"

// A resource's name or type in the W call's form: a number made with
// MAKEINTRESOURCE stays a number.
static Status WideResourceName(const char* name, WCHAR* wide, const WCHAR** passed) {
    *passed = (const WCHAR*)name;
    if (IS_INTRESOURCE(name)) return STATUS_SUCCESS;
    *passed = wide;
    return Utf8ToWide(name, wide, MAX_PATH, "FindResource");
}

Status OsFindResource(HMODULE module, const char* name, const char* type, HRSRC* resource) {
    *resource = nullptr;
    WCHAR wideName[MAX_PATH];
    WCHAR wideType[MAX_PATH];
    const WCHAR* named = nullptr;
    const WCHAR* typed = nullptr;
    Status s = WideResourceName(name, wideName, &named);
    if (s == STATUS_SUCCESS) s = WideResourceName(type, wideType, &typed);
    if (s != STATUS_SUCCESS) return s;
    *resource = FindResourceW(module, named, typed);
    if (*resource) return STATUS_SUCCESS;
    return RecordLastError("FindResource", "(%s)", IS_INTRESOURCE(name) ? "#" : name);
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
