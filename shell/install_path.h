// install_path.h -- the form an install path is used in, what it must
// satisfy, and the uninstall command line made from it
#ifndef SHELL_INSTALL_PATH_H
#define SHELL_INSTALL_PATH_H

#include <stddef.h>

#include "sysops/status.h"

// The longest install path the installation accepts; see install_path.cpp.
constexpr int INSTALL_PATH_MAX = 244;

Status NormaliseInstallPath(const char* typed, char* path, size_t capacity);
Status CheckInstallPath(const char* installPath);
Status ComposeUninstallString(const char* installPath, char* out, size_t capacity);

#endif
