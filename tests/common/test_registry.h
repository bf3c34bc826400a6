// test_registry.h -- the test machine's registry as the tests see them:
// reading values, whether keys and values exist, deleting a key's tree
#ifndef TESTS_COMMON_TEST_REGISTRY_H
#define TESTS_COMMON_TEST_REGISTRY_H

#include <windows.h>
#include <stdint.h>

#include <string>

// A REG_SZ value; valueName "" for the key's unnamed value.
inline bool ReadRegistryText(HKEY root, const std::string& key, const std::string& valueName, std::string* text) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    char value[2048];
    DWORD type = 0;
    DWORD size = sizeof value - 1;
    LONG result = RegQueryValueExA(opened, valueName.empty() ? nullptr : valueName.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    value[size] = '\0';
    *text = value;  // the stored terminator, if any, ends the text
    return true;
}

// A REG_DWORD value (four bytes).
inline bool ReadRegistryNumber(HKEY root, const std::string& key, const std::string& valueName, uint32_t* number) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    LONG result = RegQueryValueExA(opened, valueName.empty() ? nullptr : valueName.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return false;
    *number = value;
    return true;
}

// Of any type.
inline bool RegistryValueExists(HKEY root, const std::string& key, const std::string& valueName) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    LONG result =
        RegQueryValueExA(opened, valueName.empty() ? nullptr : valueName.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

inline bool RegistryKeyExists(HKEY root, const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// With its sub-keys; true when the key is absent afterwards.
inline bool DeleteRegistryKey(HKEY root, const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | KEY_WRITE, &opened) == ERROR_SUCCESS) {
        char name[256];
        DWORD length = sizeof name;
        // Always the first sub-key: each one deleted moves the next to index 0.
        while (RegEnumKeyExA(opened, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            if (!DeleteRegistryKey(opened, name)) break;
            length = sizeof name;
        }
        RegCloseKey(opened);
        RegDeleteKeyA(root, key.c_str());
    }
    return !RegistryKeyExists(root, key);
}

#endif
