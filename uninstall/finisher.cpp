// finisher.cpp -- the uninstaller's copy as a chain of phases: its
// arguments read, the report and the run lock taken over, the wait for the
// uninstaller, the removal plan built, armed and run, and one message
#include "uninstall/finisher.h"

#include <windows.h>
#include <string.h>

#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "sysops/run_lock.h"
#include "sysops/shown_text.h"
#include "uninstall/hand_over.h"
#include "uninstall/removal_plan.h"
#include "uninstall/report.h"
#include "uninstall/restart_rule.h"
#include "uninstall/uninstall.h"

// Takes the report that the uninstaller handed over; a mapping that cannot
// be read leaves the report empty, and the message then names only what the
// copy did.
static void TakeReport(HANDLE mapping) {
    void* view = nullptr;
    if (OsMapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof uninstallReport, &view) == STATUS_SUCCESS) {
        memcpy(&uninstallReport, view, sizeof uninstallReport);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

// Takes over the run lock; the uninstaller goes on once `ready` is set,
// whatever the outcome. A failure is kept in `failure`.
static Status TakeLock(HANDLE ready, ErrorRecord* failure) {
    Status locked = WaitForRunLock(ready, RUN_LOCK_HANDOVER_MS);
    *failure = errorRecord;
    CloseHandle(ready);
    return locked;
}

// Whether the uninstaller has ended: a handle that cannot be waited on
// leaves that unknown.
static bool WaitForUninstaller(HANDLE process) {
    DWORD result = 0;
    if (OsWaitForSingleObject(process, INFINITE, &result) != STATUS_SUCCESS || result != WAIT_OBJECT_0) return false;
    CloseHandle(process);
    return true;
}

// An item that cannot go now may be left for Windows to remove at its next
// start only where no account without administrator rights can change the
// folders on its path.
static void ArmRestartRequests(RemovalPlan* plan) {
    plan->restartAllowed = !OthersCanChangePath(plan->directory);
}

static void ShowFinalMessage(const char* program) {
    static char message[2 * REPORT_SIZE + 1024];
    char directory[PATH_SIZE];
    CopyText(directory, sizeof directory, program);
    CutToDirectory(directory);
    size_t n = strlen(directory);
    if (n > 3) directory[n - 1] = '\0';
    ComposeFinalMessage(directory, message, sizeof message);
    UINT icon = uninstallReport.problemCount == 0 ? MB_ICONINFORMATION : MB_ICONWARNING;
    ShowMessageBox(nullptr, message, "Uninstall", MB_OK | icon | MB_SETFOREGROUND);
}

/* The finisher. It takes over the run lock from the uninstaller (so that
   no setup can start in between), waits until the uninstaller has ended,
   then removes what the plan holds: the program (only a file named
   Uninstall.exe), install.log beside it, then, when asked, the directory
   and the folders above it that the uninstaller counted, each only when it
   is empty. The log goes only after the program: until then the two can
   finish the uninstallation together. What cannot go now is asked for at
   the next start where nobody but the administrators can change its path,
   and named for the user to delete elsewhere. Then it shows the final
   message, the uninstaller's report with what it did itself, and ends with
   the code that says whether everything is gone. Arguments it cannot read,
   or a handle it cannot wait on, mean it cannot know that the program has
   ended, and it deletes nothing; nor does it without the lock, which
   another program that waited for it may have taken first (the wait ends
   after RUN_LOCK_HANDOVER_MS). The copy itself goes at the next start,
   whatever happens. */
int RunFinisher(const char* text) {
    static FinisherArguments arguments;
    static RemovalPlan plan;
    if (!ParseFinisherArguments(text, &arguments)) {
        DeleteSelfLater(true);
        return EXIT_INCOMPLETE;
    }
    TakeReport((HANDLE)(uintptr_t)arguments.report);
    ErrorRecord lockFailure;
    Status locked = TakeLock((HANDLE)(uintptr_t)arguments.ready, &lockFailure);
    bool ended = WaitForUninstaller((HANDLE)(uintptr_t)arguments.process);
    DeleteSelfLater(true);
    if (!ended) return EXIT_INCOMPLETE;
    // Without the lock a setup could be writing into the same folder: the
    // program and its log stay, to finish the work with later.
    if (locked != STATUS_SUCCESS) errorRecord = lockFailure;
    if (locked == STATUS_SUCCESS && BuildRemovalPlan(arguments.program, arguments.levels, &plan)) {
        ArmRestartRequests(&plan);
        RunRemovalPlan(&plan);
    } else {
        ReportFailure(arguments.program);
    }
    // The lock is held until the message is closed: the run ends there for
    // the user, and a setup started before sees it still running.
    ShowFinalMessage(arguments.program);
    if (locked == STATUS_SUCCESS) ReleaseRunLock();
    return locked == STATUS_SUCCESS && uninstallReport.problemCount == 0 ? EXIT_REMOVED : EXIT_INCOMPLETE;
}
