// whole_tree.cpp -- the removal plan's tree taken whole: the outermost of
// its folders renamed into the copy's own directory in one step, checked
// before and after, and removed there; and what this run deleted while
// another program holds it, in a folder
#include "uninstall/whole_tree.h"

#include <windows.h>
#include <string.h>

#include <initializer_list>

#include "product/product.h"
#include "sysops/error_class.h"
#include "sysops/format.h"
#include "sysops/listing.h"
#include "sysops/name_case.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "uninstall/hand_over.h"
#include "uninstall/report.h"
#include "uninstall/undo.h"

const char IN_USE_WHY[] = "it is in use by another program";
const char HELD_DELETED_WHY[] = "what is left in it was deleted and goes once the program holding it closes it";

// Each file in the folder (with its trailing backslash) that this run
// deleted while another program holds it, asked for at the next start;
// returns whether there was one.
bool AskForDeletedWhileHeld(const char* folder) {
    bool found = false;
    for (int32_t i = 0; i < uninstallReport.pendingCount && i < PENDING_FILES_MAX; i++) {
        const char* name = uninstallReport.pending[i].name;
        char file[PATH_SIZE];
        CopyText(file, sizeof file, folder);
        if (!IsDeletedWhileHeld(folder, name) || !AppendTextWhole(file, sizeof file, name)) continue;
        (void)OsMoveFileEx(file, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        found = true;
    }
    return found;
}

/* Whether the folder holds exactly the named entries (each once, none a
   link) and nothing else; with `deletedToo`, besides them, the files that
   this run deleted while another program holds them open. Returns how many
   of those it holds, or -1 when it holds anything else; a folder that
   cannot be listed holds something. */
int HoldsExactly(const char* folder, const char* const* names, int count, bool deletedToo) {
    DirectoryEntry entry;
    int end = 0;
    int matched = 0;
    int deleted = 0;
    bool other = false;
    Status s = NextDirectoryEntry(folder, &entry, "*", &end);
    while (s == STATUS_SUCCESS && !end) {
        bool known = !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT);  // a link is never the installation's
        bool named = false;
        for (int i = 0; i < count; i++) named = named || SameNameIgnoringCase(entry.name, names[i]);
        known = known && named;
        if (known) {
            matched++;
        } else if (deletedToo && IsDeletedWhileHeld(folder, entry.name)) {
            deleted++;
        } else {
            other = true;
        }
        s = NextDirectoryEntry(folder, &entry, "*", &end);
    }
    CloseDirectoryListing();
    return s == STATUS_SUCCESS && !other && matched == count ? deleted : -1;
}

// Whether the tree below `outer` (without its trailing backslash) is
// exactly the chain that `rest` names (a backslash, then the folders down to
// the program's directory, each followed by a backslash; "\" alone when
// outer is that directory), with Uninstall.exe and install.log at its end
// and the files this run deleted that another program still holds open.
static bool IsOnlyTheInstallation(const char* outer, const char* rest) {
    char folder[PATH_SIZE];
    CopyText(folder, sizeof folder, outer);
    const char* p = rest + 1;
    while (*p) {
        const char* next = strchr(p, '\\');
        if (!next) return false;
        char name[PATH_SIZE];
        CopyText(name, (size_t)(next - p) + 1 < sizeof name ? (size_t)(next - p) + 1 : sizeof name, p);
        const char* names[] = {name};
        if (HoldsExactly(folder, names, 1, false) < 0) return false;
        if (!AppendTextWhole(folder, sizeof folder, "\\") || !AppendTextWhole(folder, sizeof folder, name))
            return false;
        p = next + 1;
    }
    const char* files[] = {UNINSTALLER_NAME, INSTALL_LOG_NAME};
    return HoldsExactly(folder, files, 2, true) >= 0;
}

// Cuts the path (a folder, with or without its trailing backslash) to the
// folder that holds it, with its backslash.
static void CutToParent(char* path) {
    size_t n = strlen(path);
    if (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
    path[FileNamePart(path) - path] = '\0';
}

/* An item of the moved tree that could not go now: asked for at the next
   start, within this copy's own directory, and named where it was, with
   where it is now. Without `why`, it stays for files deleted in it while
   another program holds them open. */
static void LeaveMovedForRestart(const char* original, const char* moved, const char* why) {
    char text[2 * PATH_SIZE + 160];
    if (OsMoveFileEx(moved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) == STATUS_SUCCESS) {
        if (why) {
            FormatText(text, sizeof text, "%s; it was moved to %s and will be removed when Windows restarts", why,
                       moved);
        } else {
            // Said first, and without where it now lies, since the final
            // message cuts a long reason.
            FormatText(text, sizeof text, "it will be removed when Windows restarts (%s)", HELD_DELETED_WHY);
        }
        ReportKept(original, text);
    } else {
        ReportFailure(original);
    }
}

/* Asks for everything the moved tree can hold at the next start, before
   the rename: the program, its log and the files deleted while held, then
   the folders innermost first, then this copy's own directory. Ended at any
   moment after the rename, the copy leaves nothing in its directory that
   Windows will not remove; a request for what is gone by then, or was never
   moved, asks for nothing. Every path lies within that directory. */
static void AskForMovedTree(const char* gone, const char* rest) {
    char path[PATH_SIZE];
    CopyText(path, sizeof path, gone);
    if (!AppendTextWhole(path, sizeof path, rest)) return;
    const char* files[2 + PENDING_FILES_MAX] = {UNINSTALLER_NAME, INSTALL_LOG_NAME};
    int count = 2;
    for (int32_t i = 0; i < uninstallReport.pendingCount && i < PENDING_FILES_MAX; i++)
        files[count++] = uninstallReport.pending[i].name;
    for (int i = 0; i < count; i++) {
        char file[PATH_SIZE];
        CopyText(file, sizeof file, path);
        if (AppendTextWhole(file, sizeof file, files[i]))
            (void)OsMoveFileEx(file, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    size_t goneLength = strlen(gone);
    for (;;) {
        size_t n = strlen(path);
        if (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
        if (n < goneLength) break;
        (void)OsMoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        CutToParent(path);
    }
    DeleteSelfLater(false);
}

/* The program, its log and the folders that go with them leave the install
   location in one step, so that no moment shows a part of them, whenever
   this copy is killed: the outermost of the folders is renamed into this
   copy's own directory (as "gone"), and what it holds is deleted from
   there; what cannot go now (a file that another program holds) is asked
   for at the next start, within that directory, which nobody but the
   administrators can change. Only a tree that holds exactly the
   installation's chain with the program and its log is moved, checked
   before and after the rename (a tree that another program changed in
   between goes back); a plan cut at a root, a copy's directory on another
   volume, or a folder that cannot be renamed now, leaves the work to the
   removal one by one. Returns whether the tree was taken. */
bool TakeAwayWhole(RemovalPlan* plan) {
    if (!plan->whole) return false;
    const char* directory = plan->directory;
    // plan->path, until the folders' names are made in it below.
    const char* outer = PlanItemPath(plan, plan->count - 1);
    const char* rest = directory + strlen(outer);  // from the backslash after outer
    char gone[PATH_SIZE];
    DWORD length = 0;
    if (OsGetModuleFileName(nullptr, gone, sizeof gone, &length) != STATUS_SUCCESS) return false;
    gone[FileNamePart(gone) - gone] = '\0';
    if (!AppendTextWhole(gone, sizeof gone, "gone")) return false;
    if (strlen(gone) + strlen(rest) + sizeof INSTALL_LOG_NAME + sizeof UNINSTALLER_NAME > PATH_SIZE - 1) return false;
    DWORD attributes = 0;
    if (OsGetFileAttributes(outer, &attributes) != STATUS_SUCCESS || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    if (!IsOnlyTheInstallation(outer, rest)) return false;

    AskForMovedTree(gone, rest);
    Status s = STATUS_SUCCESS;
    for (int i = 0; i < DELETE_TRIES; i++) {
        s = OsMoveFileEx(outer, gone, 0);
        if (s == STATUS_SUCCESS || ClassOfError(errorRecord.code) != CODE_IN_USE) break;
        Sleep(DELETE_PAUSE_MS);
    }
    if (s != STATUS_SUCCESS) return false;
    if (!IsOnlyTheInstallation(gone, rest)) {
        if (OsMoveFileEx(gone, outer, 0) == STATUS_SUCCESS) return false;
        ReportFailure(outer);
        return true;
    }
    // Removed from there through checked handles, as anywhere: the moved
    // tree was checked to hold no link, and each folder is held and
    // checked again before it goes. Each removal is checked: a file that
    // another program holds open may stay after it (its deletion waits for
    // that program), or refuse it.
    char path[PATH_SIZE];
    CopyText(path, sizeof path, gone);
    AppendTextWhole(path, sizeof path, rest);
    bool left = false;
    CheckedDirectory moved;
    Status heldStatus = HoldDirectory(path, &moved);
    for (const char* name : {UNINSTALLER_NAME, INSTALL_LOG_NAME}) {
        char file[PATH_SIZE];
        char original[PATH_SIZE];
        CopyText(file, sizeof file, path);
        AppendTextWhole(file, sizeof file, name);
        CopyText(original, sizeof original, directory);
        AppendTextWhole(original, sizeof original, name);
        Status s = heldStatus == STATUS_SUCCESS ? DeleteInHeldDirectory(&moved, file) : heldStatus;
        int32_t kind = PATH_NONE;
        if (s == STATUS_SUCCESS) ProbePath(file, &kind);
        if (s == STATUS_SUCCESS && kind == PATH_NONE) {
            ReportRemoved(REPORT_FILE, original, nullptr);
        } else {
            LeaveMovedForRestart(original, file, IN_USE_WHY);
            left = true;
        }
    }
    ReleaseDirectory(&moved);
    // The files that this run deleted while another program holds them open
    // moved with the tree; they go when that program closes them, and are
    // asked for at the next start too, within this copy's own directory, in
    // case Windows restarts first. The report named them as removed.
    bool deletedLeft = AskForDeletedWhileHeld(path);
    // Then the folders, innermost first, as the plan names them where they
    // were. Once one stays, every folder around it stays too.
    bool stays = left;
    size_t goneLength = strlen(gone);
    for (int32_t index = PLAN_FIRST_FOLDER;; index++) {
        size_t n = strlen(path);
        if (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
        if (n < goneLength) break;
        const char* original = index < plan->count ? PlanItemPath(plan, index) : path;
        bool removed = false;
        if (!stays) {
            removed = HoldDirectory(path, &moved) == STATUS_SUCCESS &&
                      RemoveHeldDirectory(&moved, path) == STATUS_SUCCESS;
            ReleaseDirectory(&moved);
        }
        if (removed) {
            ReportRemoved(REPORT_FOLDER, original, nullptr);
        } else {
            const char* why = IN_USE_WHY;
            if (left) why = "what it holds is in use by another program";
            else if (deletedLeft) why = nullptr;  // what is left is only what was deleted
            LeaveMovedForRestart(original, path, why);
            stays = true;
        }
        CutToParent(path);
    }
    // The copy's own directory goes after what was left in it.
    if (stays) DeleteSelfLater(false);
    return true;
}
