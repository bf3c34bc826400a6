// listing.cpp -- a directory's entries, filtered and sorted by name
#include "chooser/listing.h"

#include <string.h>

#include "sysops/ascii_case.h"
#include "sysops/blocks.h"
#include "sysops/listing.h"

namespace {

bool IsLeftOut(const DirectoryEntry& entry, uint32_t flags) {
    return ((flags & LIST_SKIP_HIDDEN) && IsHidden(entry.attributes)) ||
           ((flags & LIST_SKIP_SYSTEM) && IsSystem(entry.attributes)) ||
           ((flags & LIST_SKIP_READONLY) && IsReadOnly(entry.attributes)) ||
           ((flags & LIST_DIRS_ONLY) && entry.kind != PATH_DIRECTORY);
}

// Appends one entry to the listing, growing both blocks as needed.
Status KeepEntry(const DirectoryEntry& entry, int32_t count, int32_t* used, void** names, void** entries) {
    Status s = EnsureBlockSize(entries, (int32_t)((count + 1) * sizeof(ListedEntry)), ENTRY_BLOCK_STEP);
    if (s) return s;
    int32_t length = (int32_t)strlen(entry.name);
    s = EnsureBlockSize(names, *used + length + 1, NAME_BLOCK_STEP);
    if (s) return s;
    ListedEntry* record = (ListedEntry*)*entries + count;
    record->kind = (uint32_t)entry.kind;
    record->size = entry.size;
    record->attributes = entry.attributes;
    record->nameOffset = (uint32_t)*used;
    memcpy((char*)*names + *used, entry.name, (size_t)length + 1);
    *used += length + 1;
    return STATUS_SUCCESS;
}


}  // namespace

// Lists the entries of `path` that `flags` keep, in the order the system
// gives them. Whatever blocks the listing holds on return belong to the
// caller, which frees them with ReleaseListing whether the listing
// succeeded or not; the count says how many records were kept until then.
Status ListDirectory(int32_t* count, void** names, void** entries, const char* path, uint32_t flags) {
    *count = 0;
    *names = nullptr;
    *entries = nullptr;
    Status s = AllocateBlock(entries, ENTRY_BLOCK_STEP);
    if (s) return s;
    s = AllocateBlock(names, NAME_BLOCK_STEP);
    if (s) {
        FreeBlock(entries);
        return s;
    }
    int32_t kept = 0;
    int32_t used = 0;
    ResetDirectoryListing();
    for (;;) {
        DirectoryEntry entry;
        int end = 1;
        s = NextDirectoryEntry(path, &entry, "*.*", &end);
        if (s || end) break;
        if (IsLeftOut(entry, flags)) continue;
        s = KeepEntry(entry, kept, &used, names, entries);
        if (s) break;
        kept++;
    }
    *count = kept;
    CloseDirectoryListing();
    return s;
}

// Shell sort of the records by their names (see CompareIgnoringAsciiCase). It is not
// stable: names equal but for case come in no defined order.
void SortListingByName(int32_t count, const void* names, void* entries) {
    const char* pool = (const char*)names;
    ListedEntry* records = (ListedEntry*)entries;
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < count; i++) {
            ListedEntry moving = records[i];
            int32_t j = i;
            while (j >= gap && CompareIgnoringAsciiCase(pool + records[j - gap].nameOffset, pool + moving.nameOffset) > 0) {
                records[j] = records[j - gap];
                j -= gap;
            }
            records[j] = moving;
        }
    }
}

// Frees the names pool, then, if that worked, the records; a block that is
// absent (the listing failed before allocating it) is passed over.
Status ReleaseListing(void** names, void** entries) {
    if (*names) {
        Status s = FreeBlock(names);
        if (s) return s;
    }
    if (*entries) return FreeBlock(entries);
    return STATUS_SUCCESS;
}
