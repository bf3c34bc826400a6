// repack.cpp -- writes a copy of an executable whose PACKAGE resource holds
// another archive, or that lacks one resource.
//
//     repack.exe IN.exe PACKAGE.zip OUT.exe
//     repack.exe IN.exe --delete TYPE NAME OUT.exe
//
// The copy keeps every other resource. The package is replaced under the
// language that IN.exe's own PACKAGE resource carries (neutral when it has
// none), so the program finds exactly one package. --delete removes the
// resource TYPE/NAME in the language IN.exe has it; a TYPE or NAME of the
// form #5 is a number (#5 is the type of dialog templates). Exit code 0 on
// success, 1 with a message on standard error otherwise.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char languageFound;
static WORD resourceLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

static BOOL CALLBACK KeepFirstLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR) {
    resourceLanguage = language;
    languageFound = 1;
    return FALSE;
}

// "#5" names the resource number 5; any other text is a name.
static LPCSTR ResourceId(const char* text) {
    if (text[0] == '#') return MAKEINTRESOURCEA(atoi(text + 1));
    return text;
}

// The language under which IN.exe holds TYPE/NAME, in resourceLanguage.
static int FindLanguage(const char* in, LPCSTR type, LPCSTR name) {
    HMODULE image = LoadLibraryExA(in, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image) {
        fprintf(stderr, "repack: LoadLibraryEx failed (%lu): %s\n", GetLastError(), in);
        return 1;
    }
    EnumResourceLanguagesA(image, type, name, KeepFirstLanguage, 0);
    FreeLibrary(image);
    return 0;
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

// The resource left out of the copy, and the copy being written.
struct Deletion {
    LPCSTR type;
    LPCSTR name;
    WORD language;
    HANDLE update;
    int copied;
    int failed;
};

static bool SameId(LPCSTR a, LPCSTR b) {
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return lstrcmpiA(a, b) == 0;
}

static BOOL CALLBACK CopyLanguage(HMODULE image, LPCSTR type, LPCSTR name, WORD language, LONG_PTR context) {
    Deletion* deletion = reinterpret_cast<Deletion*>(context);
    if (SameId(type, deletion->type) && SameId(name, deletion->name) && language == deletion->language) return TRUE;
    HRSRC found = FindResourceExA(image, type, name, language);
    HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
    void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || !UpdateResourceA(deletion->update, type, name, language, data, SizeofResource(image, found))) {
        deletion->failed = 1;
        return FALSE;
    }
    deletion->copied++;
    return TRUE;
}

static BOOL CALLBACK CopyName(HMODULE image, LPCSTR type, LPSTR name, LONG_PTR context) {
    EnumResourceLanguagesA(image, type, name, CopyLanguage, context);
    return !reinterpret_cast<Deletion*>(context)->failed;
}

static BOOL CALLBACK CopyType(HMODULE image, LPSTR type, LONG_PTR context) {
    EnumResourceNamesA(image, type, CopyName, context);
    return !reinterpret_cast<Deletion*>(context)->failed;
}

// Wine's UpdateResource without data does not remove a resource that the
// file already holds (the file's own resources are merged in afterwards), so
// the copy starts without resources and gets every one of IN.exe's back but
// the one named.
static int DeleteResource(const char* in, const char* typeText, const char* nameText, const char* out) {
    Deletion deletion = {ResourceId(typeText), ResourceId(nameText), 0, nullptr, 0, 0};
    if (FindLanguage(in, deletion.type, deletion.name)) return 1;
    if (!languageFound) {
        fprintf(stderr, "repack: %s holds no resource %s %s\n", in, typeText, nameText);
        return 1;
    }
    deletion.language = resourceLanguage;
    if (!CopyFileA(in, out, FALSE)) return Fail("CopyFile", out);
    HMODULE image = LoadLibraryExA(in, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image) return Fail("LoadLibraryEx", in);
    deletion.update = BeginUpdateResourceA(out, TRUE);
    if (!deletion.update) {
        FreeLibrary(image);
        return Fail("BeginUpdateResource", out);
    }
    EnumResourceTypesA(image, CopyType, reinterpret_cast<LONG_PTR>(&deletion));
    FreeLibrary(image);
    if (deletion.failed) {
        EndUpdateResourceA(deletion.update, TRUE);
        return Fail("UpdateResource", out);
    }
    if (!EndUpdateResourceA(deletion.update, FALSE)) return Fail("EndUpdateResource", out);
    printf("repack: %s -> %s without %s %s (language 0x%04x), %d resources kept\n", in, out, typeText, nameText,
           deletion.language, deletion.copied);
    return 0;
}

static int ReplacePackage(const char* in, const char* package, const char* out) {
    if (FindLanguage(in, "PACKAGE", "PACKAGE")) return 1;

    char* data = nullptr;
    DWORD size = 0;
    if (ReadWholeFile(package, &data, &size)) return 1;

    if (!CopyFileA(in, out, FALSE)) return Fail("CopyFile", out);
    HANDLE update = BeginUpdateResourceA(out, FALSE);
    if (!update) return Fail("BeginUpdateResource", out);
    // Replacing under the same type, name and language drops the old bytes.
    if (!UpdateResourceA(update, "PACKAGE", "PACKAGE", resourceLanguage, data, size)) {
        EndUpdateResourceA(update, TRUE);
        return Fail("UpdateResource", package);
    }
    if (!EndUpdateResourceA(update, FALSE)) return Fail("EndUpdateResource", out);
    HeapFree(GetProcessHeap(), 0, data);
    printf("repack: %s -> %s, PACKAGE (language 0x%04x%s) %lu bytes\n", in, out, resourceLanguage,
           languageFound ? "" : ", new", size);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 6 && strcmp(argv[2], "--delete") == 0) return DeleteResource(argv[1], argv[3], argv[4], argv[5]);
    if (argc == 4) return ReplacePackage(argv[1], argv[2], argv[3]);
    fprintf(stderr, "usage: repack IN.exe PACKAGE.zip OUT.exe\n       repack IN.exe --delete TYPE NAME OUT.exe\n");
    return 2;
}
