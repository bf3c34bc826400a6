// whole_tree.h -- the removal plan's tree taken whole into the copy's own
// directory and removed there, and the files this run deleted while
// another program holds them, in a folder
#ifndef UNINSTALL_WHOLE_TREE_H
#define UNINSTALL_WHOLE_TREE_H

#include <windows.h>

#include "uninstall/removal_plan.h"

// A deletion or a rename is tried again for a while: the system may hold
// the image file for a moment after its process has ended.
constexpr int DELETE_TRIES = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;

// Why an item stays that another program holds; why a folder stays that
// holds nothing but files this run deleted while another program holds
// them open, and the folders around it.
extern const char IN_USE_WHY[];
extern const char HELD_DELETED_WHY[];

// Whether the folder holds exactly the named entries and, with
// `deletedToo`, the files this run deleted while held: how many of those,
// or -1 for anything else.
int HoldsExactly(const char* folder, const char* const* names, int count, bool deletedToo);
// Asks for those files of the folder (with its trailing backslash) at the
// next start; returns whether there was one.
bool AskForDeletedWhileHeld(const char* folder);
// Takes the plan's tree whole when it can; false leaves the work to the
// removal one by one.
bool TakeAwayWhole(RemovalPlan* plan);

#endif
