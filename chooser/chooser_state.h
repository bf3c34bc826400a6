// chooser_state.h -- the directory chooser's process-wide values and the
// operations behind its window
#ifndef CHOOSER_CHOOSER_STATE_H
#define CHOOSER_CHOOSER_STATE_H

#include <windows.h>
#include <stdint.h>

#include "chooser/chooser.h"
#include "chooser/owner_lists.h"
#include "sysops/files.h"

// Control ids of the "Getdir" template.
constexpr int CHOOSER_PATH_FIELD = 1000;
constexpr int CHOOSER_DIRECTORY_LIST = 1002;
constexpr int CHOOSER_DRIVE_COMBO = 1003;

extern HWND chooserOwner;
extern char currentPath[PATH_SIZE];
extern int32_t currentDepth;
extern ChosenCallback onChosen;
// Must be bound before FillDriveCombo runs, as listRef before FillDirectoryList: items are added
// through them with no null test.
extern ComboBinding* comboRef;
extern ListBinding* listRef;

Status HandleChooserButton(WPARAM wParam, LPARAM lParam, bool* claimed);
Status OnDriveChosen(int32_t action, HWND dialog, int32_t userValue, int32_t index, int32_t reserved);
Status OnListChosen(int32_t action, HWND dialog, int32_t userValue, int32_t index, int32_t reserved);
// Appends without emptying the list, so old items would shift the indices: three path components
// take 0 to 2, sub-directories start at 3. If listing fails, the component items stay.
Status FillDirectoryList(const char* path);
// Also only appends; currentPath must be set first, since its drive is the fallback item.
Status FillDriveCombo(const char* path);

#endif
