// report.h -- what the uninstaller removed and what it could not, as lines of
// kinds, and the final message made of them
#ifndef UNINSTALL_REPORT_H
#define UNINSTALL_REPORT_H

#include <stddef.h>
#include <stdint.h>

// The kinds of lines. Where each goes in the final message, and whether it
// is named there or only counted, is the summary table's (report.cpp).
constexpr int32_t REPORT_FAILED = 0;   // an item the system would not remove, and why
constexpr int32_t REPORT_KEPT = 1;     // an item left where it is, and why
constexpr int32_t REPORT_SKIPPED = 2;  // a log line the installation could not have written, and why
constexpr int32_t REPORT_FILE = 3;     // removed: a file
constexpr int32_t REPORT_FOLDER = 4;   // a folder
constexpr int32_t REPORT_VALUE = 5;    // a registry value
constexpr int32_t REPORT_KEY = 6;      // a registry key
constexpr int32_t REPORT_KINDS = 7;

constexpr int REPORT_SIZE = 3072;

// A file that this run deleted while another program held it open sharing
// deletion: it stays visible, and the folder keeps it, until that program
// closes it. It is known by its name in the program's directory and by what
// the system said of it through the handle that deleted it (Wine tells no
// deletion pending, and Windows opens such a file for nobody).
struct PendingFile {
    char name[64];
    uint32_t volume;
    uint32_t indexHigh;
    uint32_t indexLow;
    uint32_t sizeLow;
    uint32_t writtenLow;   // last write time
    uint32_t writtenHigh;
};
constexpr int PENDING_FILES_MAX = 8;

struct UninstallReport {
    // The lines that may be named, in the order reported, each one byte of
    // kind ('0' + kind), the item, a tab, the note or why, and a line feed.
    // A line that does not fit is counted all the same.
    char lines[2 * REPORT_SIZE];
    int32_t counts[REPORT_KINDS];  // lines of each kind, kept in `lines` or not
    int32_t problemCount;          // failed, kept and skipped: the uninstallation is not complete
    // The files of the program's directory that were deleted while held
    // open: handed to the copy with the report, so that neither counts
    // them as anything but the installation's own.
    PendingFile pending[PENDING_FILES_MAX];
    int32_t pendingCount;
};

extern UninstallReport uninstallReport;

void ClearReport();
void ReportRemoved(int32_t kind, const char* item, const char* note);
void ReportSkipped(const char* line, const char* why);
void ReportKept(const char* item, const char* why);
void ReportFailure(const char* item);
size_t ComposeFinalMessage(const char* directory, char* message, size_t capacity);

#endif
