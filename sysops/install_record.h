// install_record.h -- the in-memory list of what the installation did
#ifndef SYSOPS_INSTALL_RECORD_H
#define SYSOPS_INSTALL_RECORD_H

#include <stdint.h>

#include "sysops/status.h"

// One line of the record, CR LF included; the text follows the header.
struct InstallRecordLine {
    InstallRecordLine* next;  // the line added before this one
    uint32_t length;          // characters of text, CR LF included
    char text[1];             // terminated
};

// Bytes before CR LF: 517 characters in UTF-8, up to 3 bytes each.
constexpr int INSTALL_RECORD_LINE_MAX = 3 * 517;

// Newest line first; none while nothing has been recorded.
extern InstallRecordLine* installRecord;

// What this process itself created, as lines of the record without their
// CR LF ("newdir:<directory>", "newkey:<key>"), each once, newest first.
// Kept for the life of the process, while the install record starts empty
// on every run of the install group: a run that failed leaves directories
// (and a key) that the next run, a Retry or another path after Back, finds
// existing and must still record as the installation's own.
extern InstallRecordLine* createdRecord;

Status AppendInstallRecord(const char* format, ...);
void ClearInstallRecord();
Status NoteCreated(const char* format, ...);
Status AppendIfCreated(const char* format, ...);

#endif
