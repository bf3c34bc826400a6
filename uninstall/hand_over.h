// hand_over.h -- the uninstaller's hand-over to the copy that finishes the
// run: the copy's own folder in the Temp folder, the copy written from the
// program's bytes and started, and the arguments it is started with
#ifndef UNINSTALL_HAND_OVER_H
#define UNINSTALL_HAND_OVER_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "sysops/files.h"
#include "sysops/status.h"
#include "uninstall/report.h"

// The first argument that makes the uninstaller the finisher. Only the
// uninstaller itself passes it, to its copy.
extern const char FINISH_ARGUMENT[];

// What the copy is started with, after FINISH_ARGUMENT. The three handles
// are inheritable handles of the uninstaller: the process the copy waits
// on, the event the copy sets once it waits for the run lock, and the
// mapping with the report so far. `levels` asks for that many directories
// too: 1 the program's directory, 2 also the folder above it, and so on.
struct FinisherArguments {
    int32_t process;
    int32_t ready;
    int32_t report;
    int32_t levels;
    char program[PATH_SIZE];  // the uninstaller's path, named Uninstall.exe
};

// The copy's whole command line: "<copy>" /finish <process> <ready>
// <report> <levels> "<program>", cut where `line` ends (a line of
// 3 * PATH_SIZE + 96 always holds it).
void FormatFinisherCommandLine(const char* copy, const FinisherArguments* arguments, char* line, size_t capacity);
// What follows FINISH_ARGUMENT when it is the command line's second
// argument; null when this run is not the finisher.
const char* FinisherArgumentsOf(const char* commandLine);
// Reads what FinisherArgumentsOf gives; false for anything
// FormatFinisherCommandLine does not write.
bool ParseFinisherArguments(const char* text, FinisherArguments* arguments);

// Called, when set, once the copy is written, held and checked, just before
// it is started; a failure stops the start. Only tests set it.
extern Status (*finisherStartHook)(const char* copy, const char* directory);

// Starts the copy that removes the program (with its log and `levels`
// directories) once this process has ended, handing it the report, which
// it completes and shows; returns once the copy has taken over the run
// lock. copyId is the copy's process.
Status StartFinisher(const char* program, int levels, const UninstallReport* report, DWORD* copyId);

// In the copy: its own directory, without its trailing backslash, into
// `ownDirectory` (PATH_SIZE), and its own file into `program` (PATH_SIZE);
// false when it is not running from a directory that StartFinisher made.
bool FindOwnDirectory(char* ownDirectory, char* program);
// In the copy: its own file (with `programToo`) and its directory asked
// for at the next start; the directory alone is asked for once more after
// what was left in it later.
void DeleteSelfLater(bool programToo);

#endif
