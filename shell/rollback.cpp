// rollback.cpp -- undoing a run of setup that did not complete: what it
// wrote goes, what was there before it began stays
#include "shell/rollback.h"

#include <windows.h>
#include <string.h>

#include "product/product.h"
#include "shell/install_log.h"
#include "shell/install_path.h"
#include "sysops/ascii_case.h"
#include "sysops/checked_files.h"
#include "sysops/error_class.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/install_record.h"
#include "sysops/os.h"
#include "sysops/path_roots.h"
#include "sysops/record_lines.h"
#include "sysops/registry.h"
#include "sysops/registry_removal.h"

// The journal's lines of what was not there when the run began, beside its
// "dir:" and "newdir:" lines; install.log never holds them.
#define JOURNAL_NEW_FILE "newfile:"
#define JOURNAL_NEW_VALUE "newvalue:"

/* What a run may write and only the rollback may remove again: its files,
   the maker's key, the install location and each value of the uninstall
   entry (after ITEM_ENTRY, in the product table's order). Bit i of a set of
   items stands for item i. */
enum RunItem : int {
    ITEM_DICTIONARY,
    ITEM_UNINSTALLER,
    ITEM_LOG,
    ITEM_MAKER_KEY,
    ITEM_LOCATION,
    ITEM_ENTRY,
    ITEM_COUNT = ITEM_ENTRY + (int)(sizeof UNINSTALL_ENTRY / sizeof UNINSTALL_ENTRY[0]),
};
static_assert(ITEM_COUNT <= 32, "a set of run items is one 32-bit word");

static const char* const ITEM_FILE_NAMES[] = {DICTIONARY_NAME, UNINSTALLER_NAME, INSTALL_LOG_NAME};

// What this run found missing when it began, or an unfinished earlier run
// into the same directory had found missing: those items are the run's own.
static uint32_t runItems;

// The registry path of a value item (the key itself, the entry's first row,
// is none); nullptr for the other items.
static const char* ItemValuePath(int item, char* path, size_t capacity) {
    if (item == ITEM_LOCATION) return INSTALL_LOCATION;
    if (item < ITEM_ENTRY || UNINSTALL_ENTRY[item - ITEM_ENTRY].kind == ENTRY_KEY) return nullptr;
    FormatText(path, capacity, UNINSTALL_VALUE_PREFIX "%s", UNINSTALL_ENTRY[item - ITEM_ENTRY].name);
    return path;
}

// The journal line that names the item as the run's own; false for none.
static bool ItemLine(int item, const char* directory, char* line, size_t capacity) {
    char path[REGISTRY_VALUE_SIZE];
    if (item <= ITEM_LOG) {
        FormatText(line, capacity, JOURNAL_NEW_FILE "%s\\%s", directory, ITEM_FILE_NAMES[item]);
    } else if (item == ITEM_MAKER_KEY) {
        CopyText(line, capacity, LOG_NEW_KEY MAKER_KEY);
    } else if (const char* value = ItemValuePath(item, path, sizeof path)) {
        FormatText(line, capacity, JOURNAL_NEW_VALUE "%s", value);
    } else {
        return false;
    }
    return true;
}

static bool ValueExists(const char* path) {
    char keyPath[REGISTRY_VALUE_SIZE];
    CopyText(keyPath, sizeof keyPath, path);
    char* last = strrchr(keyPath, '\\');
    *last = '\0';
    HKEY key = nullptr;
    if (OpenKeyByPath(keyPath, &key) != STATUS_SUCCESS || !key) return false;
    Status s = OsRegQueryValueEx(key, last + 1, nullptr, nullptr, nullptr, nullptr);
    CloseKeyKeepingStatus(&key, STATUS_SUCCESS);
    return s == STATUS_SUCCESS;
}

static bool ItemExists(int item, const char* directory) {
    char path[REGISTRY_VALUE_SIZE];
    if (item <= ITEM_LOG) {
        int32_t kind = PATH_NONE;
        if (JoinInDirectory(directory, ITEM_FILE_NAMES[item], path) != STATUS_SUCCESS) return true;
        ProbePath(path, &kind);
        return kind != PATH_NONE;
    }
    if (item == ITEM_MAKER_KEY) return KeyExists(MAKER_KEY) != 0;
    const char* value = ItemValuePath(item, path, sizeof path);
    return !value || ValueExists(value);
}

//--- the journal's lines

struct JournalRun {
    const char* text;
    uint32_t size;
    char directory[PATH_SIZE];  // its "dir:" line; "" when it has none
    uint32_t items;             // the items it names as the run's own
};

static bool HasLine(const JournalRun& run, const char* wanted, bool ignoringCase) {
    static char line[RECORD_LINE_SIZE];
    uint32_t offset = 0;
    int valid = 0;
    while (NextRecordLine(run.text, run.size, &offset, line, &valid))
        if (valid && (ignoringCase ? SameTextIgnoringAsciiCase(line, wanted) : strcmp(line, wanted) == 0)) return true;
    return false;
}

static Status ReadJournalRun(JournalRun* run) {
    run->directory[0] = '\0';
    run->items = 0;
    Status s = ReadSetupJournal(&run->text, &run->size);
    if (s != STATUS_SUCCESS) return s;
    static char line[RECORD_LINE_SIZE];
    uint32_t offset = 0;
    int valid = 0;
    while (run->directory[0] == '\0' && NextRecordLine(run->text, run->size, &offset, line, &valid))
        if (valid && strncmp(line, LOG_DIR, strlen(LOG_DIR)) == 0 && strlen(line) - strlen(LOG_DIR) < PATH_SIZE)
            CopyText(run->directory, sizeof run->directory, line + strlen(LOG_DIR));
    if (run->directory[0] == '\0') return STATUS_SUCCESS;
    for (int item = 0; item < ITEM_COUNT; item++) {
        char wanted[INSTALL_RECORD_LINE_MAX + 1];
        if (ItemLine(item, run->directory, wanted, sizeof wanted) && HasLine(*run, wanted, false))
            run->items |= 1u << item;
    }
    return STATUS_SUCCESS;
}

/* A run whose journal stayed although it completed (its removal failed, or
   was lost with the power): its uninstall entry has a name and its install
   location names its directory, and both are written last. Its journal
   names only what install.log names too, and nothing of it is undone. */
static bool RunCompleted(const JournalRun& run) {
    char location[REGISTRY_VALUE_SIZE];
    uint32_t size = sizeof location;
    if (ReadRegistryString(INSTALL_LOCATION, location, &size) != STATUS_SUCCESS || size == 0) return false;
    // An earlier version may have recorded it in another form.
    if (NormaliseInstallPath(location, location, sizeof location) != STATUS_SUCCESS) return false;
    return SameTextIgnoringAsciiCase(location, run.directory) && ValueExists(UNINSTALL_VALUE_PREFIX "DisplayName");
}

//--- undoing a run

static void KeepFirst(Status* first, Status s) {
    if (*first == STATUS_SUCCESS && s != STATUS_SUCCESS) *first = s;
}

static void RemoveFile(Status* first, const char* directory, const char* name) {
    char path[PATH_SIZE];
    Status s = JoinInDirectory(directory, name, path);
    if (s == STATUS_SUCCESS) s = DeleteCheckedFile(path);
    if (s != STATUS_SUCCESS && ClassOfError(errorRecord.code) == CODE_GONE) s = STATUS_SUCCESS;
    KeepFirst(first, s);
}

static void RemoveValue(Status* first, const JournalRun& run, int item) {
    char path[REGISTRY_VALUE_SIZE];
    const char* value = ItemValuePath(item, path, sizeof path);
    int removed = 0;
    if (value && (run.items & (1u << item))) KeepFirst(first, DeleteValueByPath(value, &removed));
}

static void RemoveKey(Status* first, const char* keyPath) {
    int removed = 0;
    KeepFirst(first, DeleteKeyIfEmpty(keyPath, &removed));
}

/* The run's own folders, innermost first: the install directory and each
   folder above it that the journal names as made by the run ("newdir:"), as
   long as it is empty. One that is not there yet (the run was ended before
   it made it) is passed over; one that holds anything else, or is a link,
   stays, and so does every folder around it. */
static void RemoveFolders(Status* first, const JournalRun& run) {
    char folder[PATH_SIZE];
    CopyText(folder, sizeof folder, run.directory);
    size_t root = FullRootLength(run.directory);
    for (size_t n = InnermostFolder(run.directory, root); n != 0; n = NextFolderOutward(run.directory, n, root)) {
        folder[n] = '\0';
        char wanted[INSTALL_RECORD_LINE_MAX + 1];
        FormatText(wanted, sizeof wanted, LOG_NEW_DIR "%s", folder);
        if (!HasLine(run, wanted, true)) break;
        CheckedDirectory held;
        if (HoldDirectory(folder, &held) != STATUS_SUCCESS) {
            // One that the run did not get to make yet is passed over.
            if (ClassOfError(errorRecord.code) == CODE_GONE) continue;
            break;
        }
        Status s = RemoveHeldDirectory(&held, folder);
        ReleaseDirectory(&held);
        if (s != STATUS_SUCCESS) {
            if (errorRecord.code != ERROR_DIR_NOT_EMPTY) KeepFirst(first, s);
            break;
        }
    }
}

/* Undoes the run that the journal names, in the uninstaller's order: the
   files (the temporary ones always, the others only when the run found them
   missing), the entry's values with DisplayName first, the install
   location, the keys that are left empty (the maker's only when the run
   made it), the folders innermost first; then the journal, and the entry's
   key when nothing else is in it. A run that reached its end (RunCompleted)
   left an installation, which keeps everything but the temporary files.
   After any failure the journal stays, still naming the run, so that the
   next run finishes the rollback. */
static Status RollBackRun(const JournalRun& named) {
    Status first = STATUS_SUCCESS;
    JournalRun run = named;
    if (run.directory[0] != '\0') {
        if (RunCompleted(run)) run.items = 0;
        int32_t kind = PATH_NONE;
        ProbePath(run.directory, &kind);
        if (kind == PATH_DIRECTORY) {
            for (int item = ITEM_DICTIONARY; item <= ITEM_UNINSTALLER; item++)
                if (run.items & (1u << item)) RemoveFile(&first, run.directory, ITEM_FILE_NAMES[item]);
            for (size_t i = INSTALLED_TEMP_FIRST; i < sizeof INSTALLED_FILE_NAMES / sizeof INSTALLED_FILE_NAMES[0]; i++)
                RemoveFile(&first, run.directory, INSTALLED_FILE_NAMES[i]);
            if (run.items & (1u << ITEM_LOG)) RemoveFile(&first, run.directory, INSTALL_LOG_NAME);
        }
        constexpr int entryRows = (int)(sizeof UNINSTALL_ENTRY / sizeof UNINSTALL_ENTRY[0]);
        static_assert(UNINSTALL_ENTRY[entryRows - 1].name[0] == 'D', "DisplayName is the entry's last row");
        RemoveValue(&first, run, ITEM_ENTRY + entryRows - 1);
        for (int item = ITEM_ENTRY; item < ITEM_ENTRY + entryRows - 1; item++) RemoveValue(&first, run, item);
        RemoveValue(&first, run, ITEM_LOCATION);
        RemoveKey(&first, LOCATION_KEY);
        if (run.items & (1u << ITEM_MAKER_KEY)) RemoveKey(&first, MAKER_KEY);
        RemoveFolders(&first, run);
    }
    if (first != STATUS_SUCCESS) return first;
    RemoveSetupJournal();
    RemoveKey(&first, UNINSTALL_KEY);
    return first;
}

/* Before a run writes anything: a journal that an unfinished run left for
   another directory is rolled back first, and a failure to do so is this
   run's failure, so that nothing of it is stranded. One left for this very
   directory is finished by this run, which takes over the items that run
   found missing. Then every item missing now is this run's own. */
Status FinishEarlierRun(const char* installPath) {
    runItems = 0;
    JournalRun run;
    Status s = ReadJournalRun(&run);
    if (s != STATUS_SUCCESS) return s;
    if (run.size != 0 && run.directory[0] != '\0' && SameTextIgnoringAsciiCase(run.directory, installPath)) {
        if (!RunCompleted(run)) runItems = run.items;
    } else if (run.size != 0) {
        s = RollBackRun(run);
        if (s != STATUS_SUCCESS) return s;
    }
    for (int item = 0; item < ITEM_COUNT; item++)
        if (!ItemExists(item, installPath)) runItems |= 1u << item;
    return STATUS_SUCCESS;
}

// The journal's lines of this run's own items, at most capacity - 1
// characters; returns how many were written.
size_t FormatRunItems(char* text, size_t capacity, const char* installPath) {
    size_t used = 0;
    for (int item = 0; item < ITEM_COUNT && used < capacity; item++) {
        char line[INSTALL_RECORD_LINE_MAX + 1];
        if ((runItems & (1u << item)) && ItemLine(item, installPath, line, sizeof line))
            used += FormatText(text + used, capacity - used, "%s\r\n", line);
    }
    return used;
}

// The run the journal names, abandoned: everything it wrote goes.
Status RollBackUnfinishedRun() {
    JournalRun run;
    Status s = ReadJournalRun(&run);
    if (s == STATUS_SUCCESS && run.size != 0) s = RollBackRun(run);
    return s;
}

// Once a run is complete nothing is its own any more: what it wrote is the
// installation's.
void ForgetRunItems() {
    runItems = 0;
}
