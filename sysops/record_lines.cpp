// record_lines.cpp -- reading install.log and the journal of a run line by line
#include "sysops/record_lines.h"

#include "sysops/format.h"

/* The installer writes lines of text, each ended by CR LF, at most
   INSTALL_RECORD_LINE_MAX bytes before it and none holding a control
   character. Here a line ends at LF, a CR right before it (or at the end of
   the data) is dropped, and empty lines are passed over. A line that is too
   long or holds a control character (a NUL included) is invalid: no reader
   acts on it, and its text is kept for a message, cut with "..." when too
   long and with '?' for each control character. */
int NextRecordLine(const char* data, uint32_t size, uint32_t* offset, char* text, int* valid) {
    uint32_t start = *offset;
    while (start < size && (data[start] == '\r' || data[start] == '\n')) start++;
    if (start >= size) {
        *offset = size;
        return 0;
    }
    uint32_t end = start;
    while (end < size && data[end] != '\n') end++;
    *offset = end < size ? end + 1 : size;
    uint32_t length = end - start;
    if (data[start + length - 1] == '\r') length--;

    *valid = length <= (uint32_t)INSTALL_RECORD_LINE_MAX;
    uint32_t kept = *valid ? length : (uint32_t)INSTALL_RECORD_LINE_MAX - 3;
    while (kept < length && kept > 0 && ((unsigned char)data[start + kept] & 0xC0) == 0x80) kept--;  // whole characters
    for (uint32_t i = 0; i < kept; i++) {
        char c = data[start + i];
        if ((unsigned char)c < 0x20) {
            *valid = 0;
            c = '?';
        }
        text[i] = c;
    }
    text[kept] = '\0';
    if (kept < length) CopyText(text + kept, RECORD_LINE_SIZE - kept, "...");
    return 1;
}
