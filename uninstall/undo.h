// undo.h -- undoing the lines of install.log
#ifndef UNINSTALL_UNDO_H
#define UNINSTALL_UNDO_H

#include <stdint.h>

#include "sysops/checked_files.h"
#include "sysops/files.h"
#include "sysops/status.h"
#include "uninstall/log_lines.h"

// What one run of the uninstaller knows about itself and has learnt from the
// log; the paths are canonical.
struct UninstallState {
    char directory[PATH_SIZE];  // the directory of this program, with a trailing backslash
    char program[PATH_SIZE];    // this program
    int32_t removeProgram;      // the log names this program: a copy removes it after the end
    int32_t removeDirectory;    // the log names the directory: removed after the end when empty
    uint32_t keysNamed;         // the installed keys that lines named, one bit each
    uint32_t foldersAbove;      // folders above the directory that the log says were created: bit i, i + 1 up
    int32_t removeMakerKey;     // the log says the maker's key was created: removed at the end when empty
    int32_t stopped;            // the user stopped the run at a file in use, or a link was met: nothing more is removed
    CheckedDirectory held;      // the directory, held for the whole run: files go only through it
};

// The log is worked through in passes, so that the uninstall entry goes
// only after the files it describes: first what the lines say about the
// directory and the folders and key made (and which lines are not the
// installation's), then the files, then the entry's DisplayName (without
// it the list of programs no longer shows the entry, whose other values go
// next), then the other registry values.
enum UndoPass : int32_t { UNDO_SCAN = 0, UNDO_FILES = 1, UNDO_ENTRY_NAME = 2, UNDO_KEYS = 3 };

// Folders further above the directory than this are never removed.
constexpr int FOLDER_LEVELS_MAX = 32;

Status LocateOwnProgram(UninstallState* state);
void UndoLogLine(const LogLine* line, UninstallState* state, int32_t pass);
void RemoveInstalledFile(const char* path, UninstallState* state);
int AskRetryInUse(const char* path);
void ReportKeysLeft(const UninstallState* state);
void RemoveMakerKeyIfEmpty(const UninstallState* state);
int CountFoldersToRemove(const UninstallState* state);
int CountOtherEntries(const UninstallState* state, char* firstName);
int IsDeletedWhileHeld(const char* folder, const char* name);

#endif
