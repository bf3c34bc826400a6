// dialog_items.h -- the module instance that every dialog is made from, and
// the texts, fonts and focus of a dialog's controls; every text is the
// program's UTF-8, handed to the controls through the W calls
#ifndef SYSOPS_DIALOG_ITEMS_H
#define SYSOPS_DIALOG_ITEMS_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

extern HINSTANCE instance;

// The most that GetControlText reads of a control: a path's 259 characters.
constexpr int CONTROL_TEXT_UNITS = MAX_PATH - 1;

Status SetControlText(HWND dialog, int id, const char* text);
Status GetControlText(HWND dialog, int id, char* buffer, uint32_t size);
Status FocusControl(HWND dialog, int id);

//--- the strings of list and combo boxes
LRESULT SendItemText(HWND control, UINT message, WPARAM wParam, const char* text);
size_t FetchItemWide(HWND control, UINT lengthMessage, UINT textMessage, WPARAM index, WCHAR* buffer,
                     size_t capacity);
Status FetchItemText(HWND control, UINT lengthMessage, UINT textMessage, WPARAM index, char* buffer,
                     size_t capacity);

//--- the font of the controls that show names
HFONT NameFont(HWND dialog);
void UseNameFont(HWND dialog, const int* ids, int count);

#endif
