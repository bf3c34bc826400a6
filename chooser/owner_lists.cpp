// owner_lists.cpp -- the one list box binding and the one combo box binding:
// their item messages, the drawing of marked-up items and of plain-named
// rows with their look, and the forwarding of the controls' notifications
// to a selection callback
#include "chooser/owner_lists.h"

#include <commctrl.h>
#include <string.h>

#include "chooser/markup.h"
#include "sysops/dll_search.h"
#include "sysops/dialog_items.h"
#include "sysops/format.h"
#include "sysops/shown_text.h"
#include "sysops/wide_text.h"

namespace {

// Font row height used when the display cannot be measured.
constexpr int32_t FALLBACK_ROW_HEIGHT = 16;
// Small icon size when the system gives none: the size at 96 DPI.
constexpr int DEFAULT_ICON_SIZE = 16;
// A row holds its icon with one pixel above and one below.
constexpr int ICON_ROW_SPACE = 2;

// The items' icons come from the shell's small image list, whose icons are
// as large as the system's small icons: 16 pixels at 96 DPI, 20, 24 and 32
// at 120, 144 and 192. An icon has a quarter of its width as space before it
// and again after it (4 and 4 pixels at 16), so the text starts after it at
// every scale.
struct IconBox {
    int width, height;
    int margin;   // space before the icon
    int advance;  // the icon and the space after it
};

IconBox SmallIconBox() {
    IconBox box;
    box.width = GetSystemMetrics(SM_CXSMICON);
    box.height = GetSystemMetrics(SM_CYSMICON);
    if (box.width <= 0) box.width = DEFAULT_ICON_SIZE;
    if (box.height <= 0) box.height = DEFAULT_ICON_SIZE;
    box.margin = box.width / 4;
    box.advance = box.width + box.margin;
    return box;
}

ListBinding listBinding;
ComboBinding comboBinding;

// The common controls library is loaded the first time an icon is drawn, not
// at start-up: only the directory chooser draws icons, and loading it
// registers some twenty window classes that the wizard never uses. It is
// loaded by its full path in the system directory, never found through the
// search path, which starts in the directory the installer was started from.
using ImageListDrawFunction = BOOL(WINAPI*)(HIMAGELIST, int, HDC, int, int, UINT);
ImageListDrawFunction imageListDraw;
bool imageListDrawLookedUp;

void DrawImageListIcon(HIMAGELIST images, int icon, HDC dc, int x, int y) {
    if (!imageListDrawLookedUp) {
        imageListDrawLookedUp = true;
        char path[PATH_UTF8_SIZE];
        WCHAR widePath[MAX_PATH];
        if (SystemLibraryPath("comctl32.dll", path, sizeof path) &&
            Utf8ToWide(path, widePath, MAX_PATH, "LoadLibrary") == STATUS_SUCCESS) {
            HMODULE library = LoadLibraryW(widePath);
            if (library) imageListDraw = (ImageListDrawFunction)(void*)GetProcAddress(library, "ImageList_Draw");
        }
    }
    // Without the library no icon is drawn, as for an icon the shell could
    // not give; the name is drawn all the same.
    if (imageListDraw) imageListDraw(images, icon, dc, x, y, ILD_TRANSPARENT);
}

bool IsFromControl(WPARAM wParam, int32_t controlId) {
    return (wParam & 0xFFFF) == ((uint32_t)controlId & 0xFFFF);
}

// The row's background, and the colours its text is drawn in: the window's
// text on the window's colour, highlighted when selected, grey when the row
// is disabled.
void PaintRowBackground(const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    int text = (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(text));
    FillRect(dc, &item->rcItem, (HBRUSH)(INT_PTR)(selected ? COLOR_HIGHLIGHT + 1 : COLOR_WINDOW + 1));
}

// Text at `x`, centred in the row's height, drawn as the control holds it.
// Text does not move the position.
void DrawTextAt(HDC dc, const RECT& box, int x, const WCHAR* text, size_t length) {
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(dc, &metrics)) metrics.tmHeight = 0;
    int y = (box.top + box.bottom - metrics.tmHeight) / 2;
    TextOutW(dc, x, y, text, (int)length);
}

// An icon's room after `x`: its margin, the icon centred in the row's height
// when `drawn`, and the space after it. Returns the position after it.
int DrawIconAt(HDC dc, const RECT& box, int x, HIMAGELIST images, int icon, bool drawn) {
    IconBox icons = SmallIconBox();
    x += icons.margin;
    if (drawn) {
        int y = (box.top + box.bottom - icons.height) / 2;
        DrawImageListIcon(images, icon, dc, x, y);
    }
    return x + icons.advance;
}

// Draws the tokens of `text` in the item's rectangle, from its left edge on.
// Check boxes are drawn in list boxes only.
void DrawMarkup(const DRAWITEMSTRUCT* item, const char* text, size_t argumentSize, bool isList) {
    HDC dc = item->hDC;
    const RECT& box = item->rcItem;
    PaintRowBackground(item);

    int x = box.left;
    char argument[LIST_ITEM_SIZE];
    if (argumentSize > sizeof argument) argumentSize = sizeof argument;
    const char* position = text;
    while (*position != '\0') {
        char letter;
        position = NextMarkupToken(position, &letter, argument, argumentSize);
        switch (letter) {
            case 's': {
                ShownText shown;
                WidenShownText(argument, &shown);
                DrawTextAt(dc, box, x, shown.text, shown.length);
                ReleaseShownText(&shown);
                break;
            }
            case 't': {
                int32_t shift;
                if (ScanDecimal(argument, &shift)) x += shift;
                break;
            }
            case 'l': {
                int32_t handle, icon;
                const char* rest = ScanDecimal(argument, &handle);
                bool numbers = rest && ScanDecimal(rest, &icon);
                x = DrawIconAt(dc, box, x, numbers ? (HIMAGELIST)(intptr_t)handle : nullptr, numbers ? icon : 0,
                               numbers);
                break;
            }
            case 'c': {
                if (!isList) break;
                RECT square = {x, box.top + 1, x + (box.bottom - box.top - 2), box.bottom - 1};
                LRESULT data = SendMessageW(item->hwndItem, LB_GETITEMDATA, item->itemID, 0);
                UINT state = DFCS_BUTTONCHECK | ((data & 1) ? DFCS_CHECKED : 0);
                DrawFrameControl(dc, &square, DFC_BUTTON, state);
                x = square.right;
                break;
            }
            default:  // unknown letters draw nothing
                break;
        }
    }
}

// A row with its look: as the markup "\t<indent>\l<images> <icon>\s<name>"
// draws, pixel for pixel; the name is drawn as it is, backslashes and all.
void DrawRow(const DRAWITEMSTRUCT* item, const WCHAR* name, size_t length, uint32_t look, HIMAGELIST images) {
    HDC dc = item->hDC;
    const RECT& box = item->rcItem;
    PaintRowBackground(item);
    int x = box.left + RowIndent(look);
    int32_t icon = RowIcon(look);
    x = DrawIconAt(dc, box, x, images, icon, icon >= 0 && images);
    DrawTextAt(dc, box, x, name, length);
}

// The item's data value when it holds a look; 0 when it holds none or the
// item cannot be had.
uint32_t RowLookOf(HWND control, UINT dataMessage, UINT index) {
    LRESULT data = SendMessageW(control, dataMessage, index, 0);
    return IsRowLook((uint32_t)data) ? (uint32_t)data : 0;
}

// A look chosen as a row is added: its icon is drawn only from the binding's
// image list, which the first row with an icon sets.
uint32_t TakeRowLook(HIMAGELIST* images, int32_t indent, int32_t imageList, int32_t icon) {
    HIMAGELIST list = (HIMAGELIST)(intptr_t)imageList;
    if (list && !*images) *images = list;
    return PackRowLook(indent, list && list == *images ? icon : -1);
}

// An item without a look is markup, which the program writes: its UTF-8
// text (an item that is not UTF-8 draws nothing).
void DrawMarkupItem(const DRAWITEMSTRUCT* item, const WCHAR* text, size_t argumentSize, bool isList) {
    char markup[LIST_ITEM_SIZE];
    ErrorRecord kept = errorRecord;  // drawing reports nothing
    if (WideToUtf8(text, markup, sizeof markup, "LB_GETTEXT") != STATUS_SUCCESS) markup[0] = '\0';
    errorRecord = kept;
    DrawMarkup(item, markup, argumentSize, isList);
}

bool IsWholeRedraw(UINT action) {
    return action == ODA_DRAWENTIRE || action == ODA_SELECT || action == ODA_FOCUS;
}

}  // namespace

//--- binding

Status BindList(HWND dialog, int32_t userValue, int32_t controlId, ListBinding** reference,
                SelectionCallback callback) {
    listBinding.dialog = dialog;
    listBinding.userValue = userValue;
    listBinding.controlId = controlId;
    listBinding.callback = callback;
    listBinding.control = GetDlgItem(dialog, controlId);
    listBinding.images = nullptr;
    *reference = &listBinding;
    int32_t height;
    GetItemRowHeight(listBinding.control, &height);
    SendMessageW(listBinding.control, LB_SETITEMHEIGHT, 0, height);
    return STATUS_SUCCESS;
}

Status BindCombo(HWND dialog, int32_t userValue, int32_t controlId, ComboBinding** reference,
                 SelectionCallback callback) {
    comboBinding.dialog = dialog;
    comboBinding.controlId = controlId;
    comboBinding.callback = callback;
    comboBinding.userValue = userValue;
    comboBinding.images = nullptr;
    *reference = &comboBinding;
    // The selection field and the drop-down rows, in the combo box's own
    // font: they got the dialog font's height when the combo box asked for
    // it while it was made (MeasureComboItem), before it had a font.
    int32_t height;
    GetItemRowHeight(GetDlgItem(dialog, controlId), &height);
    SendDlgItemMessageW(dialog, controlId, CB_SETITEMHEIGHT, (WPARAM)-1, height);
    SendDlgItemMessageW(dialog, controlId, CB_SETITEMHEIGHT, 0, height);
    return STATUS_SUCCESS;
}

// The height of a row of marked-up items in the window's font: a text row,
// or the small icon with a pixel above and below it when that is higher.
Status GetItemRowHeight(HWND window, int32_t* height) {
    GetFontRowHeight(window, height);
    int32_t iconRow = SmallIconBox().height + ICON_ROW_SPACE;
    if (*height < iconRow) *height = iconRow;
    return STATUS_SUCCESS;
}

// The height of one text row in the control's font, measured in an
// information context of the display. A control without a font of its own is
// measured in the context's default font; without a context the row is as
// high as an icon.
Status GetFontRowHeight(HWND control, int32_t* height) {
    *height = FALLBACK_ROW_HEIGHT;
    HFONT font = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
    HDC context = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!context) return STATUS_SUCCESS;
    HGDIOBJ previous = font ? SelectObject(context, font) : nullptr;
    TEXTMETRICW metrics;
    if (GetTextMetricsW(context, &metrics)) *height = metrics.tmHeight + metrics.tmExternalLeading;
    if (previous) SelectObject(context, previous);
    DeleteDC(context);
    return STATUS_SUCCESS;
}

//--- item messages; the controls' answers are not looked at. The strings go
//    to the controls in UTF-16 (sysops/dialog_items)

Status ListAddString(const ListBinding* reference, const char* text) {
    SendItemText(GetDlgItem(reference->dialog, reference->controlId), LB_ADDSTRING, 0, text);
    return STATUS_SUCCESS;
}

// A plain name with its look: the string is the name, the look goes into the
// item's data value.
Status ListAddRow(ListBinding* reference, const char* name, int32_t indent, int32_t imageList, int32_t icon) {
    uint32_t look = TakeRowLook(&reference->images, indent, imageList, icon);
    LRESULT index = SendItemText(GetDlgItem(reference->dialog, reference->controlId), LB_ADDSTRING, 0, name);
    if (index >= 0) SendDlgItemMessageW(reference->dialog, reference->controlId, LB_SETITEMDATA, index, look);
    return STATUS_SUCCESS;
}

Status ListResetContent(const ListBinding* reference) {
    SendDlgItemMessageW(reference->dialog, reference->controlId, LB_RESETCONTENT, 0, 0);
    return STATUS_SUCCESS;
}

// An item that does not fit `capacity` bytes in UTF-8, or an index outside
// the list, gives an empty string.
Status ListGetText(const ListBinding* reference, int32_t index, char* buffer, size_t capacity) {
    (void)FetchItemText(GetDlgItem(reference->dialog, reference->controlId), LB_GETTEXTLEN, LB_GETTEXT,
                        (WPARAM)index, buffer, capacity);
    return STATUS_SUCCESS;
}

Status ListSetSelection(const ListBinding* reference, int32_t index) {
    SendDlgItemMessageW(reference->dialog, reference->controlId, LB_SETCURSEL, index, 0);
    return STATUS_SUCCESS;
}

Status ComboAddString(const ComboBinding* reference, const char* text) {
    SendItemText(GetDlgItem(reference->dialog, reference->controlId), CB_ADDSTRING, 0, text);
    return STATUS_SUCCESS;
}

Status ComboAddRow(ComboBinding* reference, const char* name, int32_t imageList, int32_t icon) {
    uint32_t look = TakeRowLook(&reference->images, 0, imageList, icon);
    LRESULT index = SendItemText(GetDlgItem(reference->dialog, reference->controlId), CB_ADDSTRING, 0, name);
    if (index >= 0) SendDlgItemMessageW(reference->dialog, reference->controlId, CB_SETITEMDATA, index, look);
    return STATUS_SUCCESS;
}

Status ComboSetSelection(const ComboBinding* reference, int32_t index) {
    SendDlgItemMessageW(reference->dialog, reference->controlId, CB_SETCURSEL, index, 0);
    return STATUS_SUCCESS;
}

//--- handlers

Status DrawListItem(const ControlMessage* message, const ListBinding* reference, bool* claimed) {
    if (!reference || !IsFromControl(message->wParam, reference->controlId)) return STATUS_SUCCESS;
    *claimed = true;
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)message->lParam;
    if (item->itemID == (UINT)-1) return STATUS_SUCCESS;  // an empty list box got the focus
    if (!IsWholeRedraw(item->itemAction)) return STATUS_SUCCESS;
    WCHAR text[LIST_ITEM_UNITS];
    size_t length = FetchItemWide(item->hwndItem, LB_GETTEXTLEN, LB_GETTEXT, item->itemID, text, LIST_ITEM_UNITS);
    uint32_t look = RowLookOf(item->hwndItem, LB_GETITEMDATA, item->itemID);
    if (look) DrawRow(item, text, length, look, reference->images);
    else DrawMarkupItem(item, text, LIST_ITEM_SIZE, true);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
    return STATUS_SUCCESS;
}

Status DrawComboItem(const ControlMessage* message, const ComboBinding* reference, bool* claimed) {
    if (!reference || !IsFromControl(message->wParam, reference->controlId)) return STATUS_SUCCESS;
    *claimed = true;
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)message->lParam;
    if (!IsWholeRedraw(item->itemAction)) return STATUS_SUCCESS;
    WCHAR text[COMBO_ITEM_UNITS];
    size_t length;
    if (item->itemState & ODS_COMBOBOXEDIT) {
        // The selection field shows the combo box's own text, the string of
        // its current selection.
        text[0] = 0;
        length = GetDlgItemTextW(reference->dialog, item->CtlID, text, COMBO_ITEM_UNITS);
    } else {
        length = FetchItemWide(item->hwndItem, CB_GETLBTEXTLEN, CB_GETLBTEXT, item->itemID, text, COMBO_ITEM_UNITS);
    }
    // The selection field's item is the current selection, none (-1) when
    // there is none.
    uint32_t look = RowLookOf(item->hwndItem, CB_GETITEMDATA, item->itemID);
    if (look) DrawRow(item, text, length, look, reference->images);
    else DrawMarkupItem(item, text, COMBO_ITEM_SIZE, false);
    return STATUS_SUCCESS;
}

// Answers every WM_MEASUREITEM, whichever control it is for, with the row
// height of the dialog's font. An owner-drawn combo box asks while it is
// being made, for its selection field (item -1) and for its drop-down rows
// (item 0), before the dialog has given it its font; the list box's row
// height is set again when it is bound.
Status MeasureComboItem(const ControlMessage* message, const ComboBinding*, bool* claimed) {
    *claimed = true;
    int32_t height;
    GetItemRowHeight(message->window, &height);
    ((MEASUREITEMSTRUCT*)message->lParam)->itemHeight = (UINT)height;
    return STATUS_SUCCESS;
}

Status HandleListCommand(const ControlMessage* message, const ListBinding* reference, bool* claimed) {
    if (!reference || !IsFromControl(message->wParam, reference->controlId)) return STATUS_SUCCESS;
    *claimed = true;
    if (!reference->callback) return STATUS_SUCCESS;
    HWND dialog = reference->dialog;
    switch (HIWORD(message->wParam)) {
        case LBN_DBLCLK:
            return ChooseListCaretItem(reference);
        case LBN_SELCHANGE: {
            int32_t index = (int32_t)SendDlgItemMessageW(dialog, reference->controlId, LB_GETCURSEL, 0, 0);
            return reference->callback(ACTION_SELECTED, dialog, reference->userValue, index, 0);
        }
        default:
            return STATUS_SUCCESS;
    }
}

// Only a confirmed selection (CBN_SELENDOK) is passed on; moving through the
// drop-down list (CBN_SELCHANGE) is claimed and does nothing.
Status HandleComboCommand(const ControlMessage* message, const ComboBinding* reference, bool* claimed) {
    if (!reference || !IsFromControl(message->wParam, reference->controlId)) return STATUS_SUCCESS;
    *claimed = true;
    if (HIWORD(message->wParam) != CBN_SELENDOK || !reference->callback) return STATUS_SUCCESS;
    HWND dialog = reference->dialog;
    int32_t index = (int32_t)SendDlgItemMessageW(dialog, reference->controlId, CB_GETCURSEL, 0, 0);
    return reference->callback(ACTION_CHOSEN, dialog, reference->userValue, index, 0);
}

// The row that has the caret (the focus rectangle), chosen as a double click
// chooses it: what Enter in the list does too.
Status ChooseListCaretItem(const ListBinding* reference) {
    if (!reference || !reference->callback) return STATUS_SUCCESS;
    HWND dialog = reference->dialog;
    int32_t index = (int32_t)SendDlgItemMessageW(dialog, reference->controlId, LB_GETCARETINDEX, 0, 0);
    return reference->callback(ACTION_CHOSEN, dialog, reference->userValue, index, 0);
}
