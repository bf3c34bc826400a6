// chooser.h -- the modeless directory chooser opened from the Directory page
#ifndef CHOOSER_CHOOSER_H
#define CHOOSER_CHOOSER_H

#include <windows.h>

#include "sysops/status.h"

// Receives the chosen path on OK; its Status is not looked at.
using ChosenCallback = Status (*)(const char* path);

extern HWND chooserWindow;

Status OpenDirectoryChooser(HWND owner, const char* initialPath, ChosenCallback onChosen);

#endif
