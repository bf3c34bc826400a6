// checked_files.h -- directories and files opened without following a link
// (a junction, a symbolic link, a mount point: a reparse point), each handle
// checked to be what its path names before anything is read, written or
// removed through it
#ifndef SYSOPS_CHECKED_FILES_H
#define SYSOPS_CHECKED_FILES_H

#include <windows.h>
#include <stdint.h>

#include "sysops/files.h"
#include "sysops/status.h"

// The code of a refusal because a path does not lead to what it names: a
// link is in the way, or the system finds the item at another place.
constexpr int32_t LINK_CODE = ERROR_CANT_RESOLVE_FILENAME;

// A directory held open while the program works in it: without delete
// sharing, so that nobody can rename it or put another in its place.
struct CheckedDirectory {
    HANDLE handle;               // null when none is held
    uint32_t volume;             // serial number of its volume
    uint32_t indexHigh;          // its file index on that volume
    uint32_t indexLow;
    char finalPath[PATH_SIZE];   // as the system resolves the handle; "" where it cannot say
};

Status HoldDirectory(const char* path, CheckedDirectory* directory);
void ReleaseDirectory(CheckedDirectory* directory);
Status OpenInDirectory(const CheckedDirectory* directory, const char* path, DWORD access, DWORD share,
                       DWORD creation, HANDLE* file);
Status RemoveThroughHandle(HANDLE item, const char* path, int isDirectory);
Status RemoveHeldDirectory(CheckedDirectory* directory, const char* path);
// Removes the file right inside the held directory through a checked handle.
Status DeleteInHeldDirectory(const CheckedDirectory* directory, const char* path);
Status CreateCheckedFile(const char* path, HANDLE* file);
Status DeleteCheckedFile(const char* path);

#endif
