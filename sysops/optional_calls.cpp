// optional_calls.cpp -- kernel32's calls looked up by name
#include "sysops/optional_calls.h"

#include <windows.h>

// kernel32 is loaded into every process, so it is found, never loaded. The
// cast through AnyCall is the one conversion between call types that the
// compiler accepts without a warning.
AnyCall FindKernelCall(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? (AnyCall)GetProcAddress(kernel, name) : nullptr;
}
