// test_registry.h -- the test machine's registry as the tests see them:
// reading values, whether keys and values exist, deleting a key's tree,
// what is to be deleted at the next start of the system
#ifndef TESTS_COMMON_TEST_REGISTRY_H
#define TESTS_COMMON_TEST_REGISTRY_H

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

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

// A REG_SZ value as the W call reads it, in UTF-16; the key and the value's
// name are ASCII.
inline bool ReadRegistryText(HKEY root, const std::string& key, const std::string& valueName, std::wstring* text) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    std::wstring name(valueName.begin(), valueName.end());
    wchar_t value[2048];
    DWORD type = 0;
    DWORD size = sizeof value - sizeof value[0];
    LONG result = RegQueryValueExW(opened, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    value[size / sizeof value[0]] = L'\0';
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

// What is to be deleted at the next start of the system, in order: the
// sources of PendingFileRenameOperations whose target is empty, without the
// \??\ that marks a path in the system's own form. The value is a list
// of pairs of texts, source and target, each with its terminator; an empty
// target is an empty text, so it is read by its size, not up to the first
// empty text.
inline std::vector<std::string> PendingDeletions() {
    std::vector<std::string> deletions;
    HKEY session;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                      &session) != ERROR_SUCCESS)
        return deletions;
    DWORD size = 0;
    LONG read = RegQueryValueExA(session, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
    std::vector<char> pending(size + 2, '\0');
    if (read == ERROR_SUCCESS)
        read = RegQueryValueExA(session, "PendingFileRenameOperations", nullptr, nullptr, (BYTE*)pending.data(), &size);
    RegCloseKey(session);
    if (read != ERROR_SUCCESS) return deletions;
    std::vector<std::string> texts;
    for (size_t at = 0; at < size;) {
        texts.push_back(pending.data() + at);
        at += texts.back().size() + 1;
    }
    for (size_t i = 0; i + 1 < texts.size(); i += 2) {
        if (!texts[i + 1].empty()) continue;
        std::string source = texts[i];
        if (source.compare(0, 4, "\\??\\") == 0) source.erase(0, 4);
        deletions.push_back(source);
    }
    return deletions;
}

#endif
