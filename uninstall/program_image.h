// program_image.h -- the uninstaller's hold on its own file: its bytes read
// whole at start-up through a handle kept open, from which the copy that
// finishes the run is made and against which it is checked
#ifndef UNINSTALL_PROGRAM_IMAGE_H
#define UNINSTALL_PROGRAM_IMAGE_H

#include <windows.h>
#include <stdint.h>

#include "sysops/status.h"

constexpr uint32_t PROGRAM_IMAGE_LIMIT = 1u << 20;

// This program's own file: `handle` shares reading only, so while the
// uninstaller runs nobody can write the file, rename it or delete it.
struct ProgramImage {
    char bytes[PROGRAM_IMAGE_LIMIT];
    uint32_t size;   // 0 until read
    HANDLE handle;   // null when not held
};
extern ProgramImage programImage;

Status HoldProgramImage(const char* program);
void ReleaseProgramImage();
void HoldProgramImageAgain(const char* program);
Status CheckCopiedProgram(HANDLE held, const char* copy);

#endif
