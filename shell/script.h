// script.h -- the one fixed installation this program carries
#ifndef SHELL_SCRIPT_H
#define SHELL_SCRIPT_H

#include "sysops/status.h"

Status CheckInstallPackage();
Status InstallScript(int argumentCount, char** arguments);

#endif
