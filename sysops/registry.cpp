// registry.cpp -- registry keys, string and number values named by one path
// string
#include "sysops/registry.h"

#include <windows.h>
#include <stdarg.h>
#include <string.h>

#include "sysops/ascii_case.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/wide_text.h"

namespace {

struct RootName {
    const char* longName;
    const char* shortName;
    HKEY key;
};

// Matched in this order, each long name before its short one.
// HKEY_PERFORMANCE_DATA is deliberately absent.
const RootName ROOT_NAMES[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
};

constexpr int ROOT_NAME_MAX = 19;  // "HKEY_CURRENT_CONFIG"

// A root name, a backslash and the text after it: the key path that
// ReadRegistryString opens.
constexpr int KEY_PATH_SIZE = ROOT_NAME_MAX + 1 + REGISTRY_SUBPATH_SIZE;

bool NameMatches(const char* name, const char* text, int32_t length) {
    if ((int32_t)strlen(name) != length) return false;
    for (int32_t i = 0; i < length; i++)
        if (AsciiLower(name[i]) != AsciiLower(text[i])) return false;
    return true;
}

// The text after the first backslash is refused when it would not fit the
// buffers that hold it; cutting it would name another key or value.
Status CheckSubpath(const char* operation, const char* path, const char* afterRoot) {
    if (strlen(afterRoot) <= REGISTRY_SUBPATH_SIZE - 1) return STATUS_SUCCESS;
    return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, operation, "%s", path);
}

// Creates the key of the path and hands it over open, with the value name
// (the text after the last backslash) and whether the system made the key
// new rather than opened it. A path without a known root, or with no key
// part, names nothing to write: success, and the key stays none.
Status CreateKeyOfPath(const char* path, HKEY* key, const char** valueName, bool* created) {
    *key = nullptr;
    *valueName = nullptr;
    *created = false;
    const char* first = strchr(path, '\\');
    if (!first) return STATUS_SUCCESS;
    HKEY root = RootKeyFromName(path, (int32_t)(first - path));
    if (!root) return STATUS_SUCCESS;
    const char* last = strrchr(path, '\\');
    // A root and a value name without a key part: this program writes
    // values into keys of its own only, never straight below a root.
    if (last == first) return STATUS_SUCCESS;
    Status s = CheckSubpath("RegCreateKey", path, first + 1);
    if (s != STATUS_SUCCESS) return s;
    char keyPart[REGISTRY_SUBPATH_SIZE];
    size_t keyLength = (size_t)(last - first - 1);
    memcpy(keyPart, first + 1, keyLength);
    keyPart[keyLength] = '\0';

    char noClass[1] = "";
    HKEY opened = nullptr;
    DWORD disposition = 0;
    s = OsRegCreateKeyEx(root, keyPart, 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &opened, &disposition);
    if (s != STATUS_SUCCESS) return s;
    *key = opened;
    *valueName = last + 1;
    *created = disposition == REG_CREATED_NEW_KEY;
    return STATUS_SUCCESS;
}

// CreateKeyByPath's work; `created` tells whether the system made the key
// new rather than opened it.
Status CreateKey(const char* path, const char* value, bool* created) {
    HKEY key = nullptr;
    const char* valueName = nullptr;
    Status s = CreateKeyOfPath(path, &key, &valueName, created);
    if (s != STATUS_SUCCESS || !key) return s;
    if (value) s = SetStringValue(key, valueName, value);
    return CloseKeyKeepingStatus(&key, s);
}

}  // namespace

HKEY RootKeyFromName(const char* text, int32_t length) {
    for (const RootName& root : ROOT_NAMES) {
        if (NameMatches(root.longName, text, length)) return root.key;
        if (NameMatches(root.shortName, text, length)) return root.key;
    }
    return nullptr;
}

// A path without a backslash or without a known root opens nothing and is
// no failure: the key stays none.
Status OpenKeyByPath(const char* path, HKEY* key) {
    *key = nullptr;
    const char* first = strchr(path, '\\');
    if (!first) return STATUS_SUCCESS;
    HKEY root = RootKeyFromName(path, (int32_t)(first - path));
    if (!root) return STATUS_SUCCESS;
    HKEY opened = nullptr;
    Status s = OsRegOpenKeyEx(root, first + 1, 0, KEY_ALL_ACCESS, &opened);
    if (s == STATUS_SUCCESS) *key = opened;
    return s;
}

Status CloseKeyKeepingStatus(HKEY* key, Status earlier) {
    if (!*key) return earlier;
    Status closed = OsRegCloseKey(*key);
    *key = nullptr;
    return earlier != STATUS_SUCCESS ? earlier : closed;
}

// Reads the value named by the path; the size is the buffer's capacity on
// entry and the bytes stored on return. After a failure, and when the path
// names no key, nothing is stored: size 0 and an empty buffer. The value is
// read as ReadStringValue reads it: a value that is no string reads as
// empty.
Status ReadRegistryString(const char* path, char* buffer, uint32_t* size) {
    uint32_t capacity = *size;
    *size = 0;
    if (capacity > 0) buffer[0] = '\0';
    const char* last = strrchr(path, '\\');
    const char* valueName = last ? last + 1 : "";
    size_t keyLength = last ? (size_t)(last - path) : strlen(path);

    // Only a path with a known root reaches the registry; check its length
    // before copying the key path out of it.
    const char* first = strchr(path, '\\');
    if (!first || first >= path + keyLength) return STATUS_SUCCESS;
    if (!RootKeyFromName(path, (int32_t)(first - path))) return STATUS_SUCCESS;
    Status s = CheckSubpath("RegOpenKey", path, first + 1);
    if (s != STATUS_SUCCESS) return s;
    char keyPath[KEY_PATH_SIZE];
    memcpy(keyPath, path, keyLength);
    keyPath[keyLength] = '\0';

    HKEY key = nullptr;
    s = OpenKeyByPath(keyPath, &key);
    if (s != STATUS_SUCCESS || !key) return s;
    DWORD type = 0;
    s = ReadStringValue(key, valueName, buffer, capacity, &type, size);
    return CloseKeyKeepingStatus(&key, s);
}

/* Reads a string value (REG_SZ or REG_EXPAND_SZ) of the open key with the W
   call, as the UTF-16 text the registry holds, and stores it in UTF-8; *type
   is the value's type. The size out counts the bytes stored and the
   terminator when the registry held one: a string stored by another program
   without its terminator gets one all the same (not counted), and one whose
   UTF-8 and terminator do not fit `capacity` is refused with
   ERROR_MORE_DATA, as a larger value is, rather than cut. A value of another
   type reads as empty. After a failure nothing is stored: size 0 and an
   empty buffer. */
Status ReadStringValue(HKEY key, const char* valueName, char* buffer, uint32_t capacity, DWORD* type,
                       uint32_t* size) {
    *size = 0;
    *type = 0;
    if (capacity > 0) buffer[0] = '\0';
    DWORD bytes = 0;
    Status s = OsRegQueryValueEx(key, valueName, nullptr, type, nullptr, &bytes);
    if (s != STATUS_SUCCESS || (*type != REG_SZ && *type != REG_EXPAND_SZ)) return s;
    // Every unit takes at least one byte in UTF-8.
    DWORD units = bytes / sizeof(WCHAR);
    if (units > capacity) return RecordErrorCode(ERROR_MORE_DATA, "RegQueryValueEx", "%s", valueName);
    auto* wide = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (units + 1) * sizeof(WCHAR));
    if (!wide) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%u", (unsigned)bytes);
    DWORD stored = units * sizeof(WCHAR);
    s = OsRegQueryValueEx(key, valueName, nullptr, type, (BYTE*)wide, &stored);
    if (s == STATUS_SUCCESS) {
        units = stored / sizeof(WCHAR);
        wide[units] = 0;
        bool terminated = false;
        for (DWORD i = 0; i < units && !terminated; i++) terminated = wide[i] == 0;
        s = WideCountToUtf8(wide, units, buffer, capacity, "RegQueryValueEx");
        if (s != STATUS_SUCCESS && errorRecord.code == ERROR_FILENAME_EXCED_RANGE)
            s = RecordErrorCode(ERROR_MORE_DATA, "RegQueryValueEx", "%s", valueName);
        if (s == STATUS_SUCCESS) *size = (uint32_t)strlen(buffer) + (terminated ? 1 : 0);
    }
    HeapFree(GetProcessHeap(), 0, wide);
    return s;
}

// Creates the key of the path and, with a value format, sets its value to the
// formatted text. The format is printf-style; a "%" in data belongs in an
// argument, never in the format. A value of more than
// REGISTRY_VALUE_CHARACTERS UTF-16 characters is refused rather than stored
// cut.
Status WriteRegistryValue(const char* path, const char* valueFormat, ...) {
    char value[REGISTRY_VALUE_SIZE];
    if (valueFormat) {
        va_list args;
        va_start(args, valueFormat);
        va_list measured;
        va_copy(measured, args);
        size_t length = FormattedLength(valueFormat, measured);
        va_end(measured);
        if (length <= REGISTRY_VALUE_SIZE - 1) FormatTextV(value, sizeof value, valueFormat, args);
        va_end(args);
        if (length > REGISTRY_VALUE_SIZE - 1 || Utf16Length(value) > REGISTRY_VALUE_CHARACTERS)
            return RecordErrorCode(ERROR_INVALID_PARAMETER, "RegSetValueEx", "%s", path);
    }
    bool created = false;
    return CreateKey(path, valueFormat ? value : nullptr, &created);
}

// Creates the key of the path and sets its value to the number, as a
// REG_DWORD. A path that names no key to write changes nothing and succeeds,
// as for a string.
Status WriteRegistryDword(const char* path, uint32_t value) {
    HKEY key = nullptr;
    const char* valueName = nullptr;
    bool created = false;
    Status s = CreateKeyOfPath(path, &key, &valueName, &created);
    if (s != STATUS_SUCCESS || !key) return s;
    s = SetDwordValue(key, valueName, value);
    return CloseKeyKeepingStatus(&key, s);
}

Status CreateKeyByPath(const char* path, const char* value) {
    bool created = false;
    return CreateKey(path, value, &created);
}

// Creates the key of the path (the value name after its last backslash is
// not looked at) and tells whether the system made it new: only a key that
// was not there before is the installation's to remove.
Status CreateRegistryKey(const char* path, int* created) {
    bool made = false;
    Status s = CreateKey(path, nullptr, &made);
    *created = made ? 1 : 0;
    return s;
}

// Stored as the UTF-16 text that the W calls and every other program read;
// the data size counts the terminator, so the stored string has one. Text
// that is not UTF-8 is refused before anything is written.
Status SetStringValue(HKEY key, const char* valueName, const char* text) {
    size_t units = Utf16Length(text) + 1;
    auto* wide = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, units * sizeof(WCHAR));
    if (!wide) return RecordErrorCode(ERROR_NOT_ENOUGH_MEMORY, "HeapAlloc", "%u", (unsigned)(units * sizeof(WCHAR)));
    Status s = Utf8ToWide(text, wide, units, "RegSetValueEx");
    if (s == STATUS_SUCCESS)
        s = OsRegSetValueEx(key, valueName, 0, REG_SZ, (const BYTE*)wide, (DWORD)(units * sizeof(WCHAR)));
    HeapFree(GetProcessHeap(), 0, wide);
    return s;
}

// The data is the number's four bytes as this machine holds them, which is
// REG_DWORD's order (least significant first) on every Windows on x86.
Status SetDwordValue(HKEY key, const char* valueName, uint32_t value) {
    DWORD data = value;
    return OsRegSetValueEx(key, valueName, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
}

// Asks the system to write the key to the disk now, rather than some
// seconds later: values that must survive a loss of power once the program
// says they are written. A key that is not there has nothing to flush.
Status FlushKeyByPath(const char* keyPath) {
    HKEY key = nullptr;
    Status s = OpenKeyByPath(keyPath, &key);
    if (s != STATUS_SUCCESS || !key) return s;
    s = OsRegFlushKey(key);
    return CloseKeyKeepingStatus(&key, s);
}

// Whether the key (a path without a value part) is there; a key that cannot
// be opened for another reason counts as there, so that nothing is taken
// for the installation's own on a guess.
int KeyExists(const char* keyPath) {
    HKEY key = nullptr;
    Status s = OpenKeyByPath(keyPath, &key);
    if (s != STATUS_SUCCESS) return errorRecord.code == ERROR_FILE_NOT_FOUND ? 0 : 1;
    CloseKeyKeepingStatus(&key, STATUS_SUCCESS);
    return 1;
}
