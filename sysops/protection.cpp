// protection.cpp -- the descriptor that gives the Administrators group and
// SYSTEM every right and nobody else any, and the test of an object's owner
#include "sysops/protection.h"

#include <windows.h>
#include <sddl.h>

#include "sysops/os.h"

// Protected (P): nothing is inherited from the container. A directory's
// entries pass on to what is made in it (OICI), so that its contents are
// closed to others as well.
const char ADMIN_ONLY_OBJECT_TEXT[] = "D:P(A;;GA;;;BA)(A;;GA;;;SY)";
const char ADMIN_ONLY_DIRECTORY_TEXT[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

/* The attributes for CreateMutex, CreateDirectory and the like: no owner is
   named, so the object gets the one the system gives this process's objects
   (the Administrators group for an administrator's elevated run). Made once
   and kept for the life of the process. */
Status AdminOnlyAttributes(int kind, SECURITY_ATTRIBUTES** attributes) {
    static SECURITY_ATTRIBUTES made[2];
    *attributes = nullptr;
    SECURITY_ATTRIBUTES* slot = &made[kind == PROTECTED_DIRECTORY ? 1 : 0];
    if (!slot->lpSecurityDescriptor) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        Status s = OsConvertStringSecurityDescriptor(
            kind == PROTECTED_DIRECTORY ? ADMIN_ONLY_DIRECTORY_TEXT : ADMIN_ONLY_OBJECT_TEXT, SDDL_REVISION_1,
            &descriptor, nullptr);
        if (s != STATUS_SUCCESS) return s;
        slot->nLength = sizeof *slot;
        slot->bInheritHandle = FALSE;
        slot->lpSecurityDescriptor = descriptor;
    }
    *attributes = slot;
    return STATUS_SUCCESS;
}

int IsAdministratorsOrSystem(PSID sid) {
    return sid && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid));
}

// Whether the SID is the owner that this process gives what it makes.
static bool IsOwnDefaultOwner(PSID sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    union {
        TOKEN_OWNER owner;
        BYTE bytes[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
    } found;
    DWORD size = 0;
    bool same = GetTokenInformation(token, TokenOwner, &found, sizeof found, &size) && EqualSid(found.owner.Owner, sid);
    CloseHandle(token);
    return same;
}

/* Whether the kernel object (opened with READ_CONTROL) is owned by the
   Administrators group, SYSTEM, or the owner that this process's own
   objects get: one made by any other account, or without an owner at all,
   was not made by a run of these programs. */
Status OwnedByAdministrators(HANDLE object, int* owned) {
    *owned = 0;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Status s = OsGetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                 nullptr, &descriptor);
    if (s != STATUS_SUCCESS) return s;
    *owned = owner && (IsAdministratorsOrSystem(owner) || IsOwnDefaultOwner(owner)) ? 1 : 0;
    LocalFree(descriptor);
    return STATUS_SUCCESS;
}
