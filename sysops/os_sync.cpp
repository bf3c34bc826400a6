// os_sync.cpp -- wrappers of the calls that make and wait on
// synchronisation objects
#include "sysops/os.h"

// A mutex of that name that exists already is opened (the last error then
// says ERROR_ALREADY_EXISTS, which is no failure).
Status OsCreateMutex(LPSECURITY_ATTRIBUTES security, BOOL owned, const char* name, HANDLE* mutex) {
    *mutex = CreateMutexA(security, owned, name);
    if (*mutex) return STATUS_SUCCESS;
    return RecordLastError("CreateMutex", "%s", name ? name : "");
}

Status OsCreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL signalled, const char* name,
                     HANDLE* event) {
    *event = CreateEventA(security, manualReset, signalled, name);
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
