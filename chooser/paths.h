// paths.h -- drive paths taken apart component by component, and the
// reduction of a typed path to the longest prefix that exists
#ifndef CHOOSER_PATHS_H
#define CHOOSER_PATHS_H

#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

bool IsFullPath(const char* path);
const char* NextPathComponent(const char* position, char* component, size_t capacity);
const char* FirstPathComponent(const char* path, char* component, size_t capacity);
Status DriveRootOf(const char* path, char* root, size_t capacity);
Status PathDepth(const char* path, int32_t* depth);
int32_t ComponentDepth(const char* path);
const char* ComponentStart(const char* path, int32_t n);
Status NormaliseInitialPath(char* destination, const char* path);

#endif
