// install_log.cpp -- the install record on disk: install.log, which the
// uninstaller reads to undo what the installation did, and the journal of
// the directories a run creates before install.log can exist
#include "shell/install_log.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "sysops/ascii_case.h"
#include "sysops/checked_files.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/install_record.h"
#include "sysops/os.h"

namespace {

// No installation writes a record this large; what lies beyond is not read.
constexpr uint32_t EARLIER_RECORD_LIMIT = 64 * 1024;
char earlierRecord[EARLIER_RECORD_LIMIT];

Status JoinInDirectory(const char* directory, const char* name, char* path) {
    if (strlen(directory) > PATH_SIZE - 1)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "JoinPath", "%s\\%s", directory, name);
    CopyText(path, PATH_SIZE, directory);
    return JoinPath(path, name);
}

Status JournalPath(char* path) {
    DWORD length = 0;
    Status s = OsGetTempPath(PATH_SIZE, path, &length);
    if (s == STATUS_SUCCESS) s = JoinPath(path, SETUP_JOURNAL_NAME);
    return s;
}

bool IsGone(int32_t code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Reads up to EARLIER_RECORD_LIMIT bytes of the file into earlierRecord; a
// file that is not there is no failure and reads as empty.
Status ReadEarlierRecord(const char* path, uint32_t* size) {
    *size = 0;
    HANDLE file = nullptr;
    Status s = OpenFileByMode(path, 'r', &file);
    if (s != STATUS_SUCCESS) return IsGone(errorRecord.code) ? STATUS_SUCCESS : s;
    while (s == STATUS_SUCCESS && *size < EARLIER_RECORD_LIMIT) {
        DWORD read = 0;
        s = OsReadFile(file, earlierRecord + *size, EARLIER_RECORD_LIMIT - *size, &read, nullptr);
        if (read == 0) break;
        *size += read;
    }
    return CloseFileKeepingStatus(file, s);
}

// The next line of data (ended by LF, a CR before it dropped) into line
// (INSTALL_RECORD_LINE_MAX + 1); a line too long for a record, or holding a
// control character, comes back empty. Returns false at the end.
bool NextRecordLine(const char* data, uint32_t size, uint32_t* offset, char* line) {
    if (*offset >= size) return false;
    uint32_t start = *offset;
    uint32_t end = start;
    while (end < size && data[end] != '\n') end++;
    *offset = end < size ? end + 1 : size;
    uint32_t length = end - start;
    if (length > 0 && data[start + length - 1] == '\r') length--;
    line[0] = '\0';
    if (length > (uint32_t)INSTALL_RECORD_LINE_MAX) return true;
    for (uint32_t i = 0; i < length; i++)
        if ((unsigned char)data[start + i] < 0x20) return true;
    memcpy(line, data + start, length);
    line[length] = '\0';
    return true;
}

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Characters of the path's root: "C:\" or "\\server\share\", 0 for none.
size_t RootLengthOf(const char* path) {
    if (path[0] != '\0' && path[1] == ':' && path[2] == '\\') return 3;
    if (path[0] != '\\' || path[1] != '\\') return 0;
    int separators = 0;
    for (size_t i = 2; path[i] != '\0'; i++)
        if (path[i] == '\\' && ++separators == 2) return i + 1;
    return 0;
}

// Whether folder is the install path or a folder above it, by its text (as
// the installer writes both), below the path's root.
bool IsOnInstallChain(const char* folder, const char* installPath) {
    size_t n = strlen(folder);
    size_t root = RootLengthOf(installPath);
    if (root == 0 || n < root || n > strlen(installPath)) return false;
    if (folder[n - 1] == '\\') return false;
    char prefix[PATH_SIZE];
    CopyText(prefix, sizeof prefix, installPath);
    prefix[n] = '\0';
    if (!SameTextIgnoringAsciiCase(prefix, folder)) return false;
    return installPath[n] == '\0' || installPath[n] == '\\';
}

Status TakeUpLines(const char* installPath, uint32_t size, bool fromJournal) {
    static char line[INSTALL_RECORD_LINE_MAX + 1];
    uint32_t offset = 0;
    while (NextRecordLine(earlierRecord, size, &offset, line)) {
        if (StartsWith(line, LOG_NEW_DIR)) {
            const char* folder = line + strlen(LOG_NEW_DIR);
            if (IsOnInstallChain(folder, installPath)) {
                Status s = NoteCreated("%s", line);
                if (s != STATUS_SUCCESS) return s;
            } else if (fromJournal) {
                // A killed run that was to install elsewhere: its folders go
                // when nothing is in them (innermost first, as listed).
                ErrorRecord kept = errorRecord;
                (void)OsRemoveDirectory(folder);
                errorRecord = kept;
            }
        } else if (!fromJournal && strcmp(line, LOG_NEW_KEY MAKER_KEY) == 0) {
            Status s = NoteCreated("%s", line);
            if (s != STATUS_SUCCESS) return s;
        }
    }
    return STATUS_SUCCESS;
}

}  // namespace

Status TakeUpEarlierRecord(const char* installPath) {
    char path[PATH_SIZE];
    uint32_t size = 0;
    int32_t kind = PATH_NONE;
    ProbePath(installPath, &kind);  // a directory that is not there holds no log
    Status s = JoinInDirectory(installPath, INSTALL_LOG_NAME, path);
    if (s == STATUS_SUCCESS && kind == PATH_DIRECTORY) s = ReadEarlierRecord(path, &size);
    if (s == STATUS_SUCCESS) s = TakeUpLines(installPath, size, false);
    size = 0;
    if (s == STATUS_SUCCESS) s = JournalPath(path);
    if (s == STATUS_SUCCESS) s = ReadEarlierRecord(path, &size);
    if (s == STATUS_SUCCESS) s = TakeUpLines(installPath, size, true);
    return s;
}

// The missing directories of the chain, innermost first, as "newdir:" lines,
// then the ones this process made before (a Retry after a failure). Written
// and flushed before the first of them is created; nothing to create writes
// no journal.
Status WriteDirectoryJournal(const char* installPath) {
    static char text[EARLIER_RECORD_LIMIT];
    size_t used = 0;
    size_t n = strlen(installPath);
    if (n > PATH_SIZE - 1) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "Create Directory", "%s", installPath);
    size_t root = RootLengthOf(installPath);
    char prefix[PATH_SIZE];
    CopyText(prefix, sizeof prefix, installPath);
    for (size_t i = n; i > root && i > 0; i--) {
        if (i != n && prefix[i] != '\\') continue;
        if (prefix[i - 1] == '\\') continue;
        char kept = prefix[i];
        prefix[i] = '\0';
        int32_t kind = PATH_NONE;
        ProbePath(prefix, &kind);
        if (kind != PATH_NONE) break;
        used += FormatText(text + used, sizeof text - used, LOG_NEW_DIR "%s\r\n", prefix);
        prefix[i] = kept;
    }
    if (used == 0) return STATUS_SUCCESS;
    for (const InstallRecordLine* line = createdRecord; line; line = line->next)
        if (StartsWith(line->text, LOG_NEW_DIR))
            used += FormatText(text + used, sizeof text - used, "%s\r\n", line->text);
    char path[PATH_SIZE];
    Status s = JournalPath(path);
    HANDLE file = nullptr;
    if (s == STATUS_SUCCESS) s = CreateCheckedFile(path, &file);
    if (s != STATUS_SUCCESS) return s;
    s = WriteAll(file, text, (uint32_t)used);
    if (s == STATUS_SUCCESS) s = OsFlushFileBuffers(file);
    return CloseFileKeepingStatus(file, s);
}

// Once the run is complete, install.log names everything the journal did.
void RemoveDirectoryJournal() {
    char path[PATH_SIZE];
    ErrorRecord kept = errorRecord;
    if (JournalPath(path) == STATUS_SUCCESS) (void)OsDeleteFile(path);
    errorRecord = kept;
}

// A failure is the install group's failure: the error page shows it and
// Retry writes the log again. The temporary file is made new, never through
// a link (CreateCheckedFile). The temporary file has a fixed name that every
// log names, so one that a kill leaves is overwritten by the next commit or
// removed by the uninstaller.
Status CommitInstallLog(const char* installPath) {
    char path[PATH_SIZE];
    char temporary[PATH_SIZE];
    Status s = JoinInDirectory(installPath, INSTALL_LOG_NAME, path);
    if (s == STATUS_SUCCESS) s = JoinInDirectory(installPath, INSTALL_LOG_TEMP_NAME, temporary);
    HANDLE file = nullptr;
    if (s == STATUS_SUCCESS) s = CreateCheckedFile(temporary, &file);
    if (s != STATUS_SUCCESS) return s;
    for (const InstallRecordLine* line = installRecord; line && s == STATUS_SUCCESS; line = line->next)
        s = WriteAll(file, line->text, line->length);
    if (s == STATUS_SUCCESS) s = OsFlushFileBuffers(file);
    s = CloseFileKeepingStatus(file, s);
    if (s == STATUS_SUCCESS) s = OsMoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (s != STATUS_SUCCESS) {
        ErrorRecord kept = errorRecord;
        (void)OsDeleteFile(temporary);
        errorRecord = kept;
    }
    return s;
}
