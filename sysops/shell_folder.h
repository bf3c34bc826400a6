// shell_folder.h -- component services, the shell's version and the default
// install directory below Program Files
#ifndef SYSOPS_SHELL_FOLDER_H
#define SYSOPS_SHELL_FOLDER_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

// major << 16 | minor of Shell32.dll, 0 when unknown; set by InitShellServices.
extern uint32_t shellVersion;

Status InitShellServices();
uint32_t GetShellVersion(const char* libraryName);
Status GetProgramFilesDir(HWND owner, char* buffer);
Status GetDefaultInstallDir(HWND owner, char* buffer, uint32_t capacity, const char* suffix);

#endif
