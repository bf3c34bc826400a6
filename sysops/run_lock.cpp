// run_lock.cpp -- one setup or uninstall of the product at a time: a mutex
// that setup.exe, Uninstall.exe and the uninstaller's copy share, which
// nobody without administrator rights can make, hold or wait for
#include "sysops/run_lock.h"

#include "product/product.h"
#include "sysops/optional_calls.h"
#include "sysops/os.h"
#include "sysops/protection.h"

const char RUN_LOCK_BUSY_TEXT[] =
    "Another setup or uninstall of Tamberlyn's Dizedudeviro is running. Finish it, then start this one again.";

HANDLE runLock;

namespace {

// Calls that Windows XP lacks (and Wine 8 too: its kernel32 has none of
// them), looked up when first needed.
using BoundaryCall = HANDLE(WINAPI*)(LPCSTR, ULONG);
using AddSidCall = BOOL(WINAPI*)(HANDLE*, PSID);
using DeleteBoundaryCall = VOID(WINAPI*)(HANDLE);
using CreateNamespaceCall = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCSTR);
using OpenNamespaceCall = HANDLE(WINAPI*)(LPVOID, LPCSTR);

struct NamespaceCalls {
    bool looked;
    BoundaryCall createBoundary;
    AddSidCall addSid;
    DeleteBoundaryCall deleteBoundary;
    CreateNamespaceCall createNamespace;
    OpenNamespaceCall openNamespace;
};

NamespaceCalls calls;

// The private namespace once made or opened; kept open for the life of the
// process, since what is in it goes with its last handle.
HANDLE lockNamespace;

void LookUpCalls() {
    if (calls.looked) return;
    calls.looked = true;
    calls.createBoundary = KernelCall<BoundaryCall>("CreateBoundaryDescriptorA");
    calls.addSid = KernelCall<AddSidCall>("AddSIDToBoundaryDescriptor");
    calls.deleteBoundary = KernelCall<DeleteBoundaryCall>("DeleteBoundaryDescriptor");
    calls.createNamespace = KernelCall<CreateNamespaceCall>("CreatePrivateNamespaceA");
    calls.openNamespace = KernelCall<OpenNamespaceCall>("OpenPrivateNamespaceA");
}

/* Makes the product's private namespace, or opens it when another run made
   it. Its boundary is the Administrators group, which only a process
   running with administrator rights can make or open a namespace by: no
   other program can put an object of the lock's name in it. *missing says
   the system has no private namespaces (Windows XP), or says it does not
   implement them; the lock is then the global mutex. */
Status OpenLockNamespace(int* missing) {
    *missing = 0;
    if (lockNamespace) return STATUS_SUCCESS;
    LookUpCalls();
    if (!calls.createBoundary || !calls.addSid || !calls.deleteBoundary || !calls.createNamespace ||
        !calls.openNamespace) {
        *missing = 1;
        return STATUS_SUCCESS;
    }
    SECURITY_ATTRIBUTES* attributes = nullptr;
    Status s = AdminOnlyAttributes(PROTECTED_OBJECT, &attributes);
    if (s != STATUS_SUCCESS) return s;
    HANDLE boundary = calls.createBoundary(RUN_LOCK_NAMESPACE, 0);
    if (!boundary) {
        *missing = GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
        return *missing ? STATUS_SUCCESS : RecordLastError("CreateBoundaryDescriptor", "%s", RUN_LOCK_NAMESPACE);
    }
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
        s = RecordLastError("CreateWellKnownSid", nullptr);
    } else if (!calls.addSid(&boundary, administrators)) {
        s = RecordLastError("AddSIDToBoundaryDescriptor", "%s", RUN_LOCK_NAMESPACE);
    } else {
        HANDLE made = calls.createNamespace(attributes, boundary, RUN_LOCK_NAMESPACE);
        if (!made && GetLastError() == ERROR_ALREADY_EXISTS) made = calls.openNamespace(boundary, RUN_LOCK_NAMESPACE);
        if (made) {
            lockNamespace = made;
        } else if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
            *missing = 1;
        } else {
            s = RecordLastError("CreatePrivateNamespace", "%s", RUN_LOCK_NAMESPACE);
        }
    }
    calls.deleteBoundary(boundary);
    return s;
}

/* The lock's mutex, made or opened, into *mutex; none, with success, where
   the global name is taken by a mutex that is not the lock. In the private
   namespace the mutex can only be the lock. The global one is made with a
   DACL that admits the Administrators group and SYSTEM alone (so that no
   other account can wait for it and take it, or hold it), and one of that
   name that was there before must have an administrator as its owner: any
   account may make an object of a global name, and one made to hold it
   would otherwise stop every setup and uninstall for good. */
Status OpenLockMutex(HANDLE* mutex) {
    *mutex = nullptr;
    int missing = 0;
    Status s = OpenLockNamespace(&missing);
    SECURITY_ATTRIBUTES* attributes = nullptr;
    if (s == STATUS_SUCCESS) s = AdminOnlyAttributes(PROTECTED_OBJECT, &attributes);
    if (s != STATUS_SUCCESS) return s;
    const char* name = missing ? RUN_LOCK_NAME : RUN_LOCK_PRIVATE_NAME;
    HANDLE opened = nullptr;
    s = OsCreateMutex(attributes, FALSE, name, &opened);
    // One whose DACL shuts this process out is another account's.
    if (s != STATUS_SUCCESS) return missing && errorRecord.code == ERROR_ACCESS_DENIED ? STATUS_SUCCESS : s;
    int owned = 1;
    if (missing) s = OwnedByAdministrators(opened, &owned);
    if (s != STATUS_SUCCESS || !owned) {
        CloseHandle(opened);
        return s;
    }
    *mutex = opened;
    return STATUS_SUCCESS;
}

}  // namespace

// A mutex left by a run that was killed (WAIT_ABANDONED) is taken like a free
// one: the installation is then in whatever state the kill left, which every
// run can finish or undo.
Status TakeRunLock(int* taken) {
    *taken = 0;
    HANDLE mutex = nullptr;
    Status s = OpenLockMutex(&mutex);
    if (s != STATUS_SUCCESS) return s;
    if (!mutex) {
        *taken = 1;
        return STATUS_SUCCESS;
    }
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

Status WaitForRunLock(HANDLE ready, DWORD milliseconds) {
    HANDLE mutex = nullptr;
    Status s = OpenLockMutex(&mutex);
    if (s != STATUS_SUCCESS || !mutex) {
        SetEvent(ready);
        return s;
    }
    DWORD result = 0;
    s = OsSignalObjectAndWait(ready, mutex, milliseconds, FALSE, &result);
    if (s == STATUS_SUCCESS && result == WAIT_TIMEOUT) {
        s = RecordErrorText(WAIT_TIMEOUT,
                            "The lock that lets one setup or uninstall run at a time was not handed over within %u "
                            "seconds: another program holds it.",
                            (milliseconds + 999) / 1000);
    } else if (s == STATUS_SUCCESS && result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
        s = RecordErrorCode(ERROR_INVALID_HANDLE, "SignalObjectAndWait", "%s", RUN_LOCK_NAME);
    }
    if (s != STATUS_SUCCESS) {
        SetEvent(ready);
        CloseHandle(mutex);
        return s;
    }
    runLock = mutex;
    return STATUS_SUCCESS;
}
