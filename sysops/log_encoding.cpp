// log_encoding.cpp -- reading a log in UTF-8 whichever way it was written
#include "sysops/log_encoding.h"

#include <string.h>

#include "sysops/wide_text.h"

namespace {

constexpr uint32_t BYTE_ORDER_MARK_SIZE = 3;
static_assert(sizeof LOG_UTF8_MARK - 1 > BYTE_ORDER_MARK_SIZE);

// One character in the code page at data (`available` bytes left), as UTF-8
// into piece (4 bytes), *n the bytes written; returns the bytes it took.
// Every code page that Windows uses for its ANSI calls keeps ASCII as it is;
// the other bytes go through the system's table one character at a time,
// strictly, so that a byte sequence the code page does not define (a lead
// byte without its trail byte, at the end or before a line break) becomes
// one UNREADABLE_BYTE and the byte after it is read on its own again.
uint32_t AnsiCharacter(const char* data, uint32_t available, UINT codePage, char* piece, size_t* n) {
    unsigned char first = (unsigned char)data[0];
    if (first < 0x80) {
        piece[0] = (char)first;
        *n = 1;
        return 1;
    }
    uint32_t taken = IsDBCSLeadByteEx(codePage, first) ? 2 : 1;
    WCHAR unit[2];
    int units = 0;
    if (taken <= available) units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, (int)taken, unit, 2);
    if (units == 1 && (unit[0] < 0xD800 || unit[0] > 0xDFFF)) {
        *n = EncodeUtf8(unit[0], piece);
        return taken;
    }
    piece[0] = UNREADABLE_BYTE;
    *n = 1;
    return 1;
}

// One character of UTF-8 at data as it is, or one UNREADABLE_BYTE for a
// byte that is no part of a well-formed sequence.
uint32_t Utf8Character(const char* data, uint32_t available, char* piece, size_t* n) {
    uint32_t codePoint = 0;
    size_t length = DecodeUtf8(data, available, &codePoint);
    if (length == 0) {
        piece[0] = UNREADABLE_BYTE;
        *n = 1;
        return 1;
    }
    memcpy(piece, data, length);
    *n = length;
    return (uint32_t)length;
}

}  // namespace

// The byte-order mark is what says UTF-8: a log that a text editor saved
// again in UTF-8 keeps it, and may have lost the line after it.
uint32_t LogMarkLength(const char* data, uint32_t size) {
    if (size < BYTE_ORDER_MARK_SIZE || memcmp(data, LOG_UTF8_MARK, BYTE_ORDER_MARK_SIZE) != 0) return 0;
    const char* line = LOG_UTF8_MARK + BYTE_ORDER_MARK_SIZE;
    uint32_t lineSize = (uint32_t)strlen(line);
    if (size - BYTE_ORDER_MARK_SIZE >= lineSize && memcmp(data + BYTE_ORDER_MARK_SIZE, line, lineSize) == 0)
        return BYTE_ORDER_MARK_SIZE + lineSize;
    return BYTE_ORDER_MARK_SIZE;
}

/* A log with the mark is UTF-8 already; so is one without it on a system
   whose code page is UTF-8 (Windows 10 1903 and later can be set so, and an
   earlier version's A calls then wrote UTF-8). Either way each byte that is
   no part of a well-formed character becomes UNREADABLE_BYTE, a control
   character: the readers refuse a line that holds one, so that a damaged
   name is never read as another, while the lines around it stay whole. A
   text that does not fit is refused, *used 0: a log cut short loses the
   lines that name the install directory, which come last. */
Status LogToUtf8(const char* data, uint32_t size, UINT codePage, char* out, uint32_t capacity, uint32_t* used) {
    *used = 0;
    uint32_t offset = LogMarkLength(data, size);
    if (codePage == CP_ACP) codePage = GetACP();
    bool utf8 = offset != 0 || codePage == CP_UTF8;
    while (offset < size) {
        char piece[4];
        size_t n = 0;
        uint32_t available = size - offset;
        offset += utf8 ? Utf8Character(data + offset, available, piece, &n)
                       : AnsiCharacter(data + offset, available, codePage, piece, &n);
        if (capacity - *used < n) {
            *used = 0;
            return RecordErrorText(ERROR_INSUFFICIENT_BUFFER, "The log takes more than %u bytes in UTF-8.",
                                   (unsigned)capacity);
        }
        memcpy(out + *used, piece, n);
        *used += (uint32_t)n;
    }
    return STATUS_SUCCESS;
}
