// protection.h -- what only administrators may change: the security
// descriptor that the programs give the objects they make for their own use,
// and whether an object found under a name of theirs was made by an
// administrator
#ifndef SYSOPS_PROTECTION_H
#define SYSOPS_PROTECTION_H

#include <windows.h>

#include "sysops/status.h"

enum ProtectedKind : int { PROTECTED_OBJECT = 0, PROTECTED_DIRECTORY = 1 };

extern const char ADMIN_ONLY_OBJECT_TEXT[];
extern const char ADMIN_ONLY_DIRECTORY_TEXT[];

Status AdminOnlyAttributes(int kind, SECURITY_ATTRIBUTES** attributes);
int IsAdministratorsOrSystem(PSID sid);
Status OwnedByAdministrators(HANDLE object, int* owned);

#endif
