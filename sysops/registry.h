// registry.h -- registry values named by one path string:
// root\key\...\value, a trailing backslash naming the key's unnamed value
#ifndef SYSOPS_REGISTRY_H
#define SYSOPS_REGISTRY_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

// A formatted value holds at most 519 UTF-16 characters; its buffer holds
// them in UTF-8 (up to 3 bytes each) and a terminator.
constexpr int REGISTRY_VALUE_CHARACTERS = 519;
constexpr int REGISTRY_VALUE_SIZE = 3 * REGISTRY_VALUE_CHARACTERS + 1;
constexpr int REGISTRY_SUBPATH_SIZE = 260;  // text after the first backslash

HKEY RootKeyFromName(const char* text, int32_t length);
Status OpenKeyByPath(const char* path, HKEY* key);
Status CloseKeyKeepingStatus(HKEY* key, Status earlier);
Status ReadRegistryString(const char* path, char* buffer, uint32_t* size);
Status WriteRegistryValue(const char* path, const char* valueFormat, ...);
Status WriteRegistryDword(const char* path, uint32_t value);
Status CreateKeyByPath(const char* path, const char* value);
Status CreateRegistryKey(const char* path, int* created);
Status SetStringValue(HKEY key, const char* valueName, const char* text);
Status ReadStringValue(HKEY key, const char* valueName, char* buffer, uint32_t capacity, DWORD* type,
                       uint32_t* size);
Status SetDwordValue(HKEY key, const char* valueName, uint32_t value);
Status FlushKeyByPath(const char* keyPath);
int KeyExists(const char* keyPath);

#endif
