// report.cpp -- the lists behind the uninstaller's final message
#include "uninstall/report.h"

#include <string.h>

#include "sysops/format.h"
#include "sysops/status.h"

UninstallReport uninstallReport;

void ClearReport() {
    memset(&uninstallReport, 0, sizeof uninstallReport);
}

// Appends one line; a line that does not fit is counted instead, so that the
// message can say how many more there were.
static void AddLine(char* list, int32_t* leftOut, const char* format, const char* a, const char* b) {
    char line[768];
    FormatText(line, sizeof line, format, a, b);
    if (!AppendTextWhole(list, REPORT_SIZE, line)) (*leftOut)++;
}

void ReportRemoved(const char* item, const char* note) {
    AddLine(uninstallReport.removed, &uninstallReport.removedLeftOut, "%s%s\r\n", item, note ? note : "");
}

// A line of the log that the installation could not have written.
void ReportSkipped(const char* line, const char* why) {
    uninstallReport.problemCount++;
    AddLine(uninstallReport.problems, &uninstallReport.problemsLeftOut, "Skipped \"%s\": %s.\r\n", line, why);
}

void ReportKept(const char* item, const char* why) {
    uninstallReport.problemCount++;
    AddLine(uninstallReport.problems, &uninstallReport.problemsLeftOut, "Kept %s: %s.\r\n", item, why);
}

// The ErrorRecord describes why, on one line: each line break becomes one
// blank. An item whose removal failed before (a line seen twice) is named
// once.
void ReportFailure(const char* item) {
    uninstallReport.problemCount++;
    uninstallReport.failureCount++;
    char named[768];
    FormatText(named, sizeof named, "Could not remove %s: ", item);
    if (strstr(uninstallReport.problems, named)) return;
    char why[ERROR_TEXT_SIZE];
    size_t n = 0;
    for (const char* p = errorRecord.text; *p && n < sizeof why - 1; p++) {
        if (*p == '\n' && n > 0 && why[n - 1] == ' ') continue;
        why[n++] = *p == '\r' || *p == '\n' ? ' ' : *p;
    }
    why[n] = '\0';
    AddLine(uninstallReport.problems, &uninstallReport.problemsLeftOut, "%s%s\r\n", named, why);
}

static void AppendLeftOut(char* message, size_t capacity, int32_t count) {
    if (count == 0) return;
    char line[64];
    FormatText(line, sizeof line, "(and %d more)\r\n", count);
    AppendTextWhole(message, capacity, line);
}

// Heading, then what could not be removed, then what was.
size_t ComposeFinalMessage(const char* directory, char* message, size_t capacity) {
    const UninstallReport& r = uninstallReport;
    if (r.problemCount == 0) {
        CopyText(message, capacity, "Tamberlyn's Dizedudeviro has been removed from your computer.\r\n");
    } else {
        CopyText(message, capacity, "Tamberlyn's Dizedudeviro could not be removed completely.\r\n");
        if (r.failureCount != 0) {
            char again[512];
            FormatText(again, sizeof again,
                       "install.log and Uninstall.exe were kept in %s: run Uninstall.exe there again once the items "
                       "below can be removed.\r\n",
                       directory);
            AppendTextWhole(message, capacity, again);
        }
        AppendTextWhole(message, capacity, "\r\nNot removed:\r\n");
        AppendTextWhole(message, capacity, r.problems);
        AppendLeftOut(message, capacity, r.problemsLeftOut);
    }
    if (r.removed[0]) {
        AppendTextWhole(message, capacity, "\r\nRemoved:\r\n");
        AppendTextWhole(message, capacity, r.removed);
        AppendLeftOut(message, capacity, r.removedLeftOut);
    } else {
        AppendTextWhole(message, capacity, "\r\nNothing was removed.\r\n");
    }
    return strlen(message);
}
