// error_page.h -- the page on which a failure reaches the user
#ifndef SHELL_ERROR_PAGE_H
#define SHELL_ERROR_PAGE_H

#include <windows.h>

#include "sysops/status.h"

extern Status errorResult;

Status ShowErrorPage(Status status);
LRESULT ErrorPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
