// dialog_items.h -- the module instance that every dialog is made from, and
// the texts and focus of a dialog's controls
#ifndef SYSOPS_DIALOG_ITEMS_H
#define SYSOPS_DIALOG_ITEMS_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

extern HINSTANCE instance;

Status SetControlText(HWND dialog, int id, const char* text);
Status GetControlText(HWND dialog, int id, char* buffer, uint32_t size);
Status FocusControl(HWND dialog, int id);

#endif
