// files.h -- heap blocks, path text, the one directory listing, files and
// directories
#ifndef SYSOPS_FILES_H
#define SYSOPS_FILES_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

constexpr int PATH_SIZE = MAX_PATH;  // 259 characters and a terminator
static_assert(MAX_PATH == 260);

enum PathKind : int32_t { PATH_NONE = 0, PATH_FILE = 1, PATH_DIRECTORY = 2 };

struct DirectoryEntry {
    int32_t kind;         // PATH_FILE or PATH_DIRECTORY
    uint32_t size;        // low 32 bits of the size
    uint32_t attributes;  // as the system reports them
    char name[PATH_SIZE];
};

//--- heap blocks; the reference is updated in place
Status AllocateBlock(void** block, int32_t size);
Status FreeBlock(void** block);
Status ResizeBlock(void** block, int32_t size);
Status EnsureBlockSize(void** block, int32_t needed, int32_t granularity);

//--- path text; buffers of PATH_SIZE bytes
Status JoinPath(char* path, const char* name);
const char* FileNamePart(const char* path);

//--- the one directory listing
void ResetDirectoryListing();
Status NextDirectoryEntry(const char* directory, DirectoryEntry* entry, const char* pattern, int* end);
Status CloseDirectoryListing();
int IsHidden(uint32_t attributes);
int IsSystem(uint32_t attributes);
int IsReadOnly(uint32_t attributes);

//--- files and directories
Status ProbePath(const char* path, int32_t* kind);
Status OpenFileByMode(const char* path, char mode, HANDLE* file);
Status WriteAll(HANDLE file, const void* data, uint32_t count);
Status CloseFileKeepingStatus(HANDLE file, Status earlier);
Status CreateOneDirectory(const char* path);
Status CreateDirectoryChain(const char* path, int whole);
Status RecordCreatedDirectories(const char* path);

#endif
