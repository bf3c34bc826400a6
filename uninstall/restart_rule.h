// restart_rule.h -- where the uninstaller's copy may leave a removal for
// Windows to make at its next start: only where no account without
// administrator rights can change what the path leads to
#ifndef UNINSTALL_RESTART_RULE_H
#define UNINSTALL_RESTART_RULE_H

#include <windows.h>

int DescriptorLetsOthersChange(PSECURITY_DESCRIPTOR descriptor, int isRoot);
int OthersCanChangePath(const char* directory);

#endif
