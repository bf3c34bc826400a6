// os.h -- wrappers of the system calls that can fail; each makes its call
// once, passes the arguments on unchanged and turns a failure into a Status
// whose ErrorRecord names the operation. Out parameters come last.
// Names and texts are UTF-8 on this side: each wrapper makes the W call and
// converts at that one place. A name that is not UTF-8 is refused with code
// 1113 (ERROR_NO_UNICODE_TRANSLATION) before any call, and a path of more
// than MAX_PATH - 1 UTF-16 units with code 206 (ERROR_FILENAME_EXCED_RANGE),
// as the system refuses one; buffers that receive a path hold PATH_SIZE
// bytes (files.h) unless they come with a capacity.
#ifndef SYSOPS_OS_H
#define SYSOPS_OS_H

#include <windows.h>
#include <shlobj.h>
#include <aclapi.h>

#include "sysops/status.h"

//--- files and directories
Status OsGetFileAttributes(const char* path, DWORD* attributes);
Status OsCreateDirectory(const char* path, LPSECURITY_ATTRIBUTES security);
Status OsCreateFile(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                    DWORD flags, HANDLE templateFile, HANDLE* file);
Status OsFindFirstFile(const char* pattern, WIN32_FIND_DATAW* found, HANDLE* search);
Status OsFindNextFile(HANDLE search, WIN32_FIND_DATAW* found, int* end);
Status OsFindClose(HANDLE search);
Status OsWriteFile(HANDLE file, const void* data, DWORD count, DWORD* written, OVERLAPPED* overlapped);
Status OsCloseHandle(HANDLE handle);
Status OsDeleteFile(const char* path);
Status OsMoveFileEx(const char* existing, const char* target, DWORD flags);
Status OsGetTempFileName(const char* directory, const char* prefix, UINT unique, char* name, size_t capacity,
                         UINT* used);
Status OsFlushFileBuffers(HANDLE file);
// Marks the item that the handle holds (opened with DELETE access) for
// deletion once the handle is closed, through SetFileInformationByHandle;
// *missing says the system lacks that call (Windows XP), and nothing is done.
// The operation and path name the failure.
Status OsSetFileDeleteDisposition(HANDLE item, const char* operation, const char* path, int* missing);
Status OsRemoveDirectory(const char* path);
Status OsReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped);
Status OsGetFileSize(HANDLE file, DWORD* sizeHigh, DWORD* size);
// The length out is the bytes stored, terminator not counted; a buffer too
// small is a failure with code 122.
Status OsGetTempPath(DWORD capacity, char* buffer, DWORD* length);

//--- registry; the code is the call's own result. Key and value names are
//    converted; the data goes on as given, so a string value's data is
//    UTF-16 (registry.h converts it)
Status OsRegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
Status OsRegCloseKey(HKEY key);
Status OsRegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, HKEY* result, DWORD* disposition);
Status OsRegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
Status OsRegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
Status OsRegFlushKey(HKEY key);
Status OsRegDeleteValue(HKEY key, const char* valueName);

//--- synchronisation; a wait's result (WAIT_OBJECT_0, WAIT_ABANDONED,
//    WAIT_TIMEOUT) is an out parameter, only WAIT_FAILED a failure
Status OsCreateMutex(LPSECURITY_ATTRIBUTES security, BOOL owned, const char* name, HANDLE* mutex);
Status OsCreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL signalled, const char* name,
                     HANDLE* event);
Status OsWaitForSingleObject(HANDLE handle, DWORD milliseconds, DWORD* result);
Status OsWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, DWORD* result);
Status OsSignalObjectAndWait(HANDLE signalled, HANDLE awaited, DWORD milliseconds, BOOL alertable, DWORD* result);

//--- security; the descriptor made from its text is the caller's to free
//    with LocalFree; the code of a query is the call's own result
Status OsConvertStringSecurityDescriptor(const char* text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
                                         ULONG* size);
Status OsGetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                         PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);

//--- resources of a module
Status OsFindResource(HMODULE module, const char* name, const char* type, HRSRC* resource);
Status OsLoadResource(HMODULE module, HRSRC resource, HGLOBAL* loaded);
Status OsLockResource(HGLOBAL loaded, void** data);
Status OsSizeofResource(HMODULE module, HRSRC resource, DWORD* size);

//--- windows
Status OsCreateDialog(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC dialogProc, HWND* window);
Status OsDestroyWindow(HWND window);
Status OsGetDlgItem(HWND dialog, int id, HWND* control);
Status OsSetFocus(HWND window, HWND* previous);

//--- shell; failures carry a text of their own and code 0
Status OsSHGetMalloc(IMalloc** allocator);
Status OsSHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* items);
Status OsSHGetPathFromIDList(LPCITEMIDLIST items, char* path, size_t capacity);

#endif
