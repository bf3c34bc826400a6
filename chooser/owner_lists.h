// owner_lists.h -- the two item bindings of owner-drawn list and combo boxes
// and the handlers of their owning dialog's messages
#ifndef CHOOSER_OWNER_LISTS_H
#define CHOOSER_OWNER_LISTS_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

// What a selection callback is told.
constexpr int32_t ACTION_CHOSEN = 1;    // list double-click, combo selection confirmed
constexpr int32_t ACTION_SELECTED = 2;  // the list's selection changed

// Buffers in which items are fetched for drawing (terminator included).
constexpr int LIST_ITEM_SIZE = 256;
constexpr int COMBO_ITEM_SIZE = 128;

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
    HWND control;  // GetDlgItem(dialog, controlId) when bound
};

struct ComboBinding {
    HWND dialog;
    int32_t controlId;
    SelectionCallback callback;
    int32_t userValue;
};

//--- binding the one list box and the one combo box
Status BindList(HWND dialog, int32_t userValue, int32_t controlId, ListBinding** reference, SelectionCallback callback);
Status BindCombo(HWND dialog, int32_t userValue, int32_t controlId, ComboBinding** reference,
                 SelectionCallback callback);
Status GetFontRowHeight(HWND control, int32_t* height);
Status GetItemRowHeight(HWND window, int32_t* height);

//--- item messages
Status ListAddString(const ListBinding* reference, const char* text);
Status ListResetContent(const ListBinding* reference);
Status ListGetText(const ListBinding* reference, int32_t index, char* buffer, size_t capacity);
Status ListSetSelection(const ListBinding* reference, int32_t index);
Status ComboAddString(const ComboBinding* reference, const char* text);
Status ComboSetSelection(const ComboBinding* reference, int32_t index);

//--- handlers of the owning dialog's messages; each sets *claimed when the
//    message is its own and never clears it
Status DrawListItem(const ControlMessage* message, const ListBinding* reference, bool* claimed);
Status DrawComboItem(const ControlMessage* message, const ComboBinding* reference, bool* claimed);
Status MeasureComboItem(const ControlMessage* message, const ComboBinding* reference, bool* claimed);
Status HandleListCommand(const ControlMessage* message, const ListBinding* reference, bool* claimed);
Status HandleComboCommand(const ControlMessage* message, const ComboBinding* reference, bool* claimed);

#endif
