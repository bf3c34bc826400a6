// removal_plan.cpp -- the copy's removal of the program, its log and the
// folders that go with them: a plan built once, worked through in one loop
// over a sticky mode, with what each outcome of each item does in one table
#include "uninstall/removal_plan.h"

#include <string.h>

#include "product/product.h"
#include "sysops/error_class.h"
#include "sysops/format.h"
#include "sysops/os.h"
#include "sysops/os_removal.h"
#include "uninstall/confine.h"
#include "uninstall/report.h"
#include "uninstall/undo.h"
#include "uninstall/whole_tree.h"

static const char UNINSTALLER_IN_USE_WHY[] = "its uninstaller is in use";

/* The root rule: whether `folder` (without its trailing backslash), the
   program's directory (with its backslash) or one above it, may be
   removed. Never a root, neither a drive's nor a share's, and nothing of a
   path whose root the rule does not know (a device path). */
static bool IsRemovableFolder(const char* directory, const char* folder) {
    size_t root = RootLength(directory);
    return root != 0 && strlen(folder) + 1 > root;
}

/* The program, its log beside it, then the directory and the folders above
   it, innermost first, down to the last that IsRemovableFolder admits. The
   tree may be taken whole only when every directory asked for is in the
   plan. */
bool BuildRemovalPlan(const char* program, int32_t levels, RemovalPlan* plan) {
    plan->levels = levels;
    plan->program = program;
    CopyText(plan->directory, sizeof plan->directory, program);
    size_t length = FileNamePart(plan->directory) - plan->directory;
    plan->directory[length] = '\0';
    CopyText(plan->log, sizeof plan->log, plan->directory);
    plan->items[0] = {ITEM_PROGRAM, 0};
    plan->items[1] = {ITEM_LOG, 0};
    plan->count = PLAN_FIRST_FOLDER;
    // Each folder is cut from the one below it; `length` counts the next
    // one with its trailing backslash.
    for (int32_t level = 0; level < levels && plan->count < PLAN_ITEMS_MAX && length > 0; level++) {
        CopyText(plan->path, length, plan->directory);
        if (!IsRemovableFolder(plan->directory, plan->path)) break;
        plan->items[plan->count++] = {level == 0 ? ITEM_DIRECTORY : ITEM_FOLDER, (int32_t)length - 1};
        length = FileNamePart(plan->path) - plan->path;
    }
    plan->whole = levels > 0 && plan->count - PLAN_FIRST_FOLDER == levels;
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
    case ITEM_LOG:
    case ITEM_DIRECTORY: RemoveAtRestart(plan, path, UNINSTALLER_IN_USE_WHY); break;
    case ITEM_FOLDER:
        if (plan->deletedLeft) RemoveAtRestart(plan, path, HELD_DELETED_WHY);
        else if (plan->restartAllowed) (void)OsMoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        break;
    default: break;
    }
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
