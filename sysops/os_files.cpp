// os_files.cpp -- wrappers of the file and directory calls; each takes its
// names in UTF-8, converts them for the W call (a name of more than
// MAX_PATH - 1 UTF-16 units, or not UTF-8 at all, is refused before the
// call) and hands the names it returns back in UTF-8
#include "sysops/os.h"
#include "sysops/optional_calls.h"

#include <string.h>

#include "sysops/wide_text.h"

Status OsGetFileAttributes(const char* path, DWORD* attributes) {
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, wide, MAX_PATH, "GetFileAttributes");
    if (s != STATUS_SUCCESS) return s;
    DWORD found = GetFileAttributesW(wide);
    if (found == INVALID_FILE_ATTRIBUTES) return RecordLastError("GetFileAttributes", "%s", path);
    *attributes = found;
    return STATUS_SUCCESS;
}

Status OsCreateDirectory(const char* path, LPSECURITY_ATTRIBUTES security) {
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, wide, MAX_PATH, "Create Directory");
    if (s != STATUS_SUCCESS) return s;
    if (CreateDirectoryW(wide, security)) return STATUS_SUCCESS;
    return RecordLastError("Create Directory", "%s", path);
}

Status OsCreateFile(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                    DWORD flags, HANDLE templateFile, HANDLE* file) {
    *file = INVALID_HANDLE_VALUE;
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, wide, MAX_PATH, "CreateFile");
    if (s != STATUS_SUCCESS) return s;
    *file = CreateFileW(wide, access, share, security, creation, flags, templateFile);
    if (*file != INVALID_HANDLE_VALUE) return STATUS_SUCCESS;
    return RecordLastError("CreateFile", "%s", path);
}

Status OsFindFirstFile(const char* pattern, WIN32_FIND_DATAW* found, HANDLE* search) {
    *search = INVALID_HANDLE_VALUE;
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(pattern, wide, MAX_PATH, "FindFirstFile");
    if (s != STATUS_SUCCESS) return s;
    *search = FindFirstFileW(wide, found);
    if (*search != INVALID_HANDLE_VALUE) return STATUS_SUCCESS;
    return RecordLastError("FindFirstFile", "%s", pattern);
}

// The end of a listing (code 18) is recorded like a failure but reported as
// success with the end flag set.
Status OsFindNextFile(HANDLE search, WIN32_FIND_DATAW* found, int* end) {
    if (FindNextFileW(search, found)) {
        *end = 0;
        return STATUS_SUCCESS;
    }
    Status s = RecordLastError("FindNextFile", "");
    if (errorRecord.code == ERROR_NO_MORE_FILES && s != STATUS_SUCCESS) {
        *end = 1;
        return STATUS_SUCCESS;
    }
    *end = s == STATUS_SUCCESS ? 1 : 0;
    return s;
}

Status OsFindClose(HANDLE search) {
    if (FindClose(search)) return STATUS_SUCCESS;
    return RecordLastError("FindClose", nullptr);
}

Status OsWriteFile(HANDLE file, const void* data, DWORD count, DWORD* written, OVERLAPPED* overlapped) {
    if (WriteFile(file, data, count, written, overlapped)) return STATUS_SUCCESS;
    return RecordLastError("WriteFile", nullptr);
}

Status OsCloseHandle(HANDLE handle) {
    if (CloseHandle(handle)) return STATUS_SUCCESS;
    return RecordLastError("CloseHandle", nullptr);
}

Status OsDeleteFile(const char* path) {
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, wide, MAX_PATH, "DeleteFile");
    if (s != STATUS_SUCCESS) return s;
    if (DeleteFileW(wide)) return STATUS_SUCCESS;
    return RecordLastError("DeleteFile", "%s", path);
}

// The detail names the file that was to be replaced or made, or the moved
// file itself when there is no target (a removal at the next start).
Status OsMoveFileEx(const char* existing, const char* target, DWORD flags) {
    WCHAR wideExisting[MAX_PATH];
    WCHAR wideTarget[MAX_PATH];
    Status s = Utf8ToWide(existing, wideExisting, MAX_PATH, "MoveFileEx");
    if (s == STATUS_SUCCESS && target) s = Utf8ToWide(target, wideTarget, MAX_PATH, "MoveFileEx");
    if (s != STATUS_SUCCESS) return s;
    if (MoveFileExW(wideExisting, target ? wideTarget : nullptr, flags)) return STATUS_SUCCESS;
    return RecordLastError("MoveFileEx", "%s", target ? target : existing);
}

Status OsGetTempFileName(const char* directory, const char* prefix, UINT unique, char* name, size_t capacity,
                         UINT* used) {
    *used = 0;
    if (capacity > 0) name[0] = '\0';
    WCHAR wideDirectory[MAX_PATH];
    WCHAR widePrefix[16];  // the call uses its first three characters
    WCHAR wideName[MAX_PATH];
    Status s = Utf8ToWide(directory, wideDirectory, MAX_PATH, "GetTempFileName");
    if (s == STATUS_SUCCESS) s = Utf8ToWide(prefix, widePrefix, 16, "GetTempFileName");
    if (s != STATUS_SUCCESS) return s;
    UINT result = GetTempFileNameW(wideDirectory, widePrefix, unique, wideName);
    if (result == 0) return RecordLastError("GetTempFileName", "%s", directory);
    s = WideToUtf8(wideName, name, capacity, "GetTempFileName");
    if (s == STATUS_SUCCESS) *used = result;
    return s;
}

Status OsFlushFileBuffers(HANDLE file) {
    if (FlushFileBuffers(file)) return STATUS_SUCCESS;
    return RecordLastError("FlushFileBuffers", nullptr);
}

Status OsRemoveDirectory(const char* path) {
    WCHAR wide[MAX_PATH];
    Status s = Utf8ToWide(path, wide, MAX_PATH, "RemoveDirectory");
    if (s != STATUS_SUCCESS) return s;
    if (RemoveDirectoryW(wide)) return STATUS_SUCCESS;
    return RecordLastError("RemoveDirectory", "%s", path);
}

Status OsReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
    if (ReadFile(file, buffer, count, read, overlapped)) return STATUS_SUCCESS;
    return RecordLastError("ReadFile", nullptr);
}

// INVALID_FILE_SIZE is also the low half of a real size, so only a last
// error makes it a failure.
Status OsGetFileSize(HANDLE file, DWORD* sizeHigh, DWORD* size) {
    SetLastError(0);
    DWORD low = GetFileSize(file, sizeHigh);
    if (low != INVALID_FILE_SIZE) {
        *size = low;
        return STATUS_SUCCESS;
    }
    Status s = RecordLastError("GetFileSize", nullptr);
    if (s == STATUS_SUCCESS) *size = low;
    return s;
}

// The system's answer has room for MAX_PATH units and a trailing backslash;
// a longer one, or one whose UTF-8 does not fit the caller's buffer, is too
// large for it (code 122).
Status OsGetTempPath(DWORD capacity, char* buffer, DWORD* length) {
    WCHAR wide[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, wide);
    *length = 0;
    if (capacity > 0) buffer[0] = '\0';
    if (n == 0) return RecordLastError("GetTempPath", nullptr);
    if (n >= MAX_PATH + 1) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetTempPath", nullptr);
    Status s = WideToUtf8(wide, buffer, capacity, "GetTempPath");
    if (s != STATUS_SUCCESS && errorRecord.code == ERROR_FILENAME_EXCED_RANGE)
        return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetTempPath", nullptr);
    if (s == STATUS_SUCCESS) *length = (DWORD)strlen(buffer);
    return s;
}

Status OsSetFileDeleteDisposition(HANDLE item, const char* operation, const char* path, int* missing) {
    using FileInformationCall = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    constexpr int FILE_DISPOSITION_CLASS = 4;  // FileDispositionInfo
    struct DispositionInfo {
        BOOLEAN deleteFile;
    };
    static FileInformationCall call;
    static bool looked;
    if (!looked) {
        looked = true;
        call = KernelCall<FileInformationCall>("SetFileInformationByHandle");
    }
    *missing = call ? 0 : 1;
    if (!call) return STATUS_SUCCESS;
    DispositionInfo disposition = {TRUE};
    if (call(item, FILE_DISPOSITION_CLASS, &disposition, sizeof disposition)) return STATUS_SUCCESS;
    return RecordLastError(operation, "%s", path);
}
