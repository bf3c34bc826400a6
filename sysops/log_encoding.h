// log_encoding.h -- the text of a log (install.log, the journal) in UTF-8,
// whether it was written in UTF-8 or, by an earlier version, in the system
// code page
#ifndef SYSOPS_LOG_ENCODING_H
#define SYSOPS_LOG_ENCODING_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

// A log written in UTF-8 begins with this mark: the byte-order mark on a line
// of its own, "encoding:utf-8". The line keeps the mark off the record's
// lines, so that an uninstaller of an earlier version, which reads a log as
// lines in the system code page, reports this one line as one it does not
// know and still reads every other one whole. A log without the mark is in
// the system code page.
#define LOG_UTF8_MARK "\xEF\xBB\xBF" "encoding:utf-8\r\n"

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
