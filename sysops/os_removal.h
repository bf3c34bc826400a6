// os_removal.h -- wrappers of the calls only the uninstaller needs: removing
// registry keys, copying a file, who may change a folder, canonical paths,
// its own location, a copy of itself in the temporary directory and the
// process that waits for it. Same rules as os.h: one call each, its own
// arguments in its own order, out parameters last. (They lie apart from
// os.h's so that setup.exe, which links none of them, does not import their
// calls.)
#ifndef SYSOPS_OS_REMOVAL_H
#define SYSOPS_OS_REMOVAL_H

#include <windows.h>

#include "sysops/os.h"
#include "sysops/status.h"

//--- files and directories
Status OsCopyFile(const char* existing, const char* created, BOOL failIfExists);
// The size out is what the descriptor needs; a buffer too small is a
// failure with code 122, as the call reports it.
Status OsGetFileSecurity(const char* path, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                         DWORD capacity, DWORD* needed);

//--- path names, in UTF-8 into the caller's buffer; the length out is the
//    bytes stored, terminator not counted; an answer of more than MAX_PATH - 1
//    units, or a buffer too small for its UTF-8, is a failure with code 122
Status OsGetFullPathName(const char* path, DWORD capacity, char* buffer, char** filePart, DWORD* length);
Status OsGetLongPathName(const char* path, char* buffer, DWORD capacity, DWORD* length);
Status OsGetModuleFileName(HMODULE module, char* buffer, DWORD capacity, DWORD* length);
Status OsGetWindowsDirectory(char* buffer, DWORD capacity, DWORD* length);

//--- the program's own command line, in UTF-8; one that does not fit is a
//    failure with code 206, as a name that does not fit
Status OsGetCommandLine(char* line, size_t capacity);

//--- registry; the code is the call's own result
Status OsRegDeleteKey(HKEY key, const char* subKey);
// The class, which the program never reads, is passed on as the system's.
Status OsRegQueryInfoKey(HKEY key, WCHAR* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                         DWORD* subKeyMax, DWORD* classMax, DWORD* values, DWORD* valueNameMax, DWORD* valueMax,
                         DWORD* securitySize, FILETIME* lastWrite);

//--- processes; the command line holds at most COMMAND_LINE_UNITS - 1 UTF-16
//    units
constexpr size_t COMMAND_LINE_UNITS = 3 * MAX_PATH + 96;
Status OsCreateProcess(const char* application, char* commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                       LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD flags, void* environment,
                       const char* directory, STARTUPINFOA* startup, PROCESS_INFORMATION* info);
Status OsDuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                         BOOL inherit, DWORD options);

Status OsCreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protection, DWORD sizeHigh,
                           DWORD sizeLow, const char* name, HANDLE* mapping);
Status OsMapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size, void** view);

#endif
