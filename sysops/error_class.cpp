// error_class.cpp -- what a system error code says about the item it was about
#include "sysops/error_class.h"

#include <windows.h>

#include "sysops/checked_files.h"

// Not there: a line seen twice, or an item removed by hand, is already
// undone. In use: the codes with which the system refuses to delete or open
// a file or folder that another program holds open.
int32_t ClassOfError(int32_t code) {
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
