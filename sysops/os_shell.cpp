// os_shell.cpp -- wrappers of the shell calls; they report no system code
#include "sysops/os.h"

// Wraps the shell calls that find a special folder as an item list and turn that list into a path;
// the caller frees the list through the allocator.
Status OsSHGetMalloc(IMalloc** allocator) {
    if (SHGetMalloc(allocator) == S_OK) return STATUS_SUCCESS;
    return RecordErrorText(0, "SHGetMalloc failed");
}

Status OsSHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* items) {
    if (SHGetSpecialFolderLocation(owner, folder, items) == S_OK) return STATUS_SUCCESS;
    return RecordErrorText(0, "SHGetSpecialFolderLocation failed");
}

Status OsSHGetPathFromIDList(LPCITEMIDLIST items, char* path) {
    // The buffer must hold MAX_PATH characters, as no size is passed.
    if (SHGetPathFromIDListA(items, path)) return STATUS_SUCCESS;
    return RecordErrorText(0, "SHGetPathFromIDList");
}
