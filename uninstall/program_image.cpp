// program_image.cpp -- the uninstaller's hold on its own file, read whole
// at start-up and kept open until the copy that finishes the run starts
#include "uninstall/program_image.h"

#include <string.h>

#include "sysops/files.h"
#include "sysops/os.h"

// Pieces in which the copy is compared with the program.
constexpr DWORD COMPARE_STEP = 4096;

/* The bytes are read through the handle that is kept: the copy is made from
   them, never from whatever the path names later. */
ProgramImage programImage;

// Reads `count` bytes, or fewer where the file ends.
static Status ReadUpTo(HANDLE file, char* buffer, DWORD count, DWORD* got) {
    *got = 0;
    while (*got < count) {
        DWORD read = 0;
        Status s = OsReadFile(file, buffer + *got, count - *got, &read, nullptr);
        if (s != STATUS_SUCCESS) return s;
        if (read == 0) break;
        *got += read;
    }
    return STATUS_SUCCESS;
}

static Status OpenProgramImage(const char* program) {
    return OsCreateFile(program, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr, &programImage.handle);
}

Status HoldProgramImage(const char* program) {
    ReleaseProgramImage();
    programImage.size = 0;
    Status s = OpenProgramImage(program);
    if (s != STATUS_SUCCESS) {
        programImage.handle = nullptr;
        return s;
    }
    DWORD high = 0;
    DWORD size = 0;
    s = OsGetFileSize(programImage.handle, &high, &size);
    if (s == STATUS_SUCCESS && (high != 0 || size > PROGRAM_IMAGE_LIMIT))
        s = RecordErrorText(0, "The program is larger than %u bytes: %s", PROGRAM_IMAGE_LIMIT, program);
    DWORD got = 0;
    if (s == STATUS_SUCCESS) s = ReadUpTo(programImage.handle, programImage.bytes, size, &got);
    if (s == STATUS_SUCCESS && got != size)
        s = RecordErrorText(0, "The program changed while it was read: %s", program);
    if (s != STATUS_SUCCESS) {
        ReleaseProgramImage();
        return s;
    }
    programImage.size = got;
    return STATUS_SUCCESS;
}

void ReleaseProgramImage() {
    if (programImage.handle) CloseHandle(programImage.handle);
    programImage.handle = nullptr;
}

// Holds the program's file again after a pause, without reading it: the
// bytes of the copy are those read at start-up. A file that is gone by now
// is no matter here.
void HoldProgramImageAgain(const char* program) {
    ErrorRecord kept = errorRecord;
    if (!programImage.handle && OpenProgramImage(program) != STATUS_SUCCESS) programImage.handle = nullptr;
    errorRecord = kept;
}

/* Whether the copy, read through `held` from its start, has exactly the
   bytes read from this program at start-up. Between the writing of the copy
   and the opening of `held`, another program could have changed or
   replaced it; from that opening on nobody can, so what is compared here is
   what will run. */
Status CheckCopiedProgram(HANDLE held, const char* copy) {
    char found[COMPARE_STEP];
    uint32_t offset = 0;
    for (;;) {
        DWORD foundCount = 0;
        Status s = ReadUpTo(held, found, COMPARE_STEP, &foundCount);
        if (s != STATUS_SUCCESS) return s;
        uint32_t expected = programImage.size - offset < COMPARE_STEP ? programImage.size - offset : COMPARE_STEP;
        if (foundCount != expected || memcmp(programImage.bytes + offset, found, foundCount) != 0)
            return RecordErrorText(0, "The copy %s is not this program: another program has changed it.", copy);
        if (foundCount == 0) return STATUS_SUCCESS;
        offset += foundCount;
    }
}
