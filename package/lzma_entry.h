// lzma_entry.h -- writing an LZMA entry (ZIP method 14) into an open file
#ifndef PACKAGE_LZMA_ENTRY_H
#define PACKAGE_LZMA_ENTRY_H

#include <windows.h>
#include <stdint.h>

#include "package/package.h"
#include "sysops/status.h"

constexpr uint16_t ENTRY_METHOD_LZMA = 14;

// Whether this build's extraction decodes its compressed entries as LZMA
// (PACKAGE_COMPRESSION=lzma, and the decoder's tests) instead of inflating
// them, as the stored and deflate builds do.
#ifndef PACKAGE_READS_LZMA
#error "PACKAGE_READS_LZMA is set by package/CMakeLists.txt"
#endif
constexpr bool READS_LZMA_ENTRIES = PACKAGE_READS_LZMA;

Status DecodeLzmaToFile(HANDLE file, const uint8_t* data, const LocalHeader* header, uint32_t* crc,
                        uint32_t* produced);

#endif
