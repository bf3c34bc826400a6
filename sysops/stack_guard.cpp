// stack_guard.cpp -- the stack protector's guard value and its failure
//
// The compiler's runtime seeds the guard through the system's cryptographic
// provider, which loads three further libraries at every start of the
// program. The guard only has to be unpredictable to an attacker who cannot
// read the process, so it is seeded here the way the Microsoft C runtime
// seeds its own security cookie: from the time, the process and thread, the
// tick count, the performance counter and, through ASLR, a stack address.
#include <windows.h>
#include <stdint.h>

extern "C" {

void* __stack_chk_guard;

// A smashed stack ends the process at once, with the status Windows itself
// uses for it, so that nothing runs on with a corrupted return address.
__attribute__((noreturn)) void __stack_chk_fail(void) {
    OutputDebugStringA("*** stack smashing detected ***: the setup program was stopped\n");
    TerminateProcess(GetCurrentProcess(), 0xC0000409);  // STATUS_STACK_BUFFER_OVERRUN
    for (;;) {
    }
}

}  // extern "C"

// Runs before the program's own code; it is not protected itself, since the
// guard changes while it runs.
__attribute__((constructor, no_stack_protector)) static void SeedStackGuard() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uintptr_t seed = now.dwLowDateTime ^ now.dwHighDateTime;
    seed ^= GetCurrentProcessId() ^ (GetCurrentThreadId() << 16);
    seed ^= GetTickCount();
    seed ^= counter.LowPart ^ counter.HighPart;
    seed ^= (uintptr_t)&counter;
    // A guard of zero would be what an overflowing string copy writes.
    if ((seed & 0xFF) == 0) seed |= 0x5A;
    __stack_chk_guard = (void*)seed;
}
