// install_log.cpp -- the install record on disk: install.log, which the
// uninstaller reads to undo what the installation did, and the journal of a
// run in progress, which names the directories it creates before
// install.log can exist
#include "shell/install_log.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "shell/rollback.h"
#include "sysops/checked_files.h"
#include "sysops/error_class.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/install_record.h"
#include "sysops/os.h"
#include "sysops/path_roots.h"
#include "sysops/record_lines.h"
#include "sysops/registry.h"

static char earlierRecord[INSTALL_LOG_LIMIT];

// Reads the file into earlierRecord; a file that is not there is no failure
// and reads as empty, and so does one larger than INSTALL_LOG_LIMIT, which
// no installation wrote: none of its lines is taken up, since a record cut
// at the limit could end in part of a path.
static Status ReadEarlierRecord(const char* path, uint32_t* size) {
    *size = 0;
    HANDLE file = nullptr;
    Status s = OpenFileByMode(path, 'r', &file);
    if (s != STATUS_SUCCESS) return ClassOfError(errorRecord.code) == CODE_GONE ? STATUS_SUCCESS : s;
    DWORD high = 0;
    DWORD total = 0;
    s = OsGetFileSize(file, &high, &total);
    if (s == STATUS_SUCCESS && (high != 0 || total > INSTALL_LOG_LIMIT)) total = 0;
    while (s == STATUS_SUCCESS && *size < total) {
        DWORD read = 0;
        s = OsReadFile(file, earlierRecord + *size, total - *size, &read, nullptr);
        if (read == 0) break;
        *size += read;
    }
    return CloseFileKeepingStatus(file, s);
}

//--- the journal: a value of the uninstall entry's key

static Status OpenJournalKey(HKEY* key) {
    return OsRegOpenKeyEx(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
}

/* Reads the journal into earlierRecord, without its terminator. None there
   reads as empty; so does a value that no run of setup wrote (not text, or
   larger than any journal). */
static Status ReadJournal(uint32_t* size) {
    *size = 0;
    HKEY key = nullptr;
    Status s = OpenJournalKey(&key);
    if (s != STATUS_SUCCESS) return ClassOfError(errorRecord.code) == CODE_GONE ? STATUS_SUCCESS : s;
    DWORD type = 0;
    DWORD stored = INSTALL_LOG_LIMIT;
    s = OsRegQueryValueEx(key, SETUP_JOURNAL_VALUE, nullptr, &type, (BYTE*)earlierRecord, &stored);
    if (s == STATUS_SUCCESS && type == REG_SZ) {
        while (stored > 0 && earlierRecord[stored - 1] == '\0') stored--;
        *size = stored;
    } else if (s != STATUS_SUCCESS &&
               (ClassOfError(errorRecord.code) == CODE_GONE || errorRecord.code == ERROR_MORE_DATA)) {
        s = STATUS_SUCCESS;
    }
    return CloseKeyKeepingStatus(&key, s);
}

Status ReadSetupJournal(const char** text, uint32_t* size) {
    *text = earlierRecord;
    return ReadJournal(size);
}

// The journal's text, written as one value and flushed before the caller
// makes the first directory that it names. The key is made when missing:
// it is the uninstall entry's, which install.log names before the entry is
// written.
static Status WriteJournal(const char* text, uint32_t length) {
    char noClass[1] = "";
    HKEY key = nullptr;
    DWORD disposition = 0;
    Status s = OsRegCreateKeyEx(HKEY_LOCAL_MACHINE, UNINSTALL_SUBKEY, 0, noClass, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                nullptr, &key, &disposition);
    if (s != STATUS_SUCCESS) return s;
    s = OsRegSetValueEx(key, SETUP_JOURNAL_VALUE, 0, REG_SZ, (const BYTE*)text, length + 1);
    if (s == STATUS_SUCCESS) s = OsRegFlushKey(key);
    return CloseKeyKeepingStatus(&key, s);
}

//--- the lines of an earlier record

static bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

namespace {

/* The folders of the install path below its root that exist now, each
   known by its volume and file index, read through a handle that follows
   no link (a folder that is a link, or lies behind one, is none of them),
   and by the length of the install path's text that names it. Found once
   per take-up, and only when a line asks. */
struct ChainFolder {
    uint32_t volume;
    uint32_t indexHigh;
    uint32_t indexLow;
    uint32_t length;
};

struct InstallChain {
    bool found;
    int count;
    ChainFolder folders[PATH_SIZE / 2];  // one per separator at most
};

InstallChain chain;

void FindChainFolders(const char* installPath) {
    chain.found = true;
    chain.count = 0;
    if (strlen(installPath) > PATH_SIZE - 1) return;
    size_t root = FullRootLength(installPath);
    char prefix[PATH_SIZE];
    CopyText(prefix, sizeof prefix, installPath);
    for (size_t i = InnermostFolder(installPath, root);
         i != 0 && chain.count < (int)(sizeof chain.folders / sizeof chain.folders[0]);
         i = NextFolderOutward(installPath, i, root)) {
        prefix[i] = '\0';
        CheckedDirectory held;
        if (HoldDirectory(prefix, &held) == STATUS_SUCCESS) {
            ChainFolder& folder = chain.folders[chain.count++];
            folder.volume = held.volume;
            folder.indexHigh = held.indexHigh;
            folder.indexLow = held.indexLow;
            folder.length = (uint32_t)i;
        }
        ReleaseDirectory(&held);
        prefix[i] = installPath[i];
    }
}

/* A "newdir:" line's folder: when it is one of the install path's folders,
   it is noted as the installation's own, named as the install path names
   it. A folder that is not there, is a link or lies behind one, is not a
   full path, or is any other folder (a root among them) is left alone. */
Status TakeUpFolder(const char* installPath, const char* folder) {
    if (FullRootLength(folder) == 0) return STATUS_SUCCESS;
    if (!chain.found) FindChainFolders(installPath);
    CheckedDirectory held;
    if (HoldDirectory(folder, &held) != STATUS_SUCCESS) return STATUS_SUCCESS;
    ReleaseDirectory(&held);
    for (int i = 0; i < chain.count; i++) {
        const ChainFolder& known = chain.folders[i];
        if (known.volume != held.volume || known.indexHigh != held.indexHigh || known.indexLow != held.indexLow)
            continue;
        char named[PATH_SIZE];
        CopyText(named, known.length + 1, installPath);
        return NoteCreated(LOG_NEW_DIR "%s", named);
    }
    return STATUS_SUCCESS;
}

Status TakeUpLines(const char* installPath, uint32_t size, bool fromJournal) {
    static char line[RECORD_LINE_SIZE];
    uint32_t offset = 0;
    int valid = 0;
    while (NextRecordLine(earlierRecord, size, &offset, line, &valid)) {
        if (!valid) continue;  // no installation wrote it: nothing is taken up
        Status s = STATUS_SUCCESS;
        if (StartsWith(line, LOG_NEW_DIR)) {
            ErrorRecord kept = errorRecord;  // a folder that cannot be held is simply not taken up
            s = TakeUpFolder(installPath, line + strlen(LOG_NEW_DIR));
            if (s == STATUS_SUCCESS) errorRecord = kept;
        } else if (!fromJournal && strcmp(line, LOG_NEW_KEY MAKER_KEY) == 0) {
            s = NoteCreated("%s", line);
        }
        if (s != STATUS_SUCCESS) return s;
    }
    return STATUS_SUCCESS;
}

}  // namespace

Status TakeUpEarlierRecord(const char* installPath) {
    char path[PATH_SIZE];
    uint32_t size = 0;
    int32_t kind = PATH_NONE;
    chain.found = false;
    ProbePath(installPath, &kind);  // a directory that is not there holds no log
    Status s = JoinInDirectory(installPath, INSTALL_LOG_NAME, path);
    if (s == STATUS_SUCCESS && kind == PATH_DIRECTORY) s = ReadEarlierRecord(path, &size);
    if (s == STATUS_SUCCESS) s = TakeUpLines(installPath, size, false);
    size = 0;
    if (s == STATUS_SUCCESS) s = ReadJournal(&size);
    if (s == STATUS_SUCCESS) s = TakeUpLines(installPath, size, true);
    return s;
}

/* The journal of a run in progress, in install.log's line form:
     dir:<the install directory>
     newdir:<a directory about to be created>     innermost first
     newdir:<a directory this process made before>
     newfile:, newvalue:, newkey:<what was not there when the run began>
   Every run writes it, so that it names the run's directory until the run
   is complete. */
Status WriteSetupJournal(const char* installPath, int creating) {
    static char text[INSTALL_LOG_LIMIT];
    size_t n = strlen(installPath);
    if (n > PATH_SIZE - 1) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "Create Directory", "%s", installPath);
    size_t used = FormatText(text, sizeof text, LOG_DIR "%s\r\n", installPath);
    size_t root = FullRootLength(installPath);
    char prefix[PATH_SIZE];
    CopyText(prefix, sizeof prefix, installPath);
    size_t first = creating ? InnermostFolder(installPath, root) : 0;
    for (size_t i = first; i != 0; i = NextFolderOutward(installPath, i, root)) {
        char kept = prefix[i];
        prefix[i] = '\0';
        int32_t kind = PATH_NONE;
        ProbePath(prefix, &kind);
        if (kind != PATH_NONE) break;
        used += FormatText(text + used, sizeof text - used, LOG_NEW_DIR "%s\r\n", prefix);
        prefix[i] = kept;
    }
    for (const InstallRecordLine* line = createdRecord; line; line = line->next)
        if (StartsWith(line->text, LOG_NEW_DIR))
            used += FormatText(text + used, sizeof text - used, "%s\r\n", line->text);
    if (used < sizeof text) used += FormatRunItems(text + used, sizeof text - used, installPath);
    // A journal cut short would name part of a path: none is written.
    if (used >= sizeof text - 1)
        return RecordErrorCode(ERROR_INSUFFICIENT_BUFFER, "RegSetValueEx", "%s", SETUP_JOURNAL_VALUE);
    return WriteJournal(text, (uint32_t)used);
}

// Once the run is complete, install.log names everything the journal did.
// A journal that stays (its removal failed, or was lost with the power)
// names only what install.log names too.
void RemoveSetupJournal() {
    KeepingErrorRecord([] {
        HKEY key = nullptr;
        if (OpenJournalKey(&key) == STATUS_SUCCESS)
            (void)CloseKeyKeepingStatus(&key, OsRegDeleteValue(key, SETUP_JOURNAL_VALUE));
    });
}

// A failure is the install group's failure: the error page shows it and
// Retry writes the log again. The temporary file is made new, never through
// a link (CreateCheckedFile), and deleted the same way. The temporary file
// has a fixed name that every log names, so one that a kill leaves is
// overwritten by the next commit or removed by the uninstaller.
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
    if (s != STATUS_SUCCESS) KeepingErrorRecord([&] { (void)DeleteCheckedFile(temporary); });
    return s;
}
