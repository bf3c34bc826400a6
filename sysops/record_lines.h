// record_lines.h -- reading install.log and the journal of a run line by
// line, the one reader that setup and the uninstaller share
#ifndef SYSOPS_RECORD_LINES_H
#define SYSOPS_RECORD_LINES_H

#include <stdint.h>

#include "sysops/install_record.h"

// No installation writes more than a few kilobytes; a larger log or journal
// is none that it wrote and none of its lines is read.
constexpr uint32_t INSTALL_LOG_LIMIT = 64 * 1024;

constexpr int RECORD_LINE_SIZE = INSTALL_RECORD_LINE_MAX + 1;

// The next line into text (RECORD_LINE_SIZE), with *valid 0 for a line that
// no installation writes; returns 0 when no line is left.
int NextRecordLine(const char* data, uint32_t size, uint32_t* offset, char* text, int* valid);

#endif
