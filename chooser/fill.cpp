// fill.cpp -- the items of the chooser's directory list and drive combo box
#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include "chooser/chooser_state.h"
#include "chooser/listing.h"
#include "chooser/paths.h"
#include "sysops/ascii_case.h"
#include "sysops/format.h"
#include "sysops/wide_text.h"

namespace {

// The shell's small system icons, without SHGFI_ICON: only the image list
// and the index in it are used, and an icon made for each call would have to
// be destroyed again. Nor SHGFI_LINKOVERLAY, a modifier of SHGFI_ICON: Wine
// answers it with the image of the shortcut arrow alone.
constexpr UINT OPEN_FOLDER_ICON = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON;
constexpr UINT CLOSED_FOLDER_ICON = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
static_assert(sizeof(SHFILEINFOW) == 692);

constexpr int32_t INDENT_STEP = 8;  // pixels per level
constexpr uint32_t CHOOSER_LIST_FLAGS = LIST_DIRS_ONLY | LIST_SKIP_HIDDEN | LIST_SKIP_SYSTEM;

// The image list handle (as a signed number) and the icon index of a path; a
// path the shell has no icon for gives handle 0, and its row no icon; so does
// one that is no UTF-8 text, which the shell is never asked about.
void LookUpIcon(const char* path, UINT flags, int32_t* handle, int32_t* icon) {
    *handle = 0;
    *icon = 0;
    WCHAR widePath[MAX_PATH];
    ErrorRecord kept = errorRecord;  // a row without an icon is no failure
    Status converted = Utf8ToWide(path, widePath, MAX_PATH, "SHGetFileInfo");
    errorRecord = kept;
    if (converted != STATUS_SUCCESS) return;
    SHFILEINFOW info;
    memset(&info, 0, sizeof info);
    DWORD_PTR list = SHGetFileInfoW(widePath, 0, &info, sizeof info, flags);
    *handle = (int32_t)list;
    *icon = list ? info.iIcon : 0;
}

void AddDriveItem(const char* root) {
    int32_t handle, icon;
    LookUpIcon(root, CLOSED_FOLDER_ICON, &handle, &icon);
    ComboAddRow(comboRef, root, handle, icon);
}

}  // namespace

// One row per component of `path` (indent 8 pixels a level, open-folder
// icons), then one per sub-directory, sorted, one level deeper. Each row's
// string is the name it shows (the drive's with its backslash, "C:\"); the
// indent and the icon go into its data value. A name that does not fit the
// rows' drawing buffer is cut as a component, so that the indices still
// match the levels, and left out as a sub-directory; a sub-directory whose
// path would pass 259 characters is listed without an icon (the chooser
// refuses to go down into it).
Status FillDirectoryList(const char* path) {
    char soFar[PATH_SIZE + 1] = "";  // the path and one trailing backslash
    char component[PATH_SIZE];
    int32_t level = 0;
    const char* next = FirstPathComponent(path, component, sizeof component);
    for (; next != nullptr; next = NextPathComponent(next, component, sizeof component)) {
        AppendTextWhole(soFar, sizeof soFar, component);
        if (level == 0) {
            AppendTextWhole(soFar, sizeof soFar, "\\");
            AppendTextWhole(component, sizeof component, "\\");
        }
        int32_t handle, icon;
        LookUpIcon(soFar, OPEN_FOLDER_ICON, &handle, &icon);
        char shown[LIST_ITEM_SIZE];
        CopyText(shown, sizeof shown, component);
        ListAddRow(listRef, shown, level * INDENT_STEP, handle, icon);
        if (level > 0) AppendTextWhole(soFar, sizeof soFar, "\\");
        level++;
    }

    int32_t count;
    void* names;
    void* entries;
    Status s = ListDirectory(&count, &names, &entries, path, CHOOSER_LIST_FLAGS);
    if (s) {
        ReleaseListing(&names, &entries);
        return s;
    }
    SortListingByName(count, names, entries);
    const ListedEntry* records = (const ListedEntry*)entries;
    for (int32_t i = 0; i < count; i++) {
        const char* name = (const char*)names + records[i].nameOffset;
        if (strlen(name) >= LIST_ITEM_SIZE) continue;
        char full[PATH_SIZE];
        int32_t handle = 0, icon = 0;
        if (CopyText(full, sizeof full, soFar) == strlen(soFar) && AppendTextWhole(full, sizeof full, name))
            LookUpIcon(full, CLOSED_FOLDER_ICON, &handle, &icon);
        ListAddRow(listRef, name, level * INDENT_STEP, handle, icon);
    }
    return ReleaseListing(&names, &entries);
}

// One item per logical drive, in the system's order, with the drive of
// `path` selected (the first drive when none matches). When the drive
// strings cannot be had, the combo box holds the one drive of the directory
// shown, selected.
Status FillDriveCombo(const char* path) {
    char root[PATH_SIZE];
    DriveRootOf(path, root, sizeof root);
    WCHAR wideDrives[256];
    char drives[256];
    DWORD length = GetLogicalDriveStringsW(256, wideDrives);
    // Each root ("C:\") is ASCII: one byte a unit, terminators included.
    for (DWORD i = 0; i < length && i < 256; i++) drives[i] = wideDrives[i] < 0x80 ? (char)wideDrives[i] : '?';
    if (length == 0 || length >= 256) {
        char shown[PATH_SIZE];
        DriveRootOf(currentPath, shown, sizeof shown);
        AddDriveItem(shown);
        ComboSetSelection(comboRef, 0);
        return STATUS_SUCCESS;
    }
    int32_t selected = 0;
    int32_t n = 0;
    for (const char* drive = drives; drive < drives + length && *drive != '\0'; drive += strlen(drive) + 1) {
        AddDriveItem(drive);
        if (SameTextIgnoringAsciiCase(root, drive)) selected = n;
        n++;
    }
    ComboSetSelection(comboRef, selected);
    return STATUS_SUCCESS;
}
