// shown_text.h -- the texts that the program hands to its windows to show:
// its UTF-8 text in the UTF-16 of the W calls, and the one message box
#ifndef SYSOPS_SHOWN_TEXT_H
#define SYSOPS_SHOWN_TEXT_H

#include <windows.h>
#include <stddef.h>

// Units kept on the stack; a longer text goes to the heap.
constexpr size_t SHOWN_TEXT_LOCAL_UNITS = 512;

// A text to be shown, in UTF-16: `text` points into `local` or to a heap
// block that ReleaseShownText frees.
struct ShownText {
    WCHAR* text;
    size_t length;  // units, terminator not counted
    WCHAR local[SHOWN_TEXT_LOCAL_UNITS];
};

void WidenShownText(const char* text, ShownText* shown);
void ReleaseShownText(ShownText* shown);

// MessageBoxW with a UTF-8 text and caption; its answer, 0 when the box
// could not be shown.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style);

#endif
