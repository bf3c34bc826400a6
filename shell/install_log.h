// install_log.h -- the install record on disk: install.log in the install
// directory, and the journal of a run in progress that comes before it
#ifndef SHELL_INSTALL_LOG_H
#define SHELL_INSTALL_LOG_H

#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

//--- the record's lines and the journal, for the rollback
// The journal's text, without its terminator, in a buffer of this module
// that the next read replaces; none reads as empty.
Status ReadSetupJournal(const char** text, uint32_t* size);

// Takes up what earlier runs recorded as the installation's own: the
// "newdir:" and "newkey:" lines of an install.log already in the install
// directory, and the "newdir:" lines of the journal that a run which did
// not complete left. A folder is taken up only when it is one of the
// install path's own folders below its root, known by what it is (its
// volume and file index through a handle that follows no link), never by
// how a line spells it; and the maker's key only from install.log. Nothing
// is removed.
Status TakeUpEarlierRecord(const char* installPath);

// Writes the journal of this run, flushed: its install directory and, with
// `creating`, the directories of the install path that do not exist yet,
// which the run is about to create; then those that this process made
// before (a Retry after a failure). Called again without `creating` after
// a failure to create them, so that it never names a directory that
// another program made in between.
Status WriteSetupJournal(const char* installPath, int creating);
void RemoveSetupJournal();

// Replaces install.log with the install record, newest line first: written
// to a temporary file beside it, flushed to the disk and moved over it, so
// that install.log is always one whole record, the earlier or the new.
Status CommitInstallLog(const char* installPath);

#endif
