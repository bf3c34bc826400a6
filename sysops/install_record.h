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

constexpr int INSTALL_RECORD_LINE_MAX = 517;  // characters before CR LF

// Newest line first; none while nothing has been recorded.
extern InstallRecordLine* installRecord;

Status AppendInstallRecord(const char* format, ...);
void ClearInstallRecord();

#endif
