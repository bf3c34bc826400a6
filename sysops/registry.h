// registry.h -- registry values named by one path string:
// root\key\...\value, a trailing backslash naming the key's unnamed value
#ifndef SYSOPS_REGISTRY_H
#define SYSOPS_REGISTRY_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

constexpr int REGISTRY_VALUE_SIZE = 520;  // formatted value: 519 characters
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
Status SetDwordValue(HKEY key, const char* valueName, uint32_t value);
Status FlushKeyByPath(const char* keyPath);
int KeyExists(const char* keyPath);

#endif
