// wide_text.h -- the program's UTF-8 text to and from the UTF-16 text of the
// W calls, converted where a wrapper hands a name to the system or takes one
// from it
#ifndef SYSOPS_WIDE_TEXT_H
#define SYSOPS_WIDE_TEXT_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "sysops/status.h"

// A path of up to MAX_PATH - 1 UTF-16 units in UTF-8, and its terminator: a
// unit takes up to 3 bytes (the 4 bytes of a character beyond U+FFFF stand
// for its two units).
constexpr int PATH_UTF8_SIZE = 3 * (MAX_PATH - 1) + 1;
static_assert(PATH_UTF8_SIZE == 778);

// The control character that takes the place of each byte the conversion of
// a log cannot read (log_encoding.h): the readers refuse a line holding one.
constexpr char UNREADABLE_BYTE = '\x1A';

//--- characters
// The well-formed UTF-8 sequence at text, of at most `available` bytes: its
// length (1 to 4) and code point, or 0 for an overlong form, a surrogate, a
// code point above U+10FFFF, a byte that begins no sequence or a sequence
// cut short (a terminator included).
size_t DecodeUtf8(const char* text, size_t available, uint32_t* codePoint);
// Writes the code point (at most U+10FFFF, no surrogate) into out, which
// holds at least 4 bytes; returns the bytes written.
size_t EncodeUtf8(uint32_t codePoint, char* out);

// Writes the code point (at most U+10FFFF, no surrogate) into out as UTF-16,
// which holds at least 2 units; returns the units written.
size_t EncodeUtf16(uint32_t codePoint, WCHAR* out);

// UTF-16 units of a terminated UTF-8 text: the characters that the system
// counts in a name. A byte that is no part of a well-formed sequence counts
// as one.
size_t Utf16Length(const char* text);

//--- conversions; `operation` names the call in the ErrorRecord
Status Utf8ToWide(const char* text, WCHAR* out, size_t capacity, const char* operation);
Status WideToUtf8(const WCHAR* text, char* out, size_t capacity, const char* operation);
Status WideCountToUtf8(const WCHAR* text, size_t length, char* out, size_t capacity, const char* operation);

#endif
