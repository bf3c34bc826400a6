// host.h -- start-up values and the dialog host on which every page runs
#ifndef SHELL_HOST_H
#define SHELL_HOST_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"
// The module instance and the control helpers, which the chooser uses too.
#include "sysops/dialog_items.h"
#include "sysops/window_routes.h"

// A page's message handler, shaped like a window procedure.
using PageHandler = WindowHandler;

extern HWND mainWindow;
extern HWND pageWindow;
extern PageHandler pageHandler;
extern bool running;
// Set by a page on which closing the main window is its forward button, not
// Cancel (the Finish page); ClosePage clears it.
extern bool closeFinishes;

int RegisterInstallClass();
LRESULT CALLBACK InstallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
Status OpenPage(const char* templateName, PageHandler handler);
Status ClosePage();
void WakeModalLoop();
void RunModalLoop();
void ConfirmCancel(HWND owner);
[[noreturn]] void QuitProgram(int exitCode);

#endif
