// error_page.h -- the page on which a failure reaches the user
#ifndef SHELL_ERROR_PAGE_H
#define SHELL_ERROR_PAGE_H

#include <windows.h>

#include "sysops/status.h"

extern HWND errorWindow;
extern Status errorResult;

Status ShowErrorPage(Status status);

#endif
