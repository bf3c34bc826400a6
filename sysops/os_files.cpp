// os_files.cpp -- wrappers of the file and directory calls
#include "sysops/os.h"
#include "sysops/optional_calls.h"

// These wrappers make one file or directory call, test it against that call's own failure value
// and, on failure, pass the operation name and any path to RecordLastError, whose status they
// return. Nothing may run between the failing call and RecordLastError, since another system call
// could overwrite the thread's last error. Handles handed out belong to the caller: those from
// OsFindFirstFile go to OsFindClose, those from OsCreateFile to OsCloseHandle. Only
// OsSetFileDeleteDisposition keeps state between calls.
Status OsGetFileAttributes(const char* path, DWORD* attributes) {
    DWORD found = GetFileAttributesA(path);
    if (found == INVALID_FILE_ATTRIBUTES) return RecordLastError("GetFileAttributes", "%s", path);
    *attributes = found;
    return STATUS_SUCCESS;
}

Status OsCreateDirectory(const char* path, LPSECURITY_ATTRIBUTES security) {
    if (CreateDirectoryA(path, security)) return STATUS_SUCCESS;
    return RecordLastError("Create Directory", "%s", path);
}

Status OsCreateFile(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                    DWORD flags, HANDLE templateFile, HANDLE* file) {
    *file = CreateFileA(path, access, share, security, creation, flags, templateFile);
    // A failed open leaves INVALID_HANDLE_VALUE in *file, not null, so a caller cannot detect it
    // by testing for null.
    if (*file != INVALID_HANDLE_VALUE) return STATUS_SUCCESS;
    return RecordLastError("CreateFile", "%s", path);
}

Status OsFindFirstFile(const char* pattern, WIN32_FIND_DATAA* found, HANDLE* search) {
    *search = FindFirstFileA(pattern, found);
    // A pattern that matches nothing is a failure too, and no search is then open to be closed.
    if (*search != INVALID_HANDLE_VALUE) return STATUS_SUCCESS;
    return RecordLastError("FindFirstFile", "%s", pattern);
}

// The end of a listing (code 18) is recorded like a failure but reported as
// success with the end flag set.
Status OsFindNextFile(HANDLE search, WIN32_FIND_DATAA* found, int* end) {
    if (FindNextFileA(search, found)) {
        *end = 0;
        return STATUS_SUCCESS;
    }
    Status s = RecordLastError("FindNextFile", "");
    // The code is read back from the record that RecordLastError has just filled in, so this test
    // must follow it directly.
    if (errorRecord.code == ERROR_NO_MORE_FILES && s != STATUS_SUCCESS) {
        *end = 1;
        return STATUS_SUCCESS;
    }
    *end = s == STATUS_SUCCESS ? 1 : 0;
    // After a real failure the end flag is 0, so a loop must test the status as well as the flag.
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
    if (DeleteFileA(path)) return STATUS_SUCCESS;
    return RecordLastError("DeleteFile", "%s", path);
}

// The detail names the file that was to be replaced or made, or the moved
// file itself when there is no target (a removal at the next start).
Status OsMoveFileEx(const char* existing, const char* target, DWORD flags) {
    if (MoveFileExA(existing, target, flags)) return STATUS_SUCCESS;
    return RecordLastError("MoveFileEx", "%s", target ? target : existing);
}

Status OsGetTempFileName(const char* directory, const char* prefix, UINT unique, char* name, UINT* used) {
    *used = GetTempFileNameA(directory, prefix, unique, name);
    // With unique 0 the system picks the number and also creates the empty file, which is then the
    // caller's to use or delete.
    if (*used != 0) return STATUS_SUCCESS;
    return RecordLastError("GetTempFileName", "%s", directory);
}

Status OsFlushFileBuffers(HANDLE file) {
    // The handle must have been opened with write access.
    if (FlushFileBuffers(file)) return STATUS_SUCCESS;
    return RecordLastError("FlushFileBuffers", nullptr);
}

Status OsRemoveDirectory(const char* path) {
    // Only an empty directory can be removed; its contents must go first.
    if (RemoveDirectoryA(path)) return STATUS_SUCCESS;
    return RecordLastError("RemoveDirectory", "%s", path);
}

Status OsReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped) {
    // At the end of a file a synchronous read succeeds with *read 0, so the count tells the end,
    // not the status.
    if (ReadFile(file, buffer, count, read, overlapped)) return STATUS_SUCCESS;
    return RecordLastError("ReadFile", nullptr);
}

// INVALID_FILE_SIZE is also the low half of a real size, so only a last
// error makes it a failure.
Status OsGetFileSize(HANDLE file, DWORD* sizeHigh, DWORD* size) {
    // Clears any code left by an earlier call; otherwise a file of 0x1FFFFFFFF bytes (high half 1,
    // low half 0xFFFFFFFF) could be taken for a failure.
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

Status OsGetTempPath(DWORD capacity, char* buffer, DWORD* length) {
    DWORD n = GetTempPathA(capacity, buffer);
    *length = 0;
    if (n == 0) return RecordLastError("GetTempPath", nullptr);
    // On success n leaves out the terminator; when the buffer is too small it is the size needed,
    // terminator included. A path of 20 characters gives 21 for a capacity of 20 and is refused,
    // but 20 for a capacity of 21 and fits.
    if (n >= capacity) return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "GetTempPath", nullptr);
    *length = n;
    return STATUS_SUCCESS;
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
