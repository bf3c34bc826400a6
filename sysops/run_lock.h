// run_lock.h -- one setup or uninstall of the product at a time, machine-wide
#ifndef SYSOPS_RUN_LOCK_H
#define SYSOPS_RUN_LOCK_H

#include <windows.h>

#include "sysops/status.h"

// What a second start is told, before it writes anything.
extern const char RUN_LOCK_BUSY_TEXT[];

// How long the uninstaller's copy waits for the lock to be handed over.
constexpr DWORD RUN_LOCK_HANDOVER_MS = 30000;

// Takes the lock without waiting: *taken is 1 when this process holds it
// now, 0 when another setup or uninstall does. The lock is the process's
// until it ends (or ReleaseRunLock): a run that is killed gives it up at
// once, and the next start finds it free. A mutex of the lock's global name
// that another account made is not the lock: it stops nobody (*taken is 1,
// and no lock is held).
Status TakeRunLock(int* taken);

// The lock's handle once taken (or opened by WaitForRunLock); none before,
// and none where the global name was another account's.
extern HANDLE runLock;

// Releases a lock taken by TakeRunLock, so that a process waiting in
// WaitForRunLock gets it with no gap in between.
void ReleaseRunLock();

// For the uninstaller's copy, which takes over the lock from the uninstaller
// that started it: signals `ready` and starts waiting for the lock in one
// step, so that the uninstaller, which holds the lock until it has seen
// `ready` and then ends, hands it straight to this process. A setup started
// in between finds the lock held all along. The wait ends after
// `milliseconds` (a failure): another program that waited for the lock may
// have taken it first. `ready` is signalled whatever the outcome.
Status WaitForRunLock(HANDLE ready, DWORD milliseconds);

#endif
