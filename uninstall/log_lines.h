// log_lines.h -- the lines of install.log, the uninstaller's command line, and
// the registry values and file names that the installation writes
#ifndef UNINSTALL_LOG_LINES_H
#define UNINSTALL_LOG_LINES_H

#include <stddef.h>
#include <stdint.h>

#include "sysops/record_lines.h"

enum LogLineKind : int32_t {
    LOG_LINE_OTHER = 0,
    LOG_LINE_DIR = 1,
    LOG_LINE_FILE = 2,
    LOG_LINE_KEY = 3,
    LOG_LINE_NEW_DIR = 4,
    LOG_LINE_NEW_KEY = 5,
};

constexpr int LOG_LINE_SIZE = RECORD_LINE_SIZE;

struct LogLine {
    int32_t kind;
    int32_t argument;          // offset in text of what follows the prefix ("dir:" ...)
    char text[LOG_LINE_SIZE];  // the line without its line break, for messages
};

int NextLogLine(const char* data, uint32_t size, uint32_t* offset, LogLine* line);
const char* NextArgument(const char* commandLine, char* argument, size_t capacity, int* found);

const char* InstalledRegistryPath(const char* path);
int IsInstalledFileName(const char* name);

#endif
