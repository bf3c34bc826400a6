// report.h -- what the uninstaller removed and what it could not, for its
// final message
#ifndef UNINSTALL_REPORT_H
#define UNINSTALL_REPORT_H

#include <stddef.h>
#include <stdint.h>

constexpr int REPORT_SIZE = 3072;

struct UninstallReport {
    char removed[REPORT_SIZE];   // one line per item removed
    char problems[REPORT_SIZE];  // one line per item skipped, kept or failed, with why
    int32_t removedLeftOut;      // lines that did not fit
    int32_t problemsLeftOut;
    int32_t problemCount;
    int32_t failureCount;  // removals that the system refused
};

extern UninstallReport uninstallReport;

void ClearReport();
void ReportRemoved(const char* item, const char* note);
void ReportSkipped(const char* line, const char* why);
void ReportKept(const char* item, const char* why);
void ReportFailure(const char* item);
size_t ComposeFinalMessage(const char* directory, char* message, size_t capacity);

#endif
