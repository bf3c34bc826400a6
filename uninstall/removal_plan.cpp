// removal_plan.cpp -- the copy's removal of the program, its log and the
// folders that go with them: a plan built once, worked through in one loop
// over a sticky mode, with what each outcome of each item does in one table
#include "uninstall/removal_plan.h"

#include <string.h>

#include <initializer_list>

#include "product/product.h"
#include "sysops/ascii_case.h"
#include "sysops/error_class.h"
#include "sysops/format.h"
#include "sysops/listing.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "uninstall/confine.h"
#include "uninstall/hand_over.h"
#include "uninstall/report.h"
#include "uninstall/undo.h"

// The deletion of the program is tried again for a while: the system may
// hold the image file for a moment after its process has ended.
constexpr int DELETE_TRIES = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;

// The index of the program's directory in the plan; the folders above it
// follow, innermost first.
constexpr int32_t FIRST_FOLDER = 2;

static const char IN_USE_WHY[] = "it is in use by another program";
static const char UNINSTALLER_IN_USE_WHY[] = "its uninstaller is in use";
// Why a folder stays that holds nothing but files this run deleted while
// another program holds them open, and the folders around it.
static const char HELD_DELETED_WHY[] = "what is left in it was deleted and goes once the program holding it closes it";

bool IsRemovableFolder(const char* directory, const char* folder) {
    size_t root = RootLength(directory);
    return root != 0 && strlen(folder) + 1 > root;
}

/* The program, its log beside it, then the directory and the folders above
   it, innermost first, down to the last that IsRemovableFolder admits. The
   tree may be taken whole only when every directory asked for is in the
   plan. */
bool BuildRemovalPlan(const char* program, int32_t levels, RemovalPlan* plan) {
    plan->levels = levels;
    plan->restartAllowed = false;
    plan->program = program;
    CopyText(plan->directory, sizeof plan->directory, program);
    size_t length = FileNamePart(plan->directory) - plan->directory;
    plan->directory[length] = '\0';
    CopyText(plan->log, sizeof plan->log, plan->directory);
    plan->items[0] = {ITEM_PROGRAM, 0};
    plan->items[1] = {ITEM_LOG, 0};
    plan->count = FIRST_FOLDER;
    // Each folder is cut from the one below it; `length` counts the next
    // one with its trailing backslash.
    for (int32_t level = 0; level < levels && plan->count < PLAN_ITEMS_MAX && length > 0; level++) {
        CopyText(plan->path, length, plan->directory);
        if (!IsRemovableFolder(plan->directory, plan->path)) break;
        plan->items[plan->count++] = {level == 0 ? ITEM_DIRECTORY : ITEM_FOLDER, (int32_t)length - 1};
        length = FileNamePart(plan->path) - plan->path;
    }
    plan->whole = levels > 0 && plan->count - FIRST_FOLDER == levels;
    return AppendTextWhole(plan->log, sizeof plan->log, INSTALL_LOG_NAME);
}

const char* PlanItemPath(RemovalPlan* plan, int32_t index) {
    const PlanItem* item = &plan->items[index];
    if (item->kind == ITEM_PROGRAM) return plan->program;
    if (item->kind == ITEM_LOG) return plan->log;
    CopyText(plan->path, (size_t)item->length + 1, plan->directory);
    return plan->path;
}

/* What is done for each outcome of each item removed where it is, and the
   mode that follows. Once the program is held, everything after it waits
   for the next start; once a folder stays, every folder around it stays
   too; a link ends the walk, named. The log is the one item whose failure
   does not keep the folders. */
enum TurnAct : int32_t {
    SAY_NOTHING,
    SAY_REMOVED_FILE,
    SAY_REMOVED_FOLDER,
    SAY_FAILURE,
    SAY_NOT_EMPTY,
    ASK_IN_USE,        // asked for at the next start: another program holds it
    ASK_DELETED_LEFT,  // the files deleted while held and the folder asked for at the next start
};

struct Turn {
    int8_t act;
    int8_t next;
};

constexpr int32_t ONE = MODE_ONE_BY_ONE;
constexpr int32_t LATER = MODE_AT_RESTART;
constexpr int32_t STOP = MODE_STOPPED;

static const Turn OUTCOME_TABLE[ITEM_KINDS][OUTCOME_KINDS] = {
    //              other                  gone                 held                 link                 removed                    deleted-left
    /* program   */ {{SAY_FAILURE, STOP},   {SAY_FAILURE, STOP}, {ASK_IN_USE, LATER}, {SAY_FAILURE, STOP}, {SAY_REMOVED_FILE, ONE},   {SAY_FAILURE, STOP}},
    /* log       */ {{SAY_FAILURE, ONE},    {SAY_NOTHING, ONE},  {ASK_IN_USE, LATER}, {SAY_FAILURE, ONE},  {SAY_REMOVED_FILE, ONE},   {SAY_FAILURE, ONE}},
    /* directory */ {{SAY_NOT_EMPTY, STOP}, {SAY_NOTHING, STOP}, {ASK_IN_USE, LATER}, {SAY_FAILURE, STOP}, {SAY_REMOVED_FOLDER, ONE}, {ASK_DELETED_LEFT, LATER}},
    /* folder    */ {{SAY_NOTHING, STOP},   {SAY_NOTHING, STOP}, {ASK_IN_USE, LATER}, {SAY_FAILURE, STOP}, {SAY_REMOVED_FOLDER, ONE}, {SAY_NOTHING, STOP}},
};

int32_t NextMode(int32_t mode, int32_t kind, int32_t outcome) {
    if (mode != MODE_ONE_BY_ONE) return mode;  // AT_RESTART stays
    return OUTCOME_TABLE[kind][outcome].next;
}

/* Asks the system to remove the item when Windows next starts, and says so.
   Requests are carried out in the order they were made, so a directory
   asked for after the files in it is empty by its turn. Where others could
   put a link on its path meanwhile, nothing is asked for: the item is named
   as kept, for the user to delete. */
static void RemoveAtRestart(const RemovalPlan* plan, const char* item, const char* why) {
    char text[PATH_SIZE + 320];
    if (!plan->restartAllowed) {
        FormatText(text, sizeof text,
                   "%s; delete it once it is free (accounts without administrator rights can change the folders "
                   "on its path, so it is not left for Windows to remove at its next start)",
                   why);
        ReportKept(item, text);
    } else if (OsMoveFileEx(item, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) == STATUS_SUCCESS) {
        FormatText(text, sizeof text, "%s; it will be removed when Windows restarts", why);
        ReportKept(item, text);
    } else {
        ReportFailure(item);
    }
}

// A file whose deletion has been asked for, as the uninstaller reports its
// own: one that another program holds open (sharing deletion) stays
// visible until that program closes it.
static void ReportRemovedFile(const char* path) {
    int32_t kind = PATH_NONE;
    ProbePath(path, &kind);
    ReportRemoved(REPORT_FILE, path,
                  kind == PATH_NONE ? nullptr : " (once the program that holds it open closes it)");
}


// Each file in the folder (with its trailing backslash) that this run
// deleted while another program holds it, asked for at the next start;
// returns whether there was one.
static bool AskForDeletedWhileHeld(const char* folder) {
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
static int HoldsExactly(const char* folder, const char* const* names, int count, bool deletedToo) {
    DirectoryEntry entry;
    int end = 0;
    int matched = 0;
    int deleted = 0;
    bool other = false;
    Status s = NextDirectoryEntry(folder, &entry, "*", &end);
    while (s == STATUS_SUCCESS && !end) {
        bool known = !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT);  // a link is never the installation's
        bool named = false;
        for (int i = 0; i < count; i++) named = named || SameTextIgnoringAsciiCase(entry.name, names[i]);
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

static Status DeleteProgram(const CheckedDirectory* directory, const char* program) {
    Status s = STATUS_SUCCESS;
    for (int i = 0; i < DELETE_TRIES; i++) {
        s = DeleteInHeldDirectory(directory, program);
        if (s == STATUS_SUCCESS || errorRecord.code == ERROR_FILE_NOT_FOUND) return STATUS_SUCCESS;
        if (errorRecord.code != ERROR_ACCESS_DENIED && errorRecord.code != ERROR_SHARING_VIOLATION) return s;
        Sleep(DELETE_PAUSE_MS);
    }
    return s;
}

static int32_t OutcomeOf(Status s) {
    return s == STATUS_SUCCESS ? OUTCOME_REMOVED : ClassOfError(errorRecord.code);
}

/* Removes one item where it is, each opened without following a link and
   checked before it goes: the files and the directory through the
   directory that the plan holds (which must still be the same directory),
   each folder above through a hold of its own. The system removes a folder
   only when it is empty. */
static Status RemoveItem(RemovalPlan* plan, int32_t kind, const char* path) {
    if (kind == ITEM_PROGRAM) return DeleteProgram(&plan->held, path);
    if (kind == ITEM_LOG) return DeleteInHeldDirectory(&plan->held, path);
    if (kind == ITEM_DIRECTORY) return RemoveHeldDirectory(&plan->held, path);
    CheckedDirectory folder;
    Status s = HoldDirectory(path, &folder);
    return s == STATUS_SUCCESS ? RemoveHeldDirectory(&folder, path) : s;
}

static void Act(RemovalPlan* plan, const char* path, int32_t act) {
    switch (act) {
    case SAY_REMOVED_FILE: ReportRemovedFile(path); break;
    case SAY_REMOVED_FOLDER: ReportRemoved(REPORT_FOLDER, path, nullptr); break;
    case SAY_FAILURE: ReportFailure(path); break;
    case SAY_NOT_EMPTY: ReportKept(path, "it is not empty"); break;
    case ASK_IN_USE: RemoveAtRestart(plan, path, IN_USE_WHY); break;
    case ASK_DELETED_LEFT:
        if (plan->restartAllowed) AskForDeletedWhileHeld(plan->directory);  // the item, with its backslash
        RemoveAtRestart(plan, path, HELD_DELETED_WHY);
        plan->deletedLeft = true;
        break;
    default: break;
    }
}

/* An item left for the next start once an item before it could not go now:
   the log and the directory wait for their uninstaller; a folder above is
   shared with what else is in it and is asked for without a word, unless
   what stays is only what was deleted while held. */
static void AskAtRestart(RemovalPlan* plan, int32_t kind, const char* path) {
    switch (kind) {
    case ITEM_LOG: RemoveAtRestart(plan, path, UNINSTALLER_IN_USE_WHY); break;
    case ITEM_DIRECTORY:
        ReleaseDirectory(&plan->held);
        RemoveAtRestart(plan, path, UNINSTALLER_IN_USE_WHY);
        break;
    case ITEM_FOLDER:
        if (plan->deletedLeft) RemoveAtRestart(plan, path, HELD_DELETED_WHY);
        else if (plan->restartAllowed) (void)OsMoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        break;
    default: break;
    }
}

// ---- The whole tree at once ----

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
static bool TakeAwayWhole(RemovalPlan* plan) {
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
    for (int32_t index = FIRST_FOLDER;; index++) {
        size_t n = strlen(path);
        if (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
        if (n < strlen(gone)) break;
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

/* The loop. Each pass works in the mode the last one left:

     CHECK       the directory is held and checked (a link in its place, or
                 above it, is named and nothing in it is touched):
                   not held -> STOPPED; levels asked -> WHOLE_TREE (the
                   rename needs the directory free of this hold);
                   else -> ONE_BY_ONE
     WHOLE_TREE  the tree is taken whole -> DONE; else the directory is
                 held again -> ONE_BY_ONE, or not -> STOPPED
     ONE_BY_ONE  the next item is removed where it is; OUTCOME_TABLE says
                 what is said and whether the walk goes on (ONE_BY_ONE),
                 waits for the next start (AT_RESTART) or ends (STOPPED)
     AT_RESTART  the next item is asked for at the next start (AskAtRestart)
     either      no item left -> DONE
     DONE, STOPPED  the directory's hold ends, and the loop */
void RunRemovalPlan(RemovalPlan* plan) {
    plan->mode = MODE_CHECK;
    plan->next = 0;
    plan->deletedLeft = false;
    for (;;) {
        switch (plan->mode) {
        case MODE_CHECK:
        case MODE_WHOLE_TREE:
            if (plan->mode == MODE_WHOLE_TREE && TakeAwayWhole(plan)) {
                plan->mode = MODE_DONE;
            } else if (HoldDirectory(plan->directory, &plan->held) != STATUS_SUCCESS) {
                ReportFailure(plan->directory);
                plan->mode = MODE_STOPPED;
            } else if (plan->mode == MODE_CHECK && plan->levels > 0) {
                ReleaseDirectory(&plan->held);
                plan->mode = MODE_WHOLE_TREE;
            } else {
                plan->mode = MODE_ONE_BY_ONE;
            }
            break;
        case MODE_ONE_BY_ONE:
        case MODE_AT_RESTART: {
            if (plan->next >= plan->count) {
                plan->mode = MODE_DONE;
                break;
            }
            int32_t kind = plan->items[plan->next].kind;
            const char* path = PlanItemPath(plan, plan->next++);
            int32_t outcome = OUTCOME_OTHER;
            if (plan->mode == MODE_ONE_BY_ONE) {
                outcome = OutcomeOf(RemoveItem(plan, kind, path));
                // A directory that holds only what this run deleted while
                // another program holds it stays for that alone.
                if (kind == ITEM_DIRECTORY && (outcome == OUTCOME_GONE || outcome == OUTCOME_OTHER) &&
                    HoldsExactly(path, nullptr, 0, true) > 0)
                    outcome = OUTCOME_DELETED_LEFT;
                Act(plan, path, OUTCOME_TABLE[kind][outcome].act);
            } else {
                AskAtRestart(plan, kind, path);
            }
            plan->mode = NextMode(plan->mode, kind, outcome);
            break;
        }
        default:
            ReleaseDirectory(&plan->held);
            return;
        }
    }
}
