// start_finisher.cpp -- "start_finisher UNINSTALLER PROGRAM LEVELS": starts
// the uninstaller's copy, made of UNINSTALLER's bytes, as the uninstaller
// hands over to it: to remove PROGRAM, the install.log beside it and LEVELS
// directories once this process has ended. For an installation the
// uninstaller cannot be started in itself under Wine (at a share, where
// Wine names a program started from \\server\share\ "UNC\server\share\...").
// Exit code 0 when the copy took over, else 1.
#include <windows.h>
#include <stdlib.h>

#include "uninstall/hand_over.h"
#include "uninstall/program_image.h"

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    static UninstallReport report;
    DWORD copyId = 0;
    if (HoldProgramImage(argv[1]) != STATUS_SUCCESS) return 1;
    return StartFinisher(argv[2], atoi(argv[3]), &report, &copyId) == STATUS_SUCCESS ? 0 : 1;
}
