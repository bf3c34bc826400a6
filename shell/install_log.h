// install_log.h -- the install record on disk: install.log in the install
// directory, and the journal that comes before it
#ifndef SHELL_INSTALL_LOG_H
#define SHELL_INSTALL_LOG_H

#include "sysops/status.h"

// Takes up what earlier runs recorded as the installation's own: the
// "newdir:" and "newkey:" lines of an install.log already in the install
// directory, and the directories of a run that was killed before its log
// could exist (the journal). Only lines the uninstaller accepts are taken:
// the install directory or a folder above it (never a root), and the
// maker's key. A journal's directory elsewhere is removed when empty.
Status TakeUpEarlierRecord(const char* installPath);

// Names the directories of the install path that do not exist yet, which
// the run is about to create, in the journal in the temporary directory.
Status WriteDirectoryJournal(const char* installPath);
void RemoveDirectoryJournal();

// Replaces install.log with the install record, newest line first: written
// to a temporary file beside it, flushed to the disk and moved over it, so
// that install.log is always one whole record, the earlier or the new.
Status CommitInstallLog(const char* installPath);

#endif
