// listing.h -- the one directory listing: its entries one by one, and what
// their attributes say
#ifndef SYSOPS_LISTING_H
#define SYSOPS_LISTING_H

#include <stdint.h>

#include "sysops/files.h"
#include "sysops/status.h"

struct DirectoryEntry {
    int32_t kind;         // PATH_FILE or PATH_DIRECTORY
    uint32_t size;        // low 32 bits of the size
    uint32_t attributes;  // as the system reports them
    char name[PATH_SIZE];
};

void ResetDirectoryListing();
Status NextDirectoryEntry(const char* directory, DirectoryEntry* entry, const char* pattern, int* end);
Status CloseDirectoryListing();
int IsHidden(uint32_t attributes);
int IsSystem(uint32_t attributes);
int IsReadOnly(uint32_t attributes);

#endif
