// listing.cpp -- the one directory listing of the process and attribute tests
#include "sysops/listing.h"

#include <windows.h>
#include <string.h>

#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/wide_text.h"

namespace {

// The search handle of the open listing, or null when none is open.
HANDLE directoryListing;

// The next found name of the open listing. At its end or a failure the
// search is closed (that close's outcome is not reported) and the end flag
// is 1; it is 0 only when a name was found.
Status AdvanceListing(WIN32_FIND_DATAW* found, int* end) {
    int last = 1;
    Status s = OsFindNextFile(directoryListing, found, &last);
    if (s == STATUS_SUCCESS && !last) {
        *end = 0;
        return STATUS_SUCCESS;
    }
    OsFindClose(directoryListing);
    directoryListing = nullptr;
    *end = 1;
    return s;
}

}  // namespace

void ResetDirectoryListing() {
    directoryListing = nullptr;
}

// Delivers the next entry other than "." and "..". The directory and pattern
// are read only by the call that opens the listing; the listing closes itself
// at its end and at a failure. The end flag is 1 whenever no entry was
// delivered, failures included, so a caller that looks only at the flag
// still stops.
Status NextDirectoryEntry(const char* directory, DirectoryEntry* entry, const char* pattern, int* end) {
    *end = 1;
    WIN32_FIND_DATAW found;
    if (!directoryListing) {
        char search[PATH_SIZE];
        if (!PathFits(directory))
            return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "FindFirstFile", "%s", directory);
        CopyText(search, sizeof search, directory);
        if (pattern && pattern[0]) {
            Status s = JoinPath(search, pattern);
            if (s != STATUS_SUCCESS) return s;
        }
        HANDLE opened = INVALID_HANDLE_VALUE;
        Status s = OsFindFirstFile(search, &found, &opened);
        if (s != STATUS_SUCCESS) return s;
        directoryListing = opened;
    } else {
        Status s = AdvanceListing(&found, end);
        if (s != STATUS_SUCCESS || *end) return s;
    }
    while (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) {
        Status s = AdvanceListing(&found, end);
        if (s != STATUS_SUCCESS || *end) return s;
    }
    // The name as the system holds it, never a best-fit form of it. One that
    // has no UTF-8 form (an unpaired surrogate) is a failure that names the
    // directory, so that a caller never takes the entry for absent.
    Status s = WideToUtf8(found.cFileName, entry->name, sizeof entry->name, "FindNextFile");
    if (s != STATUS_SUCCESS) {
        CloseDirectoryListing();
        return s;
    }
    entry->size = found.nFileSizeLow;
    entry->attributes = found.dwFileAttributes;
    entry->kind = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? PATH_DIRECTORY : PATH_FILE;
    *end = 0;
    return STATUS_SUCCESS;
}

// Closes with FindClose itself: a listing given up half way has nothing left
// to report.
Status CloseDirectoryListing() {
    if (directoryListing) FindClose(directoryListing);
    directoryListing = nullptr;
    return STATUS_SUCCESS;
}

int IsHidden(uint32_t attributes) {
    return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

int IsSystem(uint32_t attributes) {
    return (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
}

int IsReadOnly(uint32_t attributes) {
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
