// run_lock.cpp -- one setup or uninstall of the product at a time: a named
// mutex that setup.exe, Uninstall.exe and the uninstaller's copy share
#include "sysops/run_lock.h"

#include "product/product.h"
#include "sysops/os.h"

const char RUN_LOCK_BUSY_TEXT[] =
    "Another setup or uninstall of Tamberlyn's Dizedudeviro is running. Finish it, then start this one again.";

HANDLE runLock;

// A mutex left by a run that was killed (WAIT_ABANDONED) is taken like a free
// one: the installation is then in whatever state the kill left, which every
// run can finish or undo.
Status TakeRunLock(int* taken) {
    *taken = 0;
    HANDLE mutex = nullptr;
    Status s = OsCreateMutex(nullptr, FALSE, RUN_LOCK_NAME, &mutex);
    if (s != STATUS_SUCCESS) return s;
    DWORD result = 0;
    s = OsWaitForSingleObject(mutex, 0, &result);
    if (s == STATUS_SUCCESS && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)) {
        runLock = mutex;
        *taken = 1;
        return STATUS_SUCCESS;
    }
    CloseHandle(mutex);
    return s;
}

void ReleaseRunLock() {
    if (runLock) ReleaseMutex(runLock);
}

Status WaitForRunLock(HANDLE ready) {
    HANDLE mutex = nullptr;
    Status s = OsCreateMutex(nullptr, FALSE, RUN_LOCK_NAME, &mutex);
    if (s != STATUS_SUCCESS) return s;
    DWORD result = 0;
    s = OsSignalObjectAndWait(ready, mutex, INFINITE, FALSE, &result);
    if (s == STATUS_SUCCESS && result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        s = RecordErrorCode(ERROR_INVALID_HANDLE, "SignalObjectAndWait", "%s", RUN_LOCK_NAME);
    if (s != STATUS_SUCCESS) {
        CloseHandle(mutex);
        return s;
    }
    runLock = mutex;
    return STATUS_SUCCESS;
}
