// confine.h -- the rule that keeps the uninstaller inside its own directory:
// paths compared in their full, long, canonical form
#ifndef UNINSTALL_CONFINE_H
#define UNINSTALL_CONFINE_H

#include <stddef.h>

#include "sysops/path_roots.h"
#include "sysops/status.h"

Status CanonicalDirectory(const char* path, char* canonical);
int ResolveInDirectory(const char* path, const char* directory, char* resolved);
int LevelsAbove(const char* folder, const char* directory);

// The root rule of the uninstaller's canonical directories, under the name
// that the copy's removal still calls it by: FullRootLength.
inline size_t RootLength(const char* path) {
    return FullRootLength(path);
}

#endif
