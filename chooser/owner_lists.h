// owner_lists.h -- the two item bindings of owner-drawn list and combo boxes
// and the handlers of their owning dialog's messages
#ifndef CHOOSER_OWNER_LISTS_H
#define CHOOSER_OWNER_LISTS_H

#include <windows.h>
#include <commctrl.h>
#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

// What a selection callback is told.
constexpr int32_t ACTION_CHOSEN = 1;    // list double-click, combo selection confirmed
constexpr int32_t ACTION_SELECTED = 2;  // the list's selection changed

// Buffers in which items are fetched (terminator included): in UTF-16 units
// for drawing, in UTF-8 bytes for the program. A list row holds a name of up
// to 255 units, the longest a file system takes, of up to 3 bytes each.
constexpr int LIST_ITEM_UNITS = 256;
constexpr int LIST_ITEM_SIZE = 3 * (LIST_ITEM_UNITS - 1) + 1;
constexpr int COMBO_ITEM_UNITS = 128;
constexpr int COMBO_ITEM_SIZE = 3 * (COMBO_ITEM_UNITS - 1) + 1;

// A row whose string is its plain name, so that it reads as its name (to
// LB_GETTEXT, CB_GETLBTEXT and a screen reader): its indent and its small
// icon travel in the item's data value, and the icons' image list in the
// binding. A data value without ROW_LOOK leaves the string to be read as
// markup. Bit 29 is never set in a look, so that LB_ERR (all bits) is none.
constexpr uint32_t ROW_LOOK = 0x80000000u;
constexpr uint32_t ROW_HAS_ICON = 0x40000000u;  // without it the icon's room is kept, nothing drawn in it
constexpr int ROW_INDENT_SHIFT = 16;
constexpr int32_t ROW_INDENT_MAX = 0x1FFF;  // pixels
constexpr int32_t ROW_ICON_MAX = 0xFFFF;    // an index in the image list

// The look of a row indented `indent` pixels (cut to 0 .. ROW_INDENT_MAX)
// with icon `icon` of the binding's image list (none when negative or above
// ROW_ICON_MAX).
constexpr uint32_t PackRowLook(int32_t indent, int32_t icon) {
    uint32_t pixels = indent < 0 ? 0u : indent > ROW_INDENT_MAX ? (uint32_t)ROW_INDENT_MAX : (uint32_t)indent;
    uint32_t look = ROW_LOOK | pixels << ROW_INDENT_SHIFT;
    if (icon >= 0 && icon <= ROW_ICON_MAX) look |= ROW_HAS_ICON | (uint32_t)icon;
    return look;
}
constexpr bool IsRowLook(uint32_t data) {
    return (data & ROW_LOOK) != 0 && (data & 0x20000000u) == 0;
}
constexpr int32_t RowIndent(uint32_t look) {
    return (int32_t)((look >> ROW_INDENT_SHIFT) & (uint32_t)ROW_INDENT_MAX);
}
constexpr int32_t RowIcon(uint32_t look) {
    return (look & ROW_HAS_ICON) ? (int32_t)(look & (uint32_t)ROW_ICON_MAX) : -1;
}

using SelectionCallback = Status (*)(int32_t action, HWND dialog, int32_t userValue, int32_t index, int32_t reserved);

// A message as the owning dialog received it.
struct ControlMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct ListBinding {
    HWND dialog;
    int32_t userValue;
    int32_t controlId;
    SelectionCallback callback;
    HWND control;       // GetDlgItem(dialog, controlId) when bound
    HIMAGELIST images;  // of the rows' icons, the first one a row was added with
};

struct ComboBinding {
    HWND dialog;
    int32_t controlId;
    SelectionCallback callback;
    int32_t userValue;
    HIMAGELIST images;
};

//--- binding the one list box and the one combo box
Status BindList(HWND dialog, int32_t userValue, int32_t controlId, ListBinding** reference, SelectionCallback callback);
Status BindCombo(HWND dialog, int32_t userValue, int32_t controlId, ComboBinding** reference,
                 SelectionCallback callback);
Status GetFontRowHeight(HWND control, int32_t* height);
Status GetItemRowHeight(HWND window, int32_t* height);

//--- item messages
Status ListAddString(const ListBinding* reference, const char* text);
Status ListAddRow(ListBinding* reference, const char* name, int32_t indent, int32_t imageList, int32_t icon);
Status ListResetContent(const ListBinding* reference);
Status ListGetText(const ListBinding* reference, int32_t index, char* buffer, size_t capacity);
Status ListSetSelection(const ListBinding* reference, int32_t index);
Status ComboAddString(const ComboBinding* reference, const char* text);
Status ComboAddRow(ComboBinding* reference, const char* name, int32_t imageList, int32_t icon);
Status ComboSetSelection(const ComboBinding* reference, int32_t index);

//--- handlers of the owning dialog's messages; each sets *claimed when the
//    message is its own and never clears it
Status DrawListItem(const ControlMessage* message, const ListBinding* reference, bool* claimed);
Status DrawComboItem(const ControlMessage* message, const ComboBinding* reference, bool* claimed);
Status MeasureComboItem(const ControlMessage* message, const ComboBinding* reference, bool* claimed);
Status HandleListCommand(const ControlMessage* message, const ListBinding* reference, bool* claimed);
Status HandleComboCommand(const ControlMessage* message, const ComboBinding* reference, bool* claimed);
Status ChooseListCaretItem(const ListBinding* reference);

#endif
