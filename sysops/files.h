// files.h -- path text, what a path names, files and directories
#ifndef SYSOPS_FILES_H
#define SYSOPS_FILES_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

constexpr int PATH_SIZE = MAX_PATH;  // 259 characters and a terminator
static_assert(MAX_PATH == 260);

enum PathKind : int32_t { PATH_NONE = 0, PATH_FILE = 1, PATH_DIRECTORY = 2 };

//--- path text; buffers of PATH_SIZE bytes
Status JoinPath(char* path, const char* name);
const char* FileNamePart(const char* path);
size_t CutToDirectory(char* path);

//--- files and directories
Status ProbePath(const char* path, int32_t* kind);
Status OpenFileByMode(const char* path, char mode, HANDLE* file);
Status WriteAll(HANDLE file, const void* data, uint32_t count);
Status CloseFileKeepingStatus(HANDLE file, Status earlier);
Status CreateOneDirectory(const char* path);
// What is done with one directory of a path: its text, cut there.
using DirectoryStep = Status (*)(const char* directory);
Status CreateDirectoryChain(const char* path, int whole, DirectoryStep made);
Status ForEachDirectoryOf(const char* path, DirectoryStep step);

#endif
