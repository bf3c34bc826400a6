// chooser.cpp -- the modeless "Getdir" dialog: opening it over its owner, its
// message handler, navigation through the list (by mouse and by keyboard)
// and the drive combo box, and closing with OK or Cancel
#include "chooser/chooser.h"

#include <string.h>

#include "chooser/chooser_state.h"
#include "chooser/paths.h"
#include "sysops/dialog_items.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/wide_text.h"
#include "sysops/window_routes.h"

HWND chooserWindow;
HWND chooserOwner;
char currentPath[PATH_SIZE];
int32_t currentDepth;
ChosenCallback onChosen;
ComboBinding* comboRef;
ListBinding* listRef;

static LRESULT ChooserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the chooser over `owner`, which stays disabled until OK or Cancel.
// The edit field shows the caller's text; the list shows the longest prefix
// of it that exists. The field takes no more than a path's 259 characters,
// so that what OK hands back is what the user typed, never a part of it.
// The field, the list and the Drives box show names in the name font, set
// before the bindings measure their rows in it.
Status OpenDirectoryChooser(HWND owner, const char* initialPath, ChosenCallback chosen) {
    onChosen = chosen;
    NormaliseInitialPath(currentPath, initialPath);
    chooserOwner = owner;
    HWND window = nullptr;
    // The list box and the combo box ask for their row heights while the
    // dialog is being made, before its window is known here: the route is
    // registered first, so that the host hands the messages of that time to
    // ChooserProc as well. A chooser that was never made leaves no route.
    Status s = RouteWindow(ChooserProc);
    if (s) return s;
    s = OsCreateDialog(instance, "Getdir", owner, nullptr, &window);
    if (!window) UnrouteWindow(ChooserProc);
    if (s) return s;
    chooserWindow = window;
    static const int nameControls[] = {CHOOSER_PATH_FIELD, CHOOSER_DIRECTORY_LIST, CHOOSER_DRIVE_COMBO};
    UseNameFont(chooserWindow, nameControls, 3);
    SendDlgItemMessageW(chooserWindow, CHOOSER_PATH_FIELD, EM_LIMITTEXT, CONTROL_TEXT_UNITS, 0);
    SetControlText(chooserWindow, CHOOSER_PATH_FIELD, initialPath);
    s = BindCombo(chooserWindow, 0, CHOOSER_DRIVE_COMBO, &comboRef, OnDriveChosen);
    if (s == STATUS_SUCCESS) s = BindList(chooserWindow, 0, CHOOSER_DIRECTORY_LIST, &listRef, OnListChosen);
    currentDepth = ComponentDepth(currentPath);
    FillDriveCombo(initialPath);
    FillDirectoryList(currentPath);
    EnableWindow(owner, FALSE);
    ShowWindow(chooserWindow, SW_SHOW);
    return s;
}

// Backspace in the list opens the parent of the current directory, as in the
// system's file dialogs; every other key is the list's own (-1). The list
// asks before it acts on a key (WM_VKEYTOITEM); -2 tells it that the key was
// taken. It asks again for the character a key makes (WM_CHARTOITEM, which
// Wine sends to lists with strings too), and the answer is always -1: the
// list then looks for the row that begins with it, where the dialog's
// default answer, 0, would select the first row.
static LRESULT OnListKey(WPARAM wParam, LPARAM lParam) {
    if (!listRef || (HWND)lParam != listRef->control || LOWORD(wParam) != VK_BACK) return -1;
    if (currentDepth > 0) OnListChosen(ACTION_CHOSEN, chooserWindow, 0, currentDepth - 1, 0);
    return -2;
}

// Item drawing and control notifications go to the two bindings, the combo
// box's first; what they leave is OK, Cancel or the default handling.
static LRESULT ChooserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlMessage received = {window, message, wParam, lParam};
    bool claimed = false;
    switch (message) {
        case WM_DESTROY:
            return 0;
        case WM_DRAWITEM:
            DrawComboItem(&received, comboRef, &claimed);
            if (!claimed) DrawListItem(&received, listRef, &claimed);
            return claimed ? 1 : DefDlgProcW(window, message, wParam, lParam);
        case WM_MEASUREITEM:
            MeasureComboItem(&received, comboRef, &claimed);
            return 1;
        case WM_VKEYTOITEM:
            return OnListKey(wParam, lParam);
        case WM_CHARTOITEM:
            return -1;
        case WM_COMMAND:
            HandleComboCommand(&received, comboRef, &claimed);
            if (!claimed) HandleListCommand(&received, listRef, &claimed);
            if (!claimed) HandleChooserButton(wParam, lParam, &claimed);
            return claimed ? 0 : DefDlgProcW(window, message, wParam, lParam);
        default:
            return DefDlgProcW(window, message, wParam, lParam);
    }
}

// OK or Cancel from their buttons (or from Enter and Escape, which the
// dialog keyboard handling turns into them). Enter while the list has the
// focus opens the row with the caret, as a double click does, and the
// chooser stays. OK hands back what the chooser shows in its field: the
// path it last set there, or what the user typed over it; the owner checks
// it as it checks its own field. The text is read before the chooser goes,
// and the owner is enabled before that, so that it is the window activated
// next.
Status HandleChooserButton(WPARAM wParam, LPARAM lParam, bool* claimed) {
    int id = (int)(wParam & 0xFFFF);
    if (lParam == 0 || (id != IDOK && id != IDCANCEL)) return STATUS_SUCCESS;
    *claimed = true;
    if (id == IDOK && listRef && GetFocus() == listRef->control) return ChooseListCaretItem(listRef);
    char chosen[PATH_UTF8_SIZE];
    chosen[0] = '\0';
    if (id == IDOK) GetControlText(chooserWindow, CHOOSER_PATH_FIELD, chosen, sizeof chosen);
    EnableWindow(chooserOwner, TRUE);
    OsDestroyWindow(chooserWindow);
    chooserWindow = nullptr;
    if (id == IDOK && onChosen) onChosen(chosen);
    return STATUS_SUCCESS;
}

// Shows `currentPath` anew: its list, with `selection` selected (none when
// negative), and its text in the edit field.
static void ShowCurrentPath(HWND dialog, int32_t selection) {
    currentDepth = ComponentDepth(currentPath);
    ListResetContent(listRef);
    FillDirectoryList(currentPath);
    if (selection >= 0) ListSetSelection(listRef, selection);
    SetControlText(dialog, CHOOSER_PATH_FIELD, currentPath);
}

// A confirmed drive in the combo box: its root becomes the current path.
Status OnDriveChosen(int32_t action, HWND dialog, int32_t, int32_t, int32_t) {
    if (action != ACTION_CHOSEN) return STATUS_SUCCESS;
    char root[COMBO_ITEM_SIZE];
    root[0] = '\0';
    GetControlText(dialog, CHOOSER_DRIVE_COMBO, root, sizeof root);
    if (root[0] != '\0') CopyText(currentPath, sizeof currentPath, root);
    ShowCurrentPath(dialog, -1);
    return STATUS_SUCCESS;
}

// A double click in the list, or Enter or Backspace there: items up to
// `currentDepth` are the current path's components (the last one the current
// directory itself), those after it its sub-directories. Going up cuts the
// path after the chosen component; going down appends the item's name, and
// is refused when the path would pass 259 characters.
Status OnListChosen(int32_t action, HWND dialog, int32_t, int32_t index, int32_t) {
    if (action != ACTION_CHOSEN || index < 0 || index == currentDepth) return STATUS_SUCCESS;
    int32_t selection;
    if (index < currentDepth) {
        size_t cut = (size_t)(ComponentStart(currentPath, index + 1) - currentPath);
        if (index > 0) cut--;  // the backslash before the next component goes too; c:\ keeps its own
        currentPath[cut] = '\0';
        selection = index;
    } else {
        char name[PATH_SIZE];
        ListGetText(listRef, index, name, sizeof name);
        if (name[0] == '\0') return STATUS_SUCCESS;  // no such item
        char deeper[PATH_SIZE];
        CopyText(deeper, sizeof deeper, currentPath);
        size_t length = strlen(deeper);
        bool separated = length != 0 && deeper[length - 1] == '\\';
        if ((!separated && !AppendTextWhole(deeper, sizeof deeper, "\\")) ||
            !AppendTextWhole(deeper, sizeof deeper, name) || Utf16Length(deeper) > MAX_PATH - 1)
            return STATUS_SUCCESS;
        CopyText(currentPath, sizeof currentPath, deeper);
        selection = currentDepth + 1;
    }
    ShowCurrentPath(dialog, selection);
    return STATUS_SUCCESS;
}
