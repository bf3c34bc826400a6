// dll_search.h -- where the program's DLLs come from: the system directory,
// never the folder it was started from nor the current directory
#ifndef SYSOPS_DLL_SEARCH_H
#define SYSOPS_DLL_SEARCH_H

#include <stddef.h>

void RestrictDllSearch();
bool SystemLibraryPath(const char* name, char* path, size_t capacity);

#endif
