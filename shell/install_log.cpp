// install_log.cpp -- the install record written out as install.log, which
// the uninstaller reads to undo what the installation did
#include "shell/install_log.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "sysops/files.h"
#include "sysops/install_record.h"

// Writes every line as the record holds it, newest first with its CR LF, to
// "install.log" in the install directory, created or truncated. A joined
// path that does not fit a path buffer is refused (code 206) rather than cut,
// since a cut name would be another file. Any failure is the install group's
// failure: the error page shows it and Retry writes the log again.
Status WriteInstallLog(const char* installPath) {
    char path[PATH_SIZE];
    size_t length = strlen(installPath);
    if (length > PATH_SIZE - 1)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "JoinPath", "%s\\%s", installPath, INSTALL_LOG_NAME);
    memcpy(path, installPath, length + 1);
    Status s = JoinPath(path, INSTALL_LOG_NAME);
    if (s != STATUS_SUCCESS) return s;
    HANDLE file = nullptr;
    s = OpenFileByMode(path, 'w', &file);
    if (s != STATUS_SUCCESS) return s;
    for (const InstallRecordLine* line = installRecord; line && s == STATUS_SUCCESS; line = line->next)
        s = WriteAll(file, line->text, line->length);
    return CloseFileKeepingStatus(file, s);
}
