// product.h -- what setup.exe and Uninstall.exe agree on: the registry keys,
// the installed file names, the kinds of install.log lines and the values of
// the uninstall entry. The tests and the benchmark driver take them from
// here too; shell scripts that need one keep a copy and name this header.
#ifndef PRODUCT_PRODUCT_H
#define PRODUCT_PRODUCT_H

#include <stdint.h>

// Texts are string literals, so that paths and formats are joined at
// compile time ("key:" UNINSTALL_KEY "\\DisplayName").

//--- registry keys, below HKEY_LOCAL_MACHINE and as registry paths. The
//    maker's key holds the install location's key; it is the one key that a
//    "newkey:" line may name.
#define MAKER_SUBKEY "Software\\Tamberlyn"
#define LOCATION_SUBKEY MAKER_SUBKEY "\\Dizedudeviro"
#define UNINSTALL_SUBKEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TamberlynDictionaries"
#define MAKER_KEY "HKLM\\" MAKER_SUBKEY
#define LOCATION_KEY "HKLM\\" LOCATION_SUBKEY
#define UNINSTALL_KEY "HKLM\\" UNINSTALL_SUBKEY
// The install location is the unnamed value of its key.
#define INSTALL_LOCATION LOCATION_KEY "\\"
// While a run of setup is in progress, its journal: the install directory
// and the directories the run is about to create, which install.log cannot
// name before its directory exists. A value of the uninstall entry's key,
// which only administrators can write and whose making makes no key that
// the installation shares; the run removes it once complete, and the next
// run takes up what one that did not complete left in it.
#define SETUP_JOURNAL_VALUE "SetupJournal"

//--- the lock that lets one setup or uninstall run at a time, on the whole
//    machine (all sessions): a mutex in a private namespace whose boundary
//    is the Administrators group, or, where the system has no private
//    namespaces, a mutex of a global name
#define RUN_LOCK_NAMESPACE "TamberlynDizedudeviro"
#define RUN_LOCK_PRIVATE_NAME RUN_LOCK_NAMESPACE "\\SetupLock"
#define RUN_LOCK_NAME "Global\\TamberlynDizedudeviroSetup"

//--- files
// The default install directory is this below the Program Files folder,
// inside the maker's folder.
#define MAKER_FOLDER_SUFFIX "\\Tamberlyn"
#define DEFAULT_DIR_SUFFIX MAKER_FOLDER_SUFFIX "\\Dizedudeviro"
#define DICTIONARY_NAME "French.dic"
#define UNINSTALLER_NAME "Uninstall.exe"
#define INSTALL_LOG_NAME "install.log"
// Each file is written under a temporary name in the install directory and
// moved over its target when whole and on disk. The names are fixed, so that
// install.log can name them before they exist, and a run that is killed
// leaves none that the next run does not overwrite or the uninstaller does
// not remove.
#define DICTIONARY_TEMP_NAME "Set0001.tmp"
#define UNINSTALLER_TEMP_NAME "Set0002.tmp"
#define INSTALL_LOG_TEMP_NAME "Set0003.tmp"
// The files that install.log names in the install directory, in its order:
// the two the installation extracts, and the temporary files through which
// it writes them and install.log. The uninstaller removes no other file that
// a "file:" line names.
inline constexpr const char* INSTALLED_FILE_NAMES[] = {DICTIONARY_NAME, UNINSTALLER_NAME, DICTIONARY_TEMP_NAME,
                                                       UNINSTALLER_TEMP_NAME, INSTALL_LOG_TEMP_NAME};
// The temporary files are the names from this one to the end.
constexpr int INSTALLED_TEMP_FIRST = 2;
static_assert(sizeof INSTALLED_FILE_NAMES / sizeof INSTALLED_FILE_NAMES[0] == INSTALLED_TEMP_FIRST + 3);

//--- the kinds of install.log lines, each followed by its path
#define LOG_DIR "dir:"          // the install directory
#define LOG_FILE "file:"        // a file written into it
#define LOG_KEY "key:"          // a registry value written
#define LOG_NEW_DIR "newdir:"   // a directory the installation created
#define LOG_NEW_KEY "newkey:"   // a registry key the installation created

//--- the uninstall entry, value by value in the order the install writes them
enum EntryValueKind : int32_t {
    ENTRY_KEY,               // the key itself; no value is set
    ENTRY_TEXT,              // REG_SZ, the row's text
    ENTRY_UNINSTALL_STRING,  // REG_SZ, the uninstaller's command line
    ENTRY_HELP_LINK,         // REG_SZ, build settings
    ENTRY_URL_INFO_ABOUT,
    ENTRY_VERSION,
    ENTRY_ICON,              // REG_SZ, the uninstaller's first icon
    ENTRY_INSTALL_DIR,       // REG_SZ, the install directory
    ENTRY_SIZE,              // REG_DWORD, KiB of the installed files
    ENTRY_ONE,               // REG_DWORD 1
};

// Each row names its value below the key, so that the key's path is written
// out once in each executable: the value's registry path is
// UNINSTALL_VALUE_PREFIX followed by the name ("" names the key itself), at
// most ENTRY_VALUE_NAME_MAX characters.
#define UNINSTALL_VALUE_PREFIX UNINSTALL_KEY "\\"
constexpr uint32_t ENTRY_VALUE_NAME_MAX = 15;  // "UninstallString", "InstallLocation"

struct EntryValue {
    const char* name;  // value name below UNINSTALL_KEY; "" for the key itself
    int32_t kind;
    const char* text;  // for ENTRY_TEXT
};

inline constexpr EntryValue UNINSTALL_ENTRY[] = {
    {"", ENTRY_KEY, nullptr},
    {"UninstallString", ENTRY_UNINSTALL_STRING, nullptr},
    {"Contact", ENTRY_TEXT, "Tamberlyn"},
    {"Publisher", ENTRY_TEXT, "Tamberlyn"},
    {"HelpLink", ENTRY_HELP_LINK, nullptr},
    {"URLInfoAbout", ENTRY_URL_INFO_ABOUT, nullptr},
    // What the system's list of programs shows beside the name: the icon,
    // version, place and size, and no Modify or Repair, which this
    // installer cannot do.
    {"DisplayIcon", ENTRY_ICON, nullptr},
    {"DisplayVersion", ENTRY_VERSION, nullptr},
    {"InstallLocation", ENTRY_INSTALL_DIR, nullptr},
    {"EstimatedSize", ENTRY_SIZE, nullptr},
    {"NoModify", ENTRY_ONE, nullptr},
    {"NoRepair", ENTRY_ONE, nullptr},
    // Last: the list of programs shows an entry once it has a name, and by
    // then every other value, the UninstallString among them, is there.
    {"DisplayName", ENTRY_TEXT, "Tamberlyn's Dizedudeviro"},
};

constexpr bool EntryValueNamesFit() {
    for (const EntryValue& value : UNINSTALL_ENTRY) {
        uint32_t length = 0;
        while (value.name[length] != '\0') length++;
        if (length > ENTRY_VALUE_NAME_MAX) return false;
    }
    return true;
}
static_assert(EntryValueNamesFit(), "a value name of the uninstall entry is longer than ENTRY_VALUE_NAME_MAX");

#endif
