// error_class.h -- what a system error code says about the item it was
// about: not there, held by another program, a link in the way, or other
#ifndef SYSOPS_ERROR_CLASS_H
#define SYSOPS_ERROR_CLASS_H

#include <windows.h>
#include <stdint.h>

#include "sysops/checked_files.h"

enum ErrorClass : int32_t {
    CODE_OTHER,
    CODE_GONE,    // the item or a folder on its path is not there
    CODE_IN_USE,  // another program holds it open, so the system refuses it for now
    CODE_LINK,    // a link is in the way (LINK_CODE)
};

// Not there: a line seen twice, or an item removed by hand, is already
// undone. In use: the codes with which the system refuses to delete or open
// a file or folder that another program holds open. Inline, so that each
// test compiles to the comparisons it makes.
inline int32_t ClassOfError(int32_t code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return CODE_GONE;
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
        return CODE_IN_USE;
    case LINK_CODE:
        return CODE_LINK;
    default:
        return CODE_OTHER;
    }
}

#endif
