// check.h -- the start-up check of the package's structure
#ifndef PACKAGE_CHECK_H
#define PACKAGE_CHECK_H

#include "sysops/status.h"

// How the install uses an entry: shown in place from the package, or
// written into a file.
enum EntryUse { ENTRY_SHOWN, ENTRY_WRITTEN };

Status CheckPackageView();
Status CheckPackageEntry(const char* name, EntryUse use);

#endif
