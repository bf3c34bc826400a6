// finisher.h -- the uninstaller's copy, the second of the two programs in
// Uninstall.exe: it waits for the uninstaller to end, removes the program,
// its log and its folders, and shows the run's one message
#ifndef UNINSTALL_FINISHER_H
#define UNINSTALL_FINISHER_H

// Runs the copy on what follows FINISH_ARGUMENT on its command line;
// returns the process's exit code.
int RunFinisher(const char* arguments);

#endif
