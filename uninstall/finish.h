// finish.h -- removing the uninstaller itself: a copy in the temporary
// directory waits for the uninstaller to end, then deletes it
#ifndef UNINSTALL_FINISH_H
#define UNINSTALL_FINISH_H

#include "sysops/status.h"

extern const char FINISH_ARGUMENT[];

Status StartFinisher(const char* program, int levels);
int RunFinisher(const char* arguments);

#endif
