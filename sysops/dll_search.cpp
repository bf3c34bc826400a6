// dll_search.cpp -- DLLs are looked for in the system directory only
#include "sysops/dll_search.h"

#include <windows.h>

#include "sysops/format.h"
#include "sysops/optional_calls.h"

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32; the headers of the oldest system the program
// runs on do not know it.
constexpr DWORD SEARCH_SYSTEM_DIRECTORY_ONLY = 0x800;

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFunction = BOOL(WINAPI*)(const char*);

}  // namespace

/* Both programs run with administrator rights in folders that the user's
   unelevated programs can write to: setup.exe from wherever it was
   downloaded, the uninstaller's copy in the Windows Temp folder (its
   current directory), where any account may make entries. A DLL put there
   under the name of a system DLL would be found first whenever the
   program, or a system DLL on its behalf, loads a library by its name.
   So the entry calls this before anything that could load a DLL.

   SetDefaultDllDirectories (Windows 8 on, Vista and 7 with update
   KB2533623) limits every later search to the system directory. Where it is
   missing, SetDllDirectoryA("") (XP SP1 on) takes the current directory out
   of the search; the program's own folder stays in it there, which is one
   more reason why explicit loads name full paths. Both are looked up rather
   than imported: an import that a system lacks stops the program before it
   starts. Nothing is reported: there is no window yet to report in, and a
   system that has neither call searches as it always did.

   DLLs that the executable imports are loaded before any of its code runs,
   out of reach of this; they are all KnownDLLs, which the system takes from
   its own directory only. */
void RestrictDllSearch() {
    auto setDefault = KernelCall<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
    if (setDefault && setDefault(SEARCH_SYSTEM_DIRECTORY_ONLY)) return;
    auto setDirectory = KernelCall<SetDllDirectoryFunction>("SetDllDirectoryA");
    if (setDirectory) setDirectory("");
}

// The full path of a library in the system directory, for LoadLibraryA: a
// full path is never searched for, whatever the search order is. False when
// the directory is unknown or the path does not fit.
bool SystemLibraryPath(const char* name, char* path, size_t capacity) {
    UINT n = GetSystemDirectoryA(path, (UINT)capacity);
    if (n == 0 || n >= capacity) {
        if (capacity != 0) path[0] = '\0';
        return false;
    }
    return AppendTextWhole(path, capacity, "\\") && AppendTextWhole(path, capacity, name);
}
