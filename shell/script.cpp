// script.cpp -- the install script: the pages of the wizard, the install
// steps and the uninstall entry of the French dictionary
#include "shell/script.h"

#include <windows.h>

#include <initializer_list>
#include <stdlib.h>

#include "package/check.h"
#include "package/extract.h"
#include "package/package.h"
#include "product/product.h"
#include "shell/error_page.h"
#include "shell/host.h"
#include "shell/install_log.h"
#include "shell/install_path.h"
#include "shell/pages.h"
#include "shell/rollback.h"
#include "sysops/checked_files.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/install_record.h"
#include "sysops/registry.h"
#include "sysops/shell_folder.h"
#include "sysops/shown_text.h"

// The two web values of the uninstall entry are settings of the build.
#ifndef HELP_LINK
#error "HELP_LINK (contact e-mail address) must be defined by the build"
#endif
#ifndef URL_INFO_ABOUT
#error "URL_INFO_ABOUT (web page about the dictionary) must be defined by the build"
#endif
// So is the product version, shown by the uninstall entry.
#ifndef PRODUCT_VERSION
#error "PRODUCT_VERSION (the product's version, as in the version resource) must be defined by the build"
#endif

// The package's entries; the two that are extracted keep their names.
static const char DICTIONARY_ENTRY[] = DICTIONARY_NAME;
static const char UNINSTALLER_ENTRY[] = UNINSTALLER_NAME;
static const char LICENCE_ENTRY[] = "licence.txt";

// The entries that the script shows and writes, checked once before the
// first page, so that a damaged package stops the program before it writes
// anything rather than in the middle of the install group.
Status CheckInstallPackage() {
    Status status = CheckPackageView();
    if (status == STATUS_SUCCESS) status = CheckPackageEntry(LICENCE_ENTRY, ENTRY_SHOWN);
    if (status == STATUS_SUCCESS) status = CheckPackageEntry(DICTIONARY_ENTRY, ENTRY_WRITTEN);
    if (status == STATUS_SUCCESS) status = CheckPackageEntry(UNINSTALLER_ENTRY, ENTRY_WRITTEN);
    return status;
}

enum ScriptState {
    STATE_START,
    STATE_WELCOME,
    STATE_LICENCE,
    STATE_DEFAULT_DIRECTORY,
    STATE_DIRECTORY,
    STATE_READY,
    STATE_INSTALL,
    STATE_FINISH,
    STATE_END,
};

// One text value: written only while the steps before it succeeded (install.log
// named it before the first value, in RecordInstallRun). The text is always an
// argument, never the format, so that a "%" in a path stays as it is.
static Status WriteEntryValue(Status status, const char* path, const char* text) {
    if (status != STATUS_SUCCESS) return status;
    if (!text) return WriteRegistryValue(path, nullptr);
    return WriteRegistryValue(path, "%s", text);
}

// The size that the uninstall entry gives for the installation: the files
// extracted from the package, in KiB rounded up (install.log is left out:
// its size is known only after the entry is written).
static uint32_t InstalledSizeKib() {
    uint64_t bytes = (uint64_t)ExtractedEntrySize(DICTIONARY_ENTRY) + ExtractedEntrySize(UNINSTALLER_ENTRY);
    return (uint32_t)((bytes + 1023) / 1024);
}

static Status WriteEntryNumber(Status status, const char* path, uint32_t value) {
    if (status != STATUS_SUCCESS) return status;
    return WriteRegistryDword(path, value);
}

// The uninstall entry, value by value as the product's table lists them (the
// uninstaller accepts exactly these paths), each only while the ones before
// it succeeded.
static Status WriteUninstallEntry(Status status, const char* installPath, const char* uninstallString) {
    for (const EntryValue& value : UNINSTALL_ENTRY) {
        char path[sizeof UNINSTALL_VALUE_PREFIX + ENTRY_VALUE_NAME_MAX];
        FormatText(path, sizeof path, UNINSTALL_VALUE_PREFIX "%s", value.name);
        switch (value.kind) {
        case ENTRY_KEY:
            status = WriteEntryValue(status, path, nullptr);
            break;
        case ENTRY_TEXT:
            status = WriteEntryValue(status, path, value.text);
            break;
        case ENTRY_UNINSTALL_STRING:
            status = WriteEntryValue(status, path, uninstallString);
            break;
        case ENTRY_HELP_LINK:
            status = WriteEntryValue(status, path, HELP_LINK);
            break;
        case ENTRY_URL_INFO_ABOUT:
            status = WriteEntryValue(status, path, URL_INFO_ABOUT);
            break;
        case ENTRY_VERSION:
            status = WriteEntryValue(status, path, PRODUCT_VERSION);
            break;
        case ENTRY_ICON:
            if (status == STATUS_SUCCESS)
                status = WriteRegistryValue(path, "%s\\%s,0", installPath, UNINSTALLER_ENTRY);
            break;
        case ENTRY_INSTALL_DIR:
            status = WriteEntryValue(status, path, installPath);
            break;
        case ENTRY_SIZE:
            status = WriteEntryNumber(status, path, InstalledSizeKib());
            break;
        case ENTRY_ONE:
            status = WriteEntryNumber(status, path, 1);
            break;
        }
    }
    return status;
}

// Writes the entry through its temporary file of the fixed name, which the
// log named before.
static Status ExtractInstalled(Status status, const char* entryName, const char* temporaryName,
                               const char* installPath) {
    if (status != STATUS_SUCCESS) return status;
    return ExtractEntryThrough(entryName, installPath, temporaryName);
}

// The maker's key, which holds the install location, is made on its own, so
// that the system says whether it was new: only a key that this process
// made is the installation's to remove. The log names it before it is made,
// whenever it is not there yet; a key that appeared in between is still
// removed only when nothing is left in it.
static Status CreateMakerKey(Status status) {
    if (status != STATUS_SUCCESS) return status;
    int created = 0;
    status = CreateRegistryKey(MAKER_KEY "\\", &created);
    if (status == STATUS_SUCCESS && created) status = NoteCreated(LOG_NEW_KEY "%s", MAKER_KEY);
    return status;
}

static Status AppendIfOk(Status status, const char* format, const char* a, const char* b) {
    if (status != STATUS_SUCCESS) return status;
    return AppendInstallRecord(format, a, b);
}

// Each directory that the install path's chain makes is noted as this
// process's own, so that the record can tell it from one that was there
// before.
static Status NoteCreatedDirectory(const char* directory) {
    return NoteCreated(LOG_NEW_DIR "%s", directory);
}

// "newdir:" for a directory of the install path that this process created,
// outermost first, so that install.log lists them innermost first. One made
// by an earlier run that failed counts: it is still the installation's own.
// One that was there before this process is not named.
static Status RecordIfCreated(const char* directory) {
    return AppendIfCreated(LOG_NEW_DIR "%s", directory);
}

/* The record of everything this run has written or may write, put on disk
   before the first file or registry value: the folders it created (or an
   earlier run of the installation did), the install directory, both files
   and their temporary files, install.log's own temporary file, the maker's
   key when it is not there yet, every value of the uninstall entry and the
   install location. The uninstaller takes an item that is not there as
   removed, so naming one that the run never reached costs nothing, while an
   item written and not named would stay behind for good. */
static Status RecordInstallRun(const char* installPath) {
    if (!KeyExists(MAKER_KEY)) {
        Status s = NoteCreated(LOG_NEW_KEY "%s", MAKER_KEY);
        if (s != STATUS_SUCCESS) return s;
    }
    Status status = ForEachDirectoryOf(installPath, RecordIfCreated);
    status = AppendIfOk(status, LOG_DIR "%s%s", installPath, "");
    for (const char* name : INSTALLED_FILE_NAMES)
        status = AppendIfOk(status, LOG_FILE "%s\\%s", installPath, name);
    if (status == STATUS_SUCCESS) status = AppendIfCreated(LOG_NEW_KEY "%s", MAKER_KEY);
    for (const EntryValue& value : UNINSTALL_ENTRY)
        status = AppendIfOk(status, LOG_KEY "%s%s", UNINSTALL_VALUE_PREFIX, value.name);
    return AppendIfOk(status, LOG_KEY "%s%s", INSTALL_LOCATION, "");
}

static Status FlushKey(Status status, const char* keyPath) {
    if (status != STATUS_SUCCESS) return status;
    return FlushKeyByPath(keyPath);
}

/* The install group: every step runs only while the ones before it
   succeeded, and nothing done before a failure is undone here (the program
   rolls the run back only once the user gives it up). A Retry runs the
   whole group again, so each step must be harmless to repeat. The record
   starts empty on every run: install.log names what this run may do, at its
   path, once, and what earlier runs of the installation made there (the
   folders and the maker's key they created), not what an attempt elsewhere
   did.

   A journal that an unfinished run left for another directory is rolled
   back first (FinishEarlierRun); one left for this directory is finished
   by this run.

   The order keeps every moment of the run one that the next run or the
   uninstaller can finish or undo, whenever the process is killed or the
   power fails:
     1. the journal, in the registry where only administrators can write,
        names the install directory and the folders about to be created,
        which install.log cannot do before its directory exists;
     2. the folders are created (after a failure the journal names only
        those that this process made);
     3. install.log is replaced by the record of everything the run may
        write (RecordInstallRun), flushed;
     4. the files, each through its temporary file, made new and never
        through a link, flushed and moved over its target, while the
        install directory is held and checked to be no link;
     5. the maker's key, the uninstall entry and the install location, last,
        then flushed once (they lie in one hive, which a flush writes whole:
        a flush after each would write it twice for nothing, and a loss of
        power before the flush only takes the run back to before them,
        which the next run finishes): the entry appears only once its
        uninstaller and the log it reads are on disk;
     6. the journal goes: the run is complete. */
static Status RunInstallSteps(const char* installPath) {
    ClearInstallRecord();
    char uninstallString[REGISTRY_VALUE_SIZE];
    Status status = CheckInstallPath(installPath);
    if (status == STATUS_SUCCESS) status = ComposeUninstallString(installPath, uninstallString, sizeof uninstallString);
    if (status == STATUS_SUCCESS) status = FinishEarlierRun(installPath);
    if (status == STATUS_SUCCESS) status = TakeUpEarlierRecord(installPath);
    if (status == STATUS_SUCCESS) status = WriteSetupJournal(installPath, 1);
    if (status == STATUS_SUCCESS) {
        status = CreateDirectoryChain(installPath, 1, NoteCreatedDirectory);
        if (status != STATUS_SUCCESS) KeepingErrorRecord([&] { (void)WriteSetupJournal(installPath, 0); });
    }
    // From here the install directory is held, checked to be no link, so
    // that no link can take its place while the files are written.
    CheckedDirectory held;
    held.handle = nullptr;
    if (status == STATUS_SUCCESS) status = HoldDirectory(installPath, &held);
    if (status == STATUS_SUCCESS) status = RecordInstallRun(installPath);
    if (status == STATUS_SUCCESS) status = CommitInstallLog(installPath);
    status = ExtractInstalled(status, DICTIONARY_ENTRY, DICTIONARY_TEMP_NAME, installPath);
    status = ExtractInstalled(status, UNINSTALLER_ENTRY, UNINSTALLER_TEMP_NAME, installPath);
    ReleaseDirectory(&held);
    status = CreateMakerKey(status);
    status = WriteUninstallEntry(status, installPath, uninstallString);
    status = WriteEntryValue(status, INSTALL_LOCATION, installPath);
    status = FlushKey(status, LOCATION_KEY);
    if (status == STATUS_SUCCESS) {
        RemoveSetupJournal();
        ForgetRunItems();
    }
    return status;
}

// Set while the last run of the install group failed, and cleared once one
// completes: a program that ends then (Cancel on the error page or on a
// page after Back, the error page closed, or a page that cannot be made)
// abandons the run, and the journal names what it wrote.
static bool runAbandoned;

// Every way out of the program ends in exit(), the page loops' included.
// The rollback is best effort: a failure leaves the journal, naming what is
// left, for the next run to finish.
static void RollBackAbandonedRun() {
    if (runAbandoned) (void)RollBackUnfinishedRun();
}

static Status RunInstallGroup(const char* installPath) {
    static bool rollBackAtExit;
    Status status = RunInstallSteps(installPath);
    runAbandoned = status != STATUS_SUCCESS;
    if (runAbandoned && !rollBackAtExit) rollBackAtExit = atexit(RollBackAbandonedRun) == 0;
    return status;
}

// A page or the error page that could not be made leaves the user nothing to
// answer, and going on would take a step the user never chose (a Licence
// page counted as agreed, an install failure as done). The program says why
// in a message box, which needs no template, and ends with exit code 2; a
// failed install group is rolled back, as after Cancel. Success, BACK and
// RETRY pass through. The error page puts the record back as it was when it
// cannot be made, so the box shows the failure the page was to show.
static Status StopUnlessShown(Status status) {
    if (status == STATUS_SUCCESS || status == STATUS_BACK || status == STATUS_RETRY) return status;
    ShowMessageBox(mainWindow, errorRecord.text, "Install", MB_OK | MB_ICONSTOP);
    QuitProgram(2);
}

/* InstallScript runs the wizard as a state machine: each pass of the loop
   shows one page or runs one group of steps, and picks the next state from
   the Status it got. BACK and RETRY come from the pages and the error page;
   success takes the forward arrow. A page or error page that could not be
   made ends the program (StopUnlessShown), except the Finish page: the
   installation is complete by then, and the program ends as after OK.

     START -> WELCOME -> LICENCE -> DEFAULT_DIRECTORY -> DIRECTORY -> READY -> INSTALL -> FINISH -> END
                                          |                            ^
                                          +----- installed before -----+

     LICENCE            --Back-->             WELCOME
     DEFAULT_DIRECTORY  --Back (error page)-> DEFAULT_DIRECTORY, computed again
     DIRECTORY          --Back-->             LICENCE
     READY              --Back-->             LICENCE if installed before, else DEFAULT_DIRECTORY
     INSTALL            --Back (error page)-> READY
     INSTALL            --Retry-->            INSTALL, the whole group again

   DEFAULT_DIRECTORY goes straight to READY when an earlier installation left
   its location in the registry: the Directory page is then never shown and
   the files go where they went before. Otherwise it replaces installPath by
   the default every time it is entered, so a path typed on the Directory
   page does not survive a way back through it. Cancel on any page but
   Finish, and on the error page, ends the process from inside the loop of
   the page; after a failed install group that rolls the group back. */
Status InstallScript(int argumentCount, char** arguments) {
    (void)argumentCount;  // the program takes no options
    (void)arguments;
    char installPath[PATH_SIZE];
    bool installedBefore = false;
    ScriptState state = STATE_START;
    while (state != STATE_END) {
        Status status;
        switch (state) {
        case STATE_START: {
            uint32_t size = sizeof installPath;
            status = ReadRegistryString(INSTALL_LOCATION, installPath, &size);
            // The recorded location is taken in the form the system gives it,
            // as a typed one is. A location this installer would refuse to
            // install into (typed elsewhere, or damaged) counts as none: the
            // Directory page then offers the default instead of leaving the
            // user with an error that no Back can mend.
            installedBefore = status == STATUS_SUCCESS && size != 0;
            if (installedBefore) status = NormaliseInstallPath(installPath, installPath, sizeof installPath);
            if (installedBefore && status == STATUS_SUCCESS) status = CheckInstallPath(installPath);
            if (status != STATUS_SUCCESS) installedBefore = false;
            if (!installedBefore) installPath[0] = '\0';
            state = STATE_WELCOME;
            break;
        }
        case STATE_WELCOME:
            StopUnlessShown(ShowPrompt1("This program will install Brannock's French dictionary on your computer",
                                        "It is a good idea to ensure that no other programs are running whilst "
                                        "installation is taking place",
                                        ""));
            state = STATE_LICENCE;
            break;
        case STATE_LICENCE:
            // The heading names the licence text; its access key moves the
            // focus there.
            status = ShowLicencePage("Please read the &licence agreement below. Scroll through all of it.",
                                     "If you have read the agreement and accept it, click on Agree to continue.",
                                     nullptr, LICENCE_ENTRY);
            status = StopUnlessShown(status);
            state = status == STATUS_BACK ? STATE_WELCOME : STATE_DEFAULT_DIRECTORY;
            break;
        case STATE_DEFAULT_DIRECTORY:
            if (installedBefore) {
                state = STATE_READY;
                break;
            }
            // No page is shown at this moment, so the shell gets no owner.
            status = GetDefaultInstallDir(nullptr, installPath, sizeof installPath, DEFAULT_DIR_SUFFIX);
            status = StopUnlessShown(ShowErrorPage(status));
            state = status == STATUS_BACK ? STATE_DEFAULT_DIRECTORY : STATE_DIRECTORY;
            break;
        case STATE_DIRECTORY:
            status = ShowDirectoryPage("Dizedudeviro will be installed in the directory below. You can click on the "
                                       "browse button to pick a different directory.",
                                       installPath, sizeof installPath);
            status = StopUnlessShown(status);
            state = status == STATUS_BACK ? STATE_LICENCE : STATE_READY;
            break;
        case STATE_READY:
            status = ShowPrompt2("You are now ready to install Dizedudeviro.",
                                 "Click on Continue to commence installation.", "");
            status = StopUnlessShown(status);
            if (status == STATUS_BACK) {
                state = installedBefore ? STATE_LICENCE : STATE_DEFAULT_DIRECTORY;
            } else {
                state = STATE_INSTALL;
            }
            break;
        case STATE_INSTALL:
            status = StopUnlessShown(ShowErrorPage(RunInstallGroup(installPath)));
            if (status == STATUS_BACK) {
                state = STATE_READY;
            } else if (status == STATUS_RETRY) {
                state = STATE_INSTALL;
            } else {
                state = STATE_FINISH;
            }
            break;
        case STATE_FINISH:
            // Complete either way: a Finish page that cannot be made ends
            // the program as OK does.
            ShowPrompt3("", "The installation of Dizedudeviro is now complete", "Click on OK to finish this program");
            state = STATE_END;
            break;
        case STATE_END:
            break;
        }
    }
    return STATUS_SUCCESS;
}
