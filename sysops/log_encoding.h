// log_encoding.h -- the text of a log (install.log, the journal) in UTF-8,
// whether it was written in UTF-8 or, by an earlier version, in the system
// code page
#ifndef SYSOPS_LOG_ENCODING_H
#define SYSOPS_LOG_ENCODING_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

// A log's text in UTF-8 takes at most this many times its bytes.
constexpr uint32_t LOG_UTF8_GROWTH = 3;

// Bytes of the UTF-8 mark (LOG_UTF8_MARK) that the data begins with; 0 when
// it has none.
uint32_t LogMarkLength(const char* data, uint32_t size);

// The log's text after its mark, or all of it converted from codePage
// (CP_ACP for the system's) when it has none, into out; *used is the bytes
// written. No terminator is added: a log may hold any byte.
Status LogToUtf8(const char* data, uint32_t size, UINT codePage, char* out, uint32_t capacity, uint32_t* used);

#endif
