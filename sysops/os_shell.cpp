// os_shell.cpp -- wrappers of the shell calls; they report no system code
#include "sysops/os.h"

#include "sysops/wide_text.h"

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

// The path is converted into `capacity` bytes; one that does not fit is
// refused (code 206), never cut.
Status OsSHGetPathFromIDList(LPCITEMIDLIST items, char* path, size_t capacity) {
    if (capacity > 0) path[0] = '\0';
    WCHAR wide[MAX_PATH];
    if (!SHGetPathFromIDListW(items, wide)) return RecordErrorText(0, "SHGetPathFromIDList");
    return WideToUtf8(wide, path, capacity, "SHGetPathFromIDList");
}
