// rollback.h -- undoing a run of setup that did not complete: the one the
// user abandons, and one that was killed before it could finish
#ifndef SHELL_ROLLBACK_H
#define SHELL_ROLLBACK_H

#include <stddef.h>

#include "sysops/status.h"

Status FinishEarlierRun(const char* installPath);
size_t FormatRunItems(char* text, size_t capacity, const char* installPath);
Status RollBackUnfinishedRun();
void ForgetRunItems();

#endif
