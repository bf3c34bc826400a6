// install_log.h -- the install record written out as install.log
#ifndef SHELL_INSTALL_LOG_H
#define SHELL_INSTALL_LOG_H

#include "sysops/status.h"

// Writes the install record, newest line first, to "install.log" in the
// install directory (created or truncated).
Status WriteInstallLog(const char* installPath);

#endif
