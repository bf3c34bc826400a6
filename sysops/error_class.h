// error_class.h -- what a system error code says about the item it was
// about: not there, held by another program, a link in the way, or other
#ifndef SYSOPS_CODE_H
#define SYSOPS_CODE_H

#include <stdint.h>

enum ErrorClass : int32_t {
    CODE_OTHER,
    CODE_GONE,    // the item or a folder on its path is not there
    CODE_IN_USE,  // another program holds it, or the system refuses it for now
    CODE_LINK,    // a link is in the way (LINK_CODE)
};

int32_t ClassOfError(int32_t code);

#endif
