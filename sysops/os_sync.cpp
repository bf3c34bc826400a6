// os_sync.cpp -- wrappers of the calls that make and wait on
// synchronisation objects
#include "sysops/os.h"

#include "sysops/wide_text.h"

// An object's name is the W call's, as every name is; MAX_PATH units hold
// every name the program gives.
static Status WideObjectName(const char* name, WCHAR* wide, const char* operation, const WCHAR** passed) {
    *passed = nullptr;
    if (!name) return STATUS_SUCCESS;
    Status s = Utf8ToWide(name, wide, MAX_PATH, operation);
    if (s == STATUS_SUCCESS) *passed = wide;
    return s;
}

// A mutex of that name that exists already is opened (the last error then
// says ERROR_ALREADY_EXISTS, which is no failure).
Status OsCreateMutex(LPSECURITY_ATTRIBUTES security, BOOL owned, const char* name, HANDLE* mutex) {
    *mutex = nullptr;
    WCHAR wide[MAX_PATH];
    const WCHAR* named = nullptr;
    Status s = WideObjectName(name, wide, "CreateMutex", &named);
    if (s != STATUS_SUCCESS) return s;
    *mutex = CreateMutexW(security, owned, named);
    if (*mutex) return STATUS_SUCCESS;
    return RecordLastError("CreateMutex", "%s", name ? name : "");
}

Status OsCreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL signalled, const char* name,
                     HANDLE* event) {
    *event = nullptr;
    WCHAR wide[MAX_PATH];
    const WCHAR* named = nullptr;
    Status s = WideObjectName(name, wide, "CreateEvent", &named);
    if (s != STATUS_SUCCESS) return s;
    *event = CreateEventW(security, manualReset, signalled, named);
    if (*event) return STATUS_SUCCESS;
    return RecordLastError("CreateEvent", "%s", name ? name : "");
}

Status OsWaitForSingleObject(HANDLE handle, DWORD milliseconds, DWORD* result) {
    *result = WaitForSingleObject(handle, milliseconds);
    if (*result != WAIT_FAILED) return STATUS_SUCCESS;
    return RecordLastError("WaitForSingleObject", nullptr);
}

Status OsSignalObjectAndWait(HANDLE signalled, HANDLE awaited, DWORD milliseconds, BOOL alertable, DWORD* result) {
    *result = SignalObjectAndWait(signalled, awaited, milliseconds, alertable);
    if (*result != WAIT_FAILED) return STATUS_SUCCESS;
    return RecordLastError("SignalObjectAndWait", nullptr);
}

Status OsWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, DWORD* result) {
    *result = WaitForMultipleObjects(count, handles, all, milliseconds);
    if (*result != WAIT_FAILED) return STATUS_SUCCESS;
    return RecordLastError("WaitForMultipleObjects", nullptr);
}
