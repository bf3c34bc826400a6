// repack.cpp -- writes a copy of an executable whose PACKAGE resource holds
// another archive.
//
//     repack.exe IN.exe PACKAGE.zip OUT.exe
//
// The copy keeps every other resource. The package is replaced under the
// language that IN.exe's own PACKAGE resource carries (neutral when it has
// none), so the program finds exactly one package. Exit code 0 on success,
// 1 with a message on standard error otherwise.
#include <windows.h>

#include <stdio.h>

static char packageLanguageFound;
static WORD packageLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

static BOOL CALLBACK KeepFirstLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR) {
    packageLanguage = language;
    packageLanguageFound = 1;
    return FALSE;
}

static int Fail(const char* what, const char* detail) {
    fprintf(stderr, "repack: %s failed (%lu): %s\n", what, GetLastError(), detail);
    return 1;
}

// Reads a whole file into a heap block; the caller frees it.
static int ReadWholeFile(const char* path, char** data, DWORD* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail("CreateFile", path);
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if (high != 0 || low > 0x7fffffff) {
        CloseHandle(file);
        return Fail("GetFileSize (2 GiB at most)", path);
    }
    char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, low ? low : 1));
    DWORD got = 0;
    BOOL ok = block && ReadFile(file, block, low, &got, nullptr) && got == low;
    CloseHandle(file);
    if (!ok) {
        if (block) HeapFree(GetProcessHeap(), 0, block);
        return Fail("ReadFile", path);
    }
    *data = block;
    *size = low;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: repack IN.exe PACKAGE.zip OUT.exe\n");
        return 2;
    }
    const char* in = argv[1];
    const char* package = argv[2];
    const char* out = argv[3];

    HMODULE image = LoadLibraryExA(in, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image) return Fail("LoadLibraryEx", in);
    EnumResourceLanguagesA(image, "PACKAGE", "PACKAGE", KeepFirstLanguage, 0);
    FreeLibrary(image);

    char* data = nullptr;
    DWORD size = 0;
    if (ReadWholeFile(package, &data, &size)) return 1;

    if (!CopyFileA(in, out, FALSE)) return Fail("CopyFile", out);
    HANDLE update = BeginUpdateResourceA(out, FALSE);
    if (!update) return Fail("BeginUpdateResource", out);
    // Replacing under the same type, name and language drops the old bytes.
    if (!UpdateResourceA(update, "PACKAGE", "PACKAGE", packageLanguage, data, size)) {
        EndUpdateResourceA(update, TRUE);
        return Fail("UpdateResource", package);
    }
    if (!EndUpdateResourceA(update, FALSE)) return Fail("EndUpdateResource", out);
    HeapFree(GetProcessHeap(), 0, data);
    printf("repack: %s -> %s, PACKAGE (language 0x%04x%s) %lu bytes\n", in, out, packageLanguage,
           packageLanguageFound ? "" : ", new", size);
    return 0;
}
