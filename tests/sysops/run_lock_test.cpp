// The lock that lets one setup or uninstall run at a time, against what
// another program can make of its names: a mutex of the lock's global name
// made by another account, or one outside the lock's private namespace,
// stops nobody; the lock's own, held by another run, does; and the copy's
// wait for the lock to be handed over ends. The descriptor the programs
// give what they make for their own use has exactly its two entries.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "product/product.h"
#include "sysops/protection.h"
#include "sysops/run_lock.h"

namespace {

// The descriptor in the system's text form; "" when there is none.
std::string DescriptorText(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION information) {
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, information, &text,
                                                              nullptr))
        return "";
    std::string copied = text;
    LocalFree(text);
    return copied;
}

// Another program's mutex of the name, made with the descriptor given in
// text (nullptr: the one the programs make the lock with) and held by a
// thread of its own, as another process would hold it, until Stop.
struct Holder {
    const char* name;
    const char* descriptor;
    HANDLE thread = nullptr;
    HANDLE holding = nullptr;
    HANDLE stop = nullptr;
    DWORD heldFor = 0;  // ms after holding, then it lets go by itself (0: on Stop)

    static DWORD WINAPI Hold(void* parameter) {
        Holder* holder = static_cast<Holder*>(parameter);
        SECURITY_ATTRIBUTES given = {sizeof given, nullptr, FALSE};
        SECURITY_ATTRIBUTES* attributes = &given;
        if (holder->descriptor) {
            ConvertStringSecurityDescriptorToSecurityDescriptorA(holder->descriptor, SDDL_REVISION_1,
                                                                 &given.lpSecurityDescriptor, nullptr);
        } else if (AdminOnlyAttributes(PROTECTED_OBJECT, &attributes) != STATUS_SUCCESS) {
            return 1;
        }
        HANDLE mutex = CreateMutexA(attributes, TRUE, holder->name);
        SetEvent(holder->holding);
        WaitForSingleObject(holder->stop, holder->heldFor ? holder->heldFor : INFINITE);
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
        return 0;
    }

    bool Start() {
        holding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
        return thread && WaitForSingleObject(holding, 5000) == WAIT_OBJECT_0;
    }

    void Stop() {
        SetEvent(stop);
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
        CloseHandle(holding);
        CloseHandle(stop);
    }
};

bool HasPrivateNamespaces() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel && GetProcAddress(kernel, "CreatePrivateNamespaceA");
}

void ForgetLock() {
    if (runLock) {
        ReleaseRunLock();
        CloseHandle(runLock);
    }
    runLock = nullptr;
}

// Made without an owner, so that what the system gives this process's
// objects owns it; the DACL protected, and only these two entries.
TEST(Protection, TheAdminOnlyDescriptorsHaveExactlyTheirTwoEntries) {
    struct Case {
        int kind;
        const char* expected;
    };
    const Case cases[] = {
        {PROTECTED_OBJECT, "D:P(A;;GA;;;BA)(A;;GA;;;SY)"},
        {PROTECTED_DIRECTORY, "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SECURITY_ATTRIBUTES* attributes = nullptr;
        ASSERT_EQ(AdminOnlyAttributes(c.kind, &attributes), STATUS_SUCCESS) << errorRecord.text;
        EXPECT_EQ(attributes->bInheritHandle, FALSE);
        EXPECT_EQ(DescriptorText(attributes->lpSecurityDescriptor,
                                 OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION),
                  c.expected);
    }

    // A kernel object keeps it as given: the mutex reads back with exactly
    // those entries, and an owner that is this process's.
    SECURITY_ATTRIBUTES* attributes = nullptr;
    ASSERT_EQ(AdminOnlyAttributes(PROTECTED_OBJECT, &attributes), STATUS_SUCCESS);
    HANDLE mutex = CreateMutexA(attributes, FALSE, nullptr);
    ASSERT_TRUE(mutex);
    PSECURITY_DESCRIPTOR read = nullptr;
    ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                              &read),
              (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(DescriptorText(read, DACL_SECURITY_INFORMATION), "D:P(A;;GA;;;BA)(A;;GA;;;SY)");
    LocalFree(read);
    int owned = 0;
    EXPECT_EQ(OwnedByAdministrators(mutex, &owned), STATUS_SUCCESS);
    EXPECT_EQ(owned, 1);
    CloseHandle(mutex);
}

// Each held by another thread while this one takes the lock.
TEST(RunLock, OnlyTheLocksOwnMutexStopsAnotherRun) {
    struct Case {
        const char* what;
        const char* name;
        const char* descriptor;
        int stops;
        bool needsNamespaces;
    };
    const Case cases[] = {
        {"the lock, held by another run", HasPrivateNamespaces() ? RUN_LOCK_PRIVATE_NAME : RUN_LOCK_NAME, nullptr, 1,
         false},
        {"the global name, owned by Everyone", RUN_LOCK_NAME, "O:WDD:(A;;GA;;;WD)", 0, false},
        {"the global name, owned by the Users group", RUN_LOCK_NAME, "O:BUD:(A;;GA;;;WD)", 0, false},
        {"the global name, admitting only its owner, Everyone", RUN_LOCK_NAME, "O:WDD:P(A;;GA;;;WD)", 0, false},
        // Where the lock lies in the private namespace, the global name is
        // nothing to it, whoever holds it.
        {"the global name, outside the lock's namespace", RUN_LOCK_NAME, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNamespaces && !HasPrivateNamespaces()) {
            printf("skipped \"%s\": this system has no private namespaces (Wine 8, Windows XP)\n", c.what);
            continue;
        }
        Holder holder{c.name, c.descriptor};
        ASSERT_TRUE(holder.Start());
        int taken = -1;
        EXPECT_EQ(TakeRunLock(&taken), STATUS_SUCCESS) << errorRecord.text;
        EXPECT_EQ(taken, c.stops ? 0 : 1);
        if (!c.stops) {
            EXPECT_EQ(runLock, nullptr) << "another's mutex taken for the lock";
        }
        ForgetLock();
        holder.Stop();
    }

    // With nothing in the way, the lock is this process's.
    int taken = 0;
    ASSERT_EQ(TakeRunLock(&taken), STATUS_SUCCESS);
    EXPECT_EQ(taken, 1);
    EXPECT_NE(runLock, nullptr);
    ForgetLock();
}

// The copy's wait for the lock: it gets the lock once the run that holds it
// lets go, and a lock that another program keeps ends the wait after the
// time given, with the reason. `ready` is set either way.
TEST(RunLock, TheHandOverWaitEnds) {
    const char* name = HasPrivateNamespaces() ? RUN_LOCK_PRIVATE_NAME : RUN_LOCK_NAME;
    struct Case {
        const char* what;
        DWORD heldFor;  // 0: for good
        bool gets;
    };
    const Case cases[] = {
        {"handed over", 300, true},
        {"kept by another program", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Holder holder{name, nullptr};
        holder.heldFor = c.heldFor;
        ASSERT_TRUE(holder.Start());
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD start = GetTickCount();
        Status s = WaitForRunLock(ready, 2000);
        DWORD waited = GetTickCount() - start;
        EXPECT_EQ(WaitForSingleObject(ready, 0), (DWORD)WAIT_OBJECT_0);
        if (c.gets) {
            EXPECT_EQ(s, STATUS_SUCCESS) << errorRecord.text;
            EXPECT_NE(runLock, nullptr);
            EXPECT_LT(waited, 1500u);
        } else {
            EXPECT_NE(s, STATUS_SUCCESS);
            EXPECT_EQ(errorRecord.code, (int32_t)WAIT_TIMEOUT);
            EXPECT_NE(std::string(errorRecord.text).find("was not handed over within 2 seconds"), std::string::npos)
                << errorRecord.text;
            EXPECT_GE(waited, 1900u);
            EXPECT_LT(waited, 5000u);
        }
        ForgetLock();
        holder.Stop();
        CloseHandle(ready);
    }
}

}  // namespace
