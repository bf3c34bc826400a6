// optional_calls.h -- calls of kernel32 that some systems lack (Windows XP
// has none of those newer than it; Wine 8 lacks the private namespaces),
// looked up by name instead of imported, so that the programs still start
// there
#ifndef SYSOPS_OPTIONAL_CALLS_H
#define SYSOPS_OPTIONAL_CALLS_H

using AnyCall = void (*)();

AnyCall FindKernelCall(const char* name);

// The call of that name as its own type; nullptr where the system lacks it.
template <typename Call>
Call KernelCall(const char* name) {
    return (Call)FindKernelCall(name);
}

#endif
