// chooser.h -- the modeless directory chooser opened from the Directory page
#ifndef CHOOSER_CHOOSER_H
#define CHOOSER_CHOOSER_H

#include <windows.h>

#include "sysops/status.h"

// Receives the chosen path on OK; its Status is not looked at.
using ChosenCallback = Status (*)(const char* path);

extern HWND chooserWindow;
// Set while OpenDirectoryChooser makes the dialog, when chooserWindow is
// still none: the messages of a window being made then are the chooser's.
extern bool chooserOpening;

Status OpenDirectoryChooser(HWND owner, const char* initialPath, ChosenCallback onChosen);
LRESULT ChooserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
