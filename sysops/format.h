// format.h -- bounded text formatting and copying
#ifndef SYSOPS_FORMAT_H
#define SYSOPS_FORMAT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// printf-style formatting into a buffer of `capacity` bytes; what does not fit
// is cut, between two UTF-8 characters, and the result is always terminated
// (when capacity > 0). Knows %s,
// %d, %i, %u, %x, %X, %c and %%, with an optional l or h that changes nothing.
// Returns the number of characters written, terminator not counted.
size_t FormatText(char* out, size_t capacity, const char* format, ...);
size_t FormatTextV(char* out, size_t capacity, const char* format, va_list args);

// Length that the formatting would have without a capacity limit.
size_t FormattedLength(const char* format, va_list args);

// Copies text into a buffer of `capacity` bytes, cutting what does not fit
// between two UTF-8 characters; returns the characters copied.
size_t CopyText(char* out, size_t capacity, const char* text);

// Copies `length` characters of `text` whole when they are at most `most`;
// otherwise its first `head` characters, "..." and its end, `most`
// characters in all. Every cut, the capacity's too, falls between two UTF-8
// characters, never inside one. Returns the characters copied.
size_t CopyTextCut(char* out, size_t capacity, const char* text, size_t length, size_t most, size_t head);

// Appends text to the terminated string in `out` if the whole of it fits;
// returns false and leaves `out` unchanged otherwise.
bool AppendTextWhole(char* out, size_t capacity, const char* text);

// Reads an optionally signed decimal integer after optional blanks, as "%d"
// reads it. Returns the position after the number, or nullptr when there is
// no number there (then *value is left alone).
const char* ScanDecimal(const char* text, int32_t* value);

#endif
