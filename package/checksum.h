// checksum.h -- the CRC-32 of the package's entries (zlib's, faster where
// the processor can)
#ifndef PACKAGE_CHECKSUM_H
#define PACKAGE_CHECKSUM_H

#include <stdint.h>

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, uint32_t size);

#endif
