// log_lines.cpp -- reading install.log line by line, the uninstaller's own
// command line, and what the installation writes
#include "uninstall/log_lines.h"

#include <string.h>

#include "product/product.h"

struct LinePrefix {
    const char* text;
    int32_t kind;
};

static const LinePrefix LINE_PREFIXES[] = {
    {LOG_DIR, LOG_LINE_DIR},
    {LOG_FILE, LOG_LINE_FILE},
    {LOG_KEY, LOG_LINE_KEY},
    {LOG_NEW_DIR, LOG_LINE_NEW_DIR},
    {LOG_NEW_KEY, LOG_LINE_NEW_KEY},
};

/* install.log, as the installer writes it: lines of text in the system code
   page, each ended by CR LF, newest first:
     dir:<install directory>
     file:<install directory>\<entry name>
     key:<registry path>
     newdir:<directory that the installation created>
     newkey:<registry key that the installation created>
   "dir:" always names the install directory, whether it was made or found;
   the "new" lines name only what was not there before, the install
   directory and the folders above it, and the maker's key (as a key path,
   without a value part); logs written before there were such lines have
   none, and their folders and key stay. The lines are split as
   NextRecordLine splits them. A line that is invalid there, has no known
   prefix or nothing after it is delivered as LOG_LINE_OTHER, with the text
   that NextRecordLine keeps, so that the message can name it. Returns 0
   when no line is left. */
int NextLogLine(const char* data, uint32_t size, uint32_t* offset, LogLine* line) {
    int valid = 0;
    if (!NextRecordLine(data, size, offset, line->text, &valid)) return 0;
    line->kind = LOG_LINE_OTHER;
    line->argument = 0;
    if (!valid) return 1;
    for (const LinePrefix& prefix : LINE_PREFIXES) {
        size_t n = strlen(prefix.text);
        if (strncmp(line->text, prefix.text, n) == 0 && line->text[n] != '\0') {
            line->kind = prefix.kind;
            line->argument = (int32_t)n;
            break;
        }
    }
    return 1;
}

/* Our programs' command lines: arguments separated by blanks; one in double
   quotes runs to the next double quote, any other to the next blank. There
   are no escapes: a path cannot hold a double quote. Returns the position
   after the argument, with *found 0 when none was left; an argument that does
   not fit the buffer is refused with nullptr rather than cut. */
const char* NextArgument(const char* commandLine, char* argument, size_t capacity, int* found) {
    *found = 0;
    if (capacity > 0) argument[0] = '\0';
    const char* p = commandLine;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') return p;
    const char* begin = p;
    const char* end;
    if (*p == '"') {
        begin = ++p;
        while (*p && *p != '"') p++;
        end = p;
        if (*p == '"') p++;
    } else {
        while (*p && *p != ' ' && *p != '\t') p++;
        end = p;
    }
    size_t n = (size_t)(end - begin);
    if (n + 1 > capacity) return nullptr;
    memcpy(argument, begin, n);
    argument[n] = '\0';
    *found = 1;
    return p;
}

// The path itself when the installation writes it, or nullptr: the install
// location and the values of the uninstall entry. The installer writes these
// paths from constants, so they are compared exactly.
const char* InstalledRegistryPath(const char* path) {
    if (strcmp(path, INSTALL_LOCATION) == 0) return path;
    constexpr size_t prefixLength = sizeof UNINSTALL_VALUE_PREFIX - 1;
    if (strncmp(path, UNINSTALL_VALUE_PREFIX, prefixLength) != 0) return nullptr;
    for (const EntryValue& value : UNINSTALL_ENTRY)
        if (strcmp(path + prefixLength, value.name) == 0) return path;
    return nullptr;
}

int IsInstalledFileName(const char* name) {
    for (const char* known : INSTALLED_FILE_NAMES)
        if (strcmp(name, known) == 0) return 1;
    return 0;
}
