// crash_points.cpp -- the writing wrappers of sysops, replaced by the linker
// (--wrap) in the crash builds of setup.exe and Uninstall.exe. Each counts
// its call in a counter that every process of one run shares, and when the
// count reaches the one asked for, ends its process at once, before the call
// is made: what is on disk and in the registry is then exactly what the
// calls before it left. Otherwise it makes the real call.
//
// The environment says what to do, read at the first counted call:
//   CRASH_COUNTER  the name of a file mapping whose first LONG is the count;
//                  the test creates it and keeps it open, and the processes
//                  a run starts (the uninstaller's copy in the temporary
//                  directory) inherit the name, so they count on;
//   CRASH_AT       the count (1 for the first call) at which to end, with
//                  exit code 77;
//   CRASH_TRACE    a file to which each counted call appends a line: its
//                  count, the wrapper and its path or value name, so that a
//                  count can be told by what it does.
// Without CRASH_COUNTER nothing is counted and the program is the product.
//
// --wrap only redirects references between object files: a call made inside
// the object that defines the wrapped function would stay unwrapped. The os_
// objects of sysops call none of their own wrappers, so every call of the
// product goes through here (the link map's cross-references show it).
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sysops/status.h"

namespace {

constexpr UINT CRASH_EXIT_CODE = 77;

struct CrashPoints {
    bool read;         // the environment has been read
    volatile LONG* counter;
    LONG crashAt;      // 0: never
    char trace[MAX_PATH];  // "" for none
};

CrashPoints points;

void ReadEnvironment() {
    points.read = true;
    char name[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("CRASH_COUNTER", name, sizeof name);
    if (length == 0 || length >= sizeof name) return;
    // Kept open for the life of the process.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name);
    if (!mapping) return;
    points.counter = static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    char at[16];
    length = GetEnvironmentVariableA("CRASH_AT", at, sizeof at);
    if (length > 0 && length < sizeof at) points.crashAt = atol(at);
    length = GetEnvironmentVariableA("CRASH_TRACE", points.trace, sizeof points.trace);
    if (length >= sizeof points.trace) points.trace[0] = '\0';
}

// One line of the trace, written with the system's own calls (not counted).
void Trace(LONG count, const char* call, const char* detail) {
    char line[MAX_PATH + 64];
    int length = snprintf(line, sizeof line, "%ld %s %s\r\n", count, call, detail ? detail : "");
    if (length < 0 || length >= (int)sizeof line) length = (int)strlen(line);
    HANDLE file = CreateFileA(points.trace, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, (DWORD)length, &written, nullptr);
    CloseHandle(file);
}

// Counts one writing call; the call at the chosen count never happens.
void CountWrite(const char* call, const char* detail) {
    if (!points.read) ReadEnvironment();
    if (!points.counter) return;
    LONG count = InterlockedIncrement(points.counter);
    if (points.trace[0]) Trace(count, call, detail);
    if (points.crashAt > 0 && count == points.crashAt) TerminateProcess(GetCurrentProcess(), CRASH_EXIT_CODE);
}

// An open that can change the file: writing, deleting or attributes asked
// for, or a disposition that creates or truncates. A read-only open of an
// existing file writes nothing.
bool OpenWrites(DWORD access, DWORD creation) {
    const DWORD writing = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                          FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER;
    return (access & writing) != 0 || creation == CREATE_NEW || creation == CREATE_ALWAYS ||
           creation == OPEN_ALWAYS || creation == TRUNCATE_EXISTING;
}

}  // namespace

// The wrappers by their mangled names (sysops/os.h, sysops/os_removal.h).
extern "C" {

Status __real__Z12OsCreateFilePKcmmP20_SECURITY_ATTRIBUTESmmPvPS3_(const char*, DWORD, DWORD,
                                                                   LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE,
                                                                   HANDLE*);
Status __wrap__Z12OsCreateFilePKcmmP20_SECURITY_ATTRIBUTESmmPvPS3_(const char* path, DWORD access, DWORD share,
                                                                   LPSECURITY_ATTRIBUTES security, DWORD creation,
                                                                   DWORD flags, HANDLE templateFile, HANDLE* file) {
    if (OpenWrites(access, creation)) CountWrite("CreateFile", path);
    return __real__Z12OsCreateFilePKcmmP20_SECURITY_ATTRIBUTESmmPvPS3_(path, access, share, security, creation,
                                                                       flags, templateFile, file);
}

Status __real__Z11OsWriteFilePvPKvmPmP11_OVERLAPPED(HANDLE, const void*, DWORD, DWORD*, OVERLAPPED*);
Status __wrap__Z11OsWriteFilePvPKvmPmP11_OVERLAPPED(HANDLE file, const void* data, DWORD count, DWORD* written,
                                                    OVERLAPPED* overlapped) {
    CountWrite("WriteFile", nullptr);
    return __real__Z11OsWriteFilePvPKvmPmP11_OVERLAPPED(file, data, count, written, overlapped);
}

Status __real__Z18OsFlushFileBuffersPv(HANDLE);
Status __wrap__Z18OsFlushFileBuffersPv(HANDLE file) {
    CountWrite("FlushFileBuffers", nullptr);
    return __real__Z18OsFlushFileBuffersPv(file);
}

Status __real__Z17OsCreateDirectoryPKcP20_SECURITY_ATTRIBUTES(const char*, LPSECURITY_ATTRIBUTES);
Status __wrap__Z17OsCreateDirectoryPKcP20_SECURITY_ATTRIBUTES(const char* path, LPSECURITY_ATTRIBUTES security) {
    CountWrite("CreateDirectory", path);
    return __real__Z17OsCreateDirectoryPKcP20_SECURITY_ATTRIBUTES(path, security);
}

Status __real__Z17OsRemoveDirectoryPKc(const char*);
Status __wrap__Z17OsRemoveDirectoryPKc(const char* path) {
    CountWrite("RemoveDirectory", path);
    return __real__Z17OsRemoveDirectoryPKc(path);
}

Status __real__Z12OsDeleteFilePKc(const char*);
Status __wrap__Z12OsDeleteFilePKc(const char* path) {
    CountWrite("DeleteFile", path);
    return __real__Z12OsDeleteFilePKc(path);
}

Status __real__Z26OsSetFileDeleteDispositionPvPKcS1_Pi(HANDLE, const char*, const char*, int*);
Status __wrap__Z26OsSetFileDeleteDispositionPvPKcS1_Pi(HANDLE item, const char* operation, const char* path,
                                                       int* missing) {
    CountWrite(operation, path);
    return __real__Z26OsSetFileDeleteDispositionPvPKcS1_Pi(item, operation, path, missing);
}

Status __real__Z12OsMoveFileExPKcS0_m(const char*, const char*, DWORD);
Status __wrap__Z12OsMoveFileExPKcS0_m(const char* existing, const char* target, DWORD flags) {
    CountWrite("MoveFileEx", existing);
    return __real__Z12OsMoveFileExPKcS0_m(existing, target, flags);
}

Status __real__Z10OsCopyFilePKcS0_i(const char*, const char*, BOOL);
Status __wrap__Z10OsCopyFilePKcS0_i(const char* existing, const char* created, BOOL failIfExists) {
    CountWrite("CopyFile", created);
    return __real__Z10OsCopyFilePKcS0_i(existing, created, failIfExists);
}

Status __real__Z16OsRegCreateKeyExP6HKEY__PKcmPcmmP20_SECURITY_ATTRIBUTESPS0_Pm(HKEY, const char*, DWORD, char*,
                                                                                DWORD, REGSAM,
                                                                                LPSECURITY_ATTRIBUTES, HKEY*,
                                                                                DWORD*);
Status __wrap__Z16OsRegCreateKeyExP6HKEY__PKcmPcmmP20_SECURITY_ATTRIBUTESPS0_Pm(
    HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
    LPSECURITY_ATTRIBUTES security, HKEY* result, DWORD* disposition) {
    CountWrite("RegCreateKeyEx", subKey);
    return __real__Z16OsRegCreateKeyExP6HKEY__PKcmPcmmP20_SECURITY_ATTRIBUTESPS0_Pm(
        key, subKey, reserved, keyClass, options, access, security, result, disposition);
}

Status __real__Z15OsRegSetValueExP6HKEY__PKcmmPKhm(HKEY, const char*, DWORD, DWORD, const BYTE*, DWORD);
Status __wrap__Z15OsRegSetValueExP6HKEY__PKcmmPKhm(HKEY key, const char* valueName, DWORD reserved, DWORD type,
                                                   const BYTE* data, DWORD size) {
    CountWrite("RegSetValueEx", valueName);
    return __real__Z15OsRegSetValueExP6HKEY__PKcmmPKhm(key, valueName, reserved, type, data, size);
}

Status __real__Z16OsRegDeleteValueP6HKEY__PKc(HKEY, const char*);
Status __wrap__Z16OsRegDeleteValueP6HKEY__PKc(HKEY key, const char* valueName) {
    CountWrite("RegDeleteValue", valueName);
    return __real__Z16OsRegDeleteValueP6HKEY__PKc(key, valueName);
}

Status __real__Z14OsRegDeleteKeyP6HKEY__PKc(HKEY, const char*);
Status __wrap__Z14OsRegDeleteKeyP6HKEY__PKc(HKEY key, const char* subKey) {
    CountWrite("RegDeleteKey", subKey);
    return __real__Z14OsRegDeleteKeyP6HKEY__PKc(key, subKey);
}

Status __real__Z13OsRegFlushKeyP6HKEY__(HKEY);
Status __wrap__Z13OsRegFlushKeyP6HKEY__(HKEY key) {
    CountWrite("RegFlushKey", nullptr);
    return __real__Z13OsRegFlushKeyP6HKEY__(key);
}

}  // extern "C"
