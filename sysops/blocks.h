// blocks.h -- heap blocks that the caller owns; the reference is updated in
// place
#ifndef SYSOPS_BLOCKS_H
#define SYSOPS_BLOCKS_H

#include <stdint.h>

#include "sysops/status.h"

Status AllocateBlock(void** block, int32_t size);
Status FreeBlock(void** block);
Status ResizeBlock(void** block, int32_t size);
Status EnsureBlockSize(void** block, int32_t needed, int32_t granularity);

#endif
