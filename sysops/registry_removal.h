// registry_removal.h -- removing what the installation wrote in the
// registry, by the same rules in the uninstaller and in setup's rollback:
// a value by its path, and a key only once nothing is left in it
#ifndef SYSOPS_REGISTRY_REMOVAL_H
#define SYSOPS_REGISTRY_REMOVAL_H

#include "sysops/status.h"

Status DeleteValueByPath(const char* path, int* removed);
Status DeleteKeyIfEmpty(const char* keyPath, int* removed);

#endif
