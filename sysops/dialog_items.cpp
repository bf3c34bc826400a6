// dialog_items.cpp -- the module instance and the control helpers that the
// dialog host, the pages and the directory chooser share
#include "sysops/dialog_items.h"

#include <string.h>

#include "sysops/os.h"
#include "sysops/shown_text.h"
#include "sysops/wide_text.h"

HINSTANCE instance;

// The font of the name controls, made once: the windows that use it come and
// go, and every template asks for the same dialog font.
static HFONT nameFont;

// The controls are Unicode windows (the class and the dialogs are made with
// the W calls), so a text given to them through an A call would pass the
// code page and lose every letter it lacks.
Status SetControlText(HWND dialog, int id, const char* text) {
    ShownText shown;
    WidenShownText(text, &shown);
    SetDlgItemTextW(dialog, id, shown.text);
    ReleaseShownText(&shown);
    return STATUS_SUCCESS;
}

// Reads at most CONTROL_TEXT_UNITS characters, cut to the characters whose
// UTF-8 fits `size` bytes with the terminator: what is longer is cut between
// two characters, as a text of the code page was cut between two bytes. A
// text holding half of a surrogate pair (which can be pasted, and names
// nothing) is refused: the buffer is then empty and the ErrorRecord says
// why.
Status GetControlText(HWND dialog, int id, char* buffer, uint32_t size) {
    if (size == 0) return STATUS_SUCCESS;
    buffer[0] = '\0';
    WCHAR wide[CONTROL_TEXT_UNITS + 1];
    int capacity = size < sizeof wide / sizeof wide[0] ? (int)size : (int)(sizeof wide / sizeof wide[0]);
    size_t length = GetDlgItemTextW(dialog, id, wide, capacity);
    size_t units = 0;
    size_t bytes = 0;
    while (units < length) {
        WCHAR unit = wide[units];
        bool pair = unit >= 0xD800 && unit < 0xDC00 && units + 1 < length && wide[units + 1] >= 0xDC00 &&
                    wide[units + 1] <= 0xDFFF;
        size_t n = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + n >= size) break;
        if (!pair && unit >= 0xD800 && unit < 0xDC00 && units + 1 == length && length == (size_t)capacity - 1)
            break;  // the read ended inside a pair
        bytes += n;
        units += pair ? 2 : 1;
    }
    return WideCountToUtf8(wide, units, buffer, size, "GetDlgItemText");
}

// Callers do not look at the outcome; a failure only rewrites the ErrorRecord.
Status FocusControl(HWND dialog, int id) {
    HWND control;
    Status status = OsGetDlgItem(dialog, id, &control);
    if (status != STATUS_SUCCESS) return status;
    HWND previous;
    return OsSetFocus(control, &previous);
}

//--- list and combo strings

// A message that hands the control a string (LB_ADDSTRING, CB_ADDSTRING):
// the control's answer.
LRESULT SendItemText(HWND control, UINT message, WPARAM wParam, const char* text) {
    ShownText shown;
    WidenShownText(text, &shown);
    LRESULT result = SendMessageW(control, message, wParam, (LPARAM)shown.text);
    ReleaseShownText(&shown);
    return result;
}

// Fetches item `index` of a list box (LB_ messages) or of a combo box's list
// (CB_ messages) into `capacity` units, as the control holds it. The
// fetching messages copy the whole string whatever the buffer, so the
// length is asked first; an item that cannot be had, or does not fit, is an
// empty string. Returns its units.
size_t FetchItemWide(HWND control, UINT lengthMessage, UINT textMessage, WPARAM index, WCHAR* buffer,
                     size_t capacity) {
    if (capacity == 0) return 0;
    buffer[0] = 0;
    LRESULT length = SendMessageW(control, lengthMessage, index, 0);
    if (length < 0 || (size_t)length >= capacity) return 0;
    LRESULT copied = SendMessageW(control, textMessage, index, (LPARAM)buffer);
    if (copied < 0 || copied > length) {
        buffer[0] = 0;
        return 0;
    }
    buffer[copied] = 0;
    return (size_t)copied;
}

// The same item in UTF-8, in `capacity` bytes: refused as GetControlText
// refuses, with an empty buffer.
Status FetchItemText(HWND control, UINT lengthMessage, UINT textMessage, WPARAM index, char* buffer,
                     size_t capacity) {
    if (capacity == 0) return STATUS_SUCCESS;
    buffer[0] = '\0';
    WCHAR wide[MAX_PATH];
    FetchItemWide(control, lengthMessage, textMessage, index, wide, sizeof wide / sizeof wide[0]);
    return WideToUtf8(wide, buffer, capacity, "LB_GETTEXT");
}

//--- the name font

/* The templates' font, the bitmap "MS Sans Serif", has glyphs for code page
   1252 alone. The controls that show names (of folders, drives and paths, and
   the error page's text, which names them) get "MS Shell Dlg" instead, at
   the dialog font's own height and weight: the system's dialog face, which
   Windows maps to Microsoft Sans Serif (the same design as the bitmap font,
   drawn in TrueType) and, through font linking, to the fonts of the other
   scripts; Wine maps it to Tahoma, linked as its registry says. The rest of
   the dialogs keep the templates' font and layout. */
HFONT NameFont(HWND dialog) {
    if (nameFont) return nameFont;
    HFONT dialogFont = (HFONT)SendMessageW(dialog, WM_GETFONT, 0, 0);
    LOGFONTW face;
    if (!dialogFont || GetObjectW(dialogFont, sizeof face, &face) != sizeof face) return nullptr;
    static const WCHAR SHELL_DIALOG_FACE[] = L"MS Shell Dlg";
    static_assert(sizeof SHELL_DIALOG_FACE <= sizeof face.lfFaceName);
    memcpy(face.lfFaceName, SHELL_DIALOG_FACE, sizeof SHELL_DIALOG_FACE);
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfOutPrecision = OUT_DEFAULT_PRECIS;
    face.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    nameFont = CreateFontIndirectW(&face);
    return nameFont;
}

// A dialog without a font of its own keeps the system's font in every control.
void UseNameFont(HWND dialog, const int* ids, int count) {
    HFONT font = NameFont(dialog);
    if (!font) return;
    for (int i = 0; i < count; i++) SendDlgItemMessageW(dialog, ids[i], WM_SETFONT, (WPARAM)font, FALSE);
}

