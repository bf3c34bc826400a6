// removal_plan.h -- what the uninstaller's copy removes, built once as a
// plan (the program, its log, the directory and the folders above it,
// innermost first), and the one loop that works through it over a mode
#ifndef UNINSTALL_REMOVAL_PLAN_H
#define UNINSTALL_REMOVAL_PLAN_H

#include <stddef.h>
#include <stdint.h>

#include "sysops/checked_files.h"
#include "sysops/error_class.h"
#include "sysops/files.h"
#include "sysops/status.h"

enum PlanItemKind : int32_t {
    ITEM_PROGRAM,    // Uninstall.exe
    ITEM_LOG,        // install.log beside it
    ITEM_DIRECTORY,  // the program's directory
    ITEM_FOLDER,     // a folder above it that the uninstaller counted
    ITEM_KINDS
};

// How the removal of one item turned out: the class of the error that
// refused it (ClassOfError), or one of the two that are no error's.
enum ItemOutcome : int32_t {
    OUTCOME_OTHER = CODE_OTHER,    // any other failure (a folder that is not empty)
    OUTCOME_GONE = CODE_GONE,      // not there
    OUTCOME_HELD = CODE_IN_USE,    // another program holds it
    OUTCOME_LINK = CODE_LINK,      // a link is in its place, or on its path
    OUTCOME_REMOVED,
    OUTCOME_DELETED_LEFT,          // a directory that holds only files deleted while held
    OUTCOME_KINDS
};

// The removal's mode: sticky, each step of the loop works in the mode the
// last one left.
enum RemovalMode : int32_t {
    MODE_CHECK,       // the directory held and checked
    MODE_WHOLE_TREE,  // the tree renamed into the copy's own directory and removed there
    MODE_ONE_BY_ONE,  // each item removed where it is
    MODE_AT_RESTART,  // each item left is asked for at the next start
    MODE_DONE,        // every item had its turn
    MODE_STOPPED,     // the rest stays where it is
};

// The folders a path of PATH_SIZE can have, and the two files; the
// program's directory is the plan's item PLAN_FIRST_FOLDER, the folders
// above it follow, innermost first.
constexpr int PLAN_ITEMS_MAX = 2 + PATH_SIZE / 2;
constexpr int32_t PLAN_FIRST_FOLDER = 2;

struct PlanItem {
    int32_t kind;
    int32_t length;  // a folder: the first `length` characters of the plan's directory
};

struct RemovalPlan {
    // The loop's state.
    int32_t mode;
    int32_t next;               // the item whose turn it is
    bool deletedLeft;           // what stays holds only files deleted while held
    // Whether an item that cannot go now may be left for Windows to remove
    // at its next start: only where no account without administrator
    // rights can change the folders on its path. Set by the finisher once
    // the plan is built; a plan in static storage starts without it.
    bool restartAllowed;
    bool whole;                 // every directory asked for is in the plan
    int32_t levels;             // the directories the uninstaller asked for
    int32_t count;
    PlanItem items[PLAN_ITEMS_MAX];
    CheckedDirectory held;      // the program's directory, from MODE_CHECK on
    const char* program;        // the caller's, for as long as the plan runs
    char log[PATH_SIZE];
    char directory[PATH_SIZE];  // the program's directory, with its backslash
    char path[PATH_SIZE];       // the folder in hand (PlanItemPath)
};

// Fills the plan for the program (kept by the caller while the plan runs)
// and `levels` directories. False when the log's path does not fit.
bool BuildRemovalPlan(const char* program, int32_t levels, RemovalPlan* plan);
// The mode after an item of `kind` had `outcome` in `mode` (ONE_BY_ONE or
// AT_RESTART), as the outcome table gives it.
int32_t NextMode(int32_t mode, int32_t kind, int32_t outcome);
// The path of the plan's item `index`; a folder's is made in plan->path,
// and holds until the next call.
const char* PlanItemPath(RemovalPlan* plan, int32_t index);
// Works through the plan from MODE_CHECK to MODE_DONE or MODE_STOPPED,
// reporting each item.
void RunRemovalPlan(RemovalPlan* plan);

#endif
