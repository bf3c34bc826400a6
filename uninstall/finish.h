// finish.h -- removing the uninstaller itself: a copy in a directory of its
// own, which only administrators can change, waits for the uninstaller to
// end, then deletes it
#ifndef UNINSTALL_FINISH_H
#define UNINSTALL_FINISH_H

#include <windows.h>

#include "sysops/status.h"
#include "uninstall/report.h"

extern const char FINISH_ARGUMENT[];

// Called, when set, once the copy is written, held and checked, just before
// it is started; a failure stops the start. Only tests set it.
extern Status (*finisherStartHook)(const char* copy, const char* directory);

// Starts the copy that removes the program (with its log and `levels`
// directories) once this process has ended, handing it the report, which
// it completes and shows; returns once the copy has taken over the run
// lock. copyId is the copy's process.
Status StartFinisher(const char* program, int levels, const UninstallReport* report, DWORD* copyId);

// This program's own file: read whole and held open, sharing reading only,
// from start-up until the copy runs; the copy is made from those bytes.
Status HoldProgramImage(const char* program);
void ReleaseProgramImage();
void HoldProgramImageAgain(const char* program);
Status CheckCopiedProgram(HANDLE held, const char* copy);
int RunFinisher(const char* arguments);

#endif
