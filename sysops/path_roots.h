// path_roots.h -- the root a path starts with (a drive, a share, a device),
// the folders above a directory down to the one below its root, and a name
// joined to a directory
#ifndef SYSOPS_PATH_ROOTS_H
#define SYSOPS_PATH_ROOTS_H

#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

enum RootForm : int32_t {
    ROOT_NONE = 0,    // relative, "\a", "C:a", or a root without its closing backslash
    ROOT_DRIVE = 1,   // "C:\"
    ROOT_SHARE = 2,   // "\\server\share\"
    ROOT_DEVICE = 3,  // "\\?\C:\", "\\?\UNC\server\share\", "\\.\C:\", "\\?\Volume{...}\"
};

struct PathRoot {
    int32_t form;     // a RootForm
    uint32_t length;  // characters of the root, its closing backslash included; 0 for none
};

PathRoot RootOfPath(const char* path);
size_t FullRootLength(const char* path);
bool IsDrivePath(const char* path);
size_t ShareNameLength(const char* path);

//--- the folders of a path, innermost first, each as a length of its text
size_t InnermostFolder(const char* path, size_t root);
size_t NextFolderOutward(const char* path, size_t end, size_t root);

// `path` (PATH_SIZE) receives the directory and the name, one backslash
// between them; a result longer than a path is refused.
Status JoinInDirectory(const char* directory, const char* name, char* path);

#endif
