// listing.h -- a directory's entries, filtered, in two heap blocks: an array
// of records and a pool of their names
#ifndef CHOOSER_LISTING_H
#define CHOOSER_LISTING_H

#include <stdint.h>

#include "sysops/status.h"

// Which entries ListDirectory leaves out.
constexpr uint32_t LIST_DIRS_ONLY = 1;      // keep directories only
constexpr uint32_t LIST_SKIP_HIDDEN = 2;
constexpr uint32_t LIST_SKIP_SYSTEM = 4;
constexpr uint32_t LIST_SKIP_READONLY = 8;

// Steps in which the two blocks grow; they start one step large.
constexpr int32_t ENTRY_BLOCK_STEP = 1792;
constexpr int32_t NAME_BLOCK_STEP = 2048;

struct ListedEntry {
    uint32_t kind;        // PATH_FILE or PATH_DIRECTORY
    uint32_t size;        // low 32 bits of the size
    uint32_t attributes;  // as the system reports them
    uint32_t nameOffset;  // of the terminated name in the names pool
};
static_assert(sizeof(ListedEntry) == 16);

Status ListDirectory(int32_t* count, void** names, void** entries, const char* path, uint32_t flags);
void SortListingByName(int32_t count, const void* names, void* entries);
Status ReleaseListing(void** names, void** entries);

#endif
