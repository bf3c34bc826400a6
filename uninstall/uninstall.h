// uninstall.h -- one run of the uninstaller, from its command line to its
// exit code
#ifndef UNINSTALL_UNINSTALL_H
#define UNINSTALL_UNINSTALL_H

// Exit codes, for a caller that waits for the uninstaller.
constexpr int EXIT_REMOVED = 0;     // everything the log names is gone
constexpr int EXIT_DECLINED = 1;    // the user answered No
constexpr int EXIT_INCOMPLETE = 2;  // something could not be removed, or the log not read

int RunUninstall(const char* commandLine);

#endif
