// extract.h -- writing package entries into files
#ifndef PACKAGE_EXTRACT_H
#define PACKAGE_EXTRACT_H

#include <stdint.h>

#include "sysops/status.h"

// Success does not prove that a file was written.
Status ExtractEntry(const char* entryName, const char* directory);
// A given temporaryName avoids GetTempFileName's directory limit of MAX_PATH - 14 = 246
// characters.
Status ExtractEntryThrough(const char* entryName, const char* directory, const char* temporaryName);
Status WriteEntryFile(const uint8_t* entry, const char* path);

#endif
