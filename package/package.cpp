// package.cpp -- the ZIP package in the program's own resources: the view of
// its bytes, entry lookup by name and an entry's stored bytes
#include "package/package.h"

#include <windows.h>

#include "sysops/ascii_case.h"
#include "sysops/os.h"

PackageView packageView;

/*
 * Record formats, as the package holds them. Every multi-byte field is
 * little-endian and is assembled from single bytes (GetLe16, GetLe32), so
 * neither byte order nor alignment inside the package matters. Offsets count
 * from the package's first byte.
 *
 * End of central directory, signature 50 4B 05 06, 22 bytes fixed:
 *   0 4 signature              10 2 entries in the directory (not used)
 *   4 2 this disk (not used)   12 4 directory size (not used)
 *   6 2 directory's disk       16 4 offset of the first central header
 *   8 2 entries on this disk   20 2 archive comment length, comment follows
 *
 * Central directory file header, signature 50 4B 01 02, 46 bytes fixed,
 * then the name (n), extra field (m) and comment (k):
 *   0 4 signature              28 2 name length n
 *   4 2 version made by        30 2 extra field length m
 *   6 2 version needed         32 2 comment length k
 *   8 2 flags                  34 2 disk number start
 *  10 2 method                 36 2 internal attributes
 *  12 2 time   14 2 date       38 4 external attributes
 *  16 4 crc-32                 42 4 offset of the local header
 *  20 4 compressed size        46 n name, compared with the wanted name
 *  24 4 uncompressed size
 * Lookup uses the name and the local header's offset; the start-up check
 * also looks at the flags and the method. Extraction takes the method, the
 * sizes and the CRC-32 from the local header.
 *
 * Local file header, signature 50 4B 03 04, 30 bytes fixed:
 *   0 4 signature               18 4 compressed size
 *   4 2 version needed          22 4 uncompressed size
 *   6 2 flags (see the check)   26 2 name length n
 *   8 2 method: 0 stored        28 2 extra field length m
 *  10 2 time   12 2 date        30 n name (never compared), then m extra
 *  14 4 crc-32 of the data      30 + n + m: the entry's data
 * Its name and extra lengths are its own: in this installer's package the
 * local extra fields are longer than the central ones.
 *
 * Nothing outside [base, end) is ever read. Lengths are tested as "what is
 * left is shorter than what is needed" (end - p < need), which cannot
 * overflow, never as p + need > end.
 */

namespace {

constexpr uint32_t END_RECORD_SIGNATURE = 0x06054B50;
constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014B50;
constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;
constexpr uint32_t END_RECORD_SIZE = 22;
constexpr uint32_t CENTRAL_HEADER_SIZE = 46;
constexpr uint32_t LOCAL_HEADER_SIZE = 30;

// Fixed part of the end record, less its signature, in file order.
struct EndOfCentralDir {
    uint16_t thisDisk;
    uint16_t centralDisk;
    uint16_t entriesOnDisk;
    uint16_t entries;
    uint32_t centralSize;
    uint32_t centralOffset;
    uint16_t commentLength;
};

// Decodes the 18 bytes behind an end record's signature.
EndOfCentralDir ReadEndRecord(const uint8_t* p) {
    EndOfCentralDir r;
    r.thisDisk = GetLe16(p);
    r.centralDisk = GetLe16(p + 2);
    r.entriesOnDisk = GetLe16(p + 4);
    r.entries = GetLe16(p + 6);
    r.centralSize = GetLe32(p + 8);
    r.centralOffset = GetLe32(p + 12);
    r.commentLength = GetLe16(p + 16);
    return r;
}

// True when p lies inside the package. Compared as numbers, since a start
// handed in by a caller need not point into the package at all.
bool InsidePackage(const uint8_t* p) {
    uintptr_t at = (uintptr_t)p;
    return at >= (uintptr_t)packageView.base && at < (uintptr_t)packageView.end;
}

// Folding for name comparison: the ASCII letters only (whatever the code
// page says about other bytes), then "/" to "\".
uint8_t FoldNameByte(uint8_t c) {
    c = (uint8_t)AsciiLower((char)c);
    if (c == '/') c = '\\';
    return c;
}

}  // namespace

uint16_t GetLe16(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t GetLe32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

LocalHeader ReadLocalHeader(const uint8_t* p) {
    LocalHeader h;
    h.versionNeeded = GetLe16(p);
    h.flags = GetLe16(p + 2);
    h.method = GetLe16(p + 4);
    h.modTime = GetLe16(p + 6);
    h.modDate = GetLe16(p + 8);
    h.crc32 = GetLe32(p + 10);
    h.compressedSize = GetLe32(p + 14);
    h.uncompressedSize = GetLe32(p + 18);
    h.nameLength = GetLe16(p + 22);
    h.extraLength = GetLe16(p + 24);
    return h;
}

// Decodes the 42 bytes behind a central header's signature.
CentralHeader ReadCentralHeader(const uint8_t* p) {
    CentralHeader h;
    h.versionMadeBy = GetLe16(p);
    h.versionNeeded = GetLe16(p + 2);
    h.flags = GetLe16(p + 4);
    h.method = GetLe16(p + 6);
    h.modTime = GetLe16(p + 8);
    h.modDate = GetLe16(p + 10);
    h.crc32 = GetLe32(p + 12);
    h.compressedSize = GetLe32(p + 16);
    h.uncompressedSize = GetLe32(p + 20);
    h.nameLength = GetLe16(p + 24);
    h.extraLength = GetLe16(p + 26);
    h.commentLength = GetLe16(p + 28);
    h.diskStart = GetLe16(p + 30);
    h.internalAttributes = GetLe16(p + 32);
    h.externalAttributes = GetLe32(p + 34);
    h.localHeaderOffset = GetLe32(p + 38);
    return h;
}

// The view over the package's bytes. The end record nearest the end counts;
// the scan covers the whole package, so an archive comment of any length is
// passed over. It starts 22 bytes before the end: a signature closer to the
// end than that cannot begin a whole end record. Without an end record, or
// when the recorded directory offset lies outside the package, the view has
// no central directory and every lookup finds nothing.
Status OpenPackageBytes(const uint8_t* base, uint32_t size) {
    packageView = PackageView{};
    packageView.base = base;
    packageView.size = size;
    packageView.end = base + size;
    if (size < END_RECORD_SIZE) return STATUS_SUCCESS;
    for (uint32_t at = size - END_RECORD_SIZE + 1; at-- > 0;) {
        if (GetLe32(base + at) != END_RECORD_SIGNATURE) continue;
        packageView.endRecordAt = base + at;
        EndOfCentralDir record = ReadEndRecord(base + at + 4);
        if (record.centralOffset < size) packageView.centralStart = base + record.centralOffset;
        break;
    }
    return STATUS_SUCCESS;
}

// Locates the program's own "PACKAGE" resource once at start-up. The view is
// cleared first, so after a failure every lookup finds nothing.
Status OpenPackage() {
    packageView = PackageView{};
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource;
    Status s = OsFindResource(module, "PACKAGE", "PACKAGE", &resource);
    if (s) return s;
    HGLOBAL loaded;
    s = OsLoadResource(module, resource, &loaded);
    if (s) return s;
    void* data;
    s = OsLockResource(loaded, &data);
    if (s) return s;
    // LockResource sets no error code, so its wrapper cannot report a null
    // address; without one there is nothing to read.
    if (!data) return RecordErrorText(0, "LockResource gave no address for the package");
    DWORD size;
    s = OsSizeofResource(module, resource, &size);
    if (s) return s;
    return OpenPackageBytes((const uint8_t*)data, size);
}

bool MatchEntryName(const char* wanted, const uint8_t* stored, uint32_t storedLength) {
    for (uint32_t i = 0; i < storedLength; i++) {
        uint8_t w = (uint8_t)wanted[i];
        if (w == 0 || FoldNameByte(w) != FoldNameByte(stored[i])) return false;
    }
    return wanted[storedLength] == '\0';
}

void CopyEntryName(char* buffer, const uint8_t* stored, uint32_t storedLength) {
    for (uint32_t i = 0; i < storedLength; i++) buffer[i] = stored[i] == '/' ? '\\' : (char)stored[i];
    buffer[storedLength] = '\0';
}

// The first central header at or after p, which lies inside the package,
// whose name matches (any header when wanted is none), with the position
// after it in *after. The walk ends, with nothing found, at a record that is
// not a central header and at one that would reach past the package's end.
static const uint8_t* WalkCentralDirectory(const char* wanted, const uint8_t* p, const uint8_t** after) {
    const uint8_t* end = packageView.end;
    while (p < end) {
        if ((uint32_t)(end - p) < CENTRAL_HEADER_SIZE) return nullptr;
        if (GetLe32(p) != CENTRAL_HEADER_SIGNATURE) return nullptr;
        CentralHeader h = ReadCentralHeader(p + 4);
        uint32_t length = CENTRAL_HEADER_SIZE + h.nameLength + h.extraLength + h.commentLength;
        if ((uint32_t)(end - p) < length) return nullptr;
        const uint8_t* header = p;
        p += length;
        if (wanted && !MatchEntryName(wanted, header + CENTRAL_HEADER_SIZE, h.nameLength)) continue;
        *after = p;
        return header;
    }
    return nullptr;
}

// The central header (at its signature) of the first entry whose name
// matches, whatever its local header holds; none when the directory does not
// name it.
const uint8_t* FindCentralHeader(const char* wanted) {
    if (!packageView.centralStart) return nullptr;
    const uint8_t* after;
    return WalkCentralDirectory(wanted, packageView.centralStart, &after);
}

// Walks the central directory from start (or its first header) and returns
// the local header of the first entry whose name matches (any entry when
// wanted is none). The walk ends, with nothing found, at a record that is
// not a central header, and at a central header, or the local header it
// names, that would reach past the package's end.
const uint8_t* FindPackageEntry(const char* wanted, const uint8_t* start, char* nameBuffer, const uint8_t** next) {
    if (next) *next = nullptr;
    if (!packageView.centralStart) return nullptr;
    const uint8_t* p = start ? start : packageView.centralStart;
    if (!InsidePackage(p)) return nullptr;
    const uint8_t* after;
    const uint8_t* central = WalkCentralDirectory(wanted, p, &after);
    if (!central) return nullptr;
    CentralHeader h = ReadCentralHeader(central + 4);

    // The local header, with its own name and extra field, must lie inside
    // the package as well.
    if (h.localHeaderOffset >= packageView.size) return nullptr;
    uint32_t left = packageView.size - h.localHeaderOffset;
    const uint8_t* entry = packageView.base + h.localHeaderOffset;
    if (left < LOCAL_HEADER_SIZE) return nullptr;
    if (left - LOCAL_HEADER_SIZE < (uint32_t)GetLe16(entry + 26) + GetLe16(entry + 28)) return nullptr;
    if (nameBuffer) CopyEntryName(nameBuffer, central + CENTRAL_HEADER_SIZE, h.nameLength);
    if (next) *next = after;
    return entry;
}

// Shared by GetStoredEntryData and WriteEntryFile, so that neither reads a
// header or data byte past the package's end.
EntryPlace LocateEntryData(const uint8_t* entry, LocalHeader* header, const uint8_t** data, uint32_t* length) {
    if (!InsidePackage(entry)) return ENTRY_OUTSIDE;
    uint32_t left = (uint32_t)(packageView.end - entry);
    if (left < 4) return ENTRY_OUTSIDE;
    if (GetLe32(entry) != LOCAL_HEADER_SIGNATURE) return ENTRY_NO_HEADER;
    if (left < LOCAL_HEADER_SIZE) return ENTRY_OUTSIDE;
    LocalHeader h = ReadLocalHeader(entry + 4);
    uint32_t skip = LOCAL_HEADER_SIZE + h.nameLength + h.extraLength;
    if (left < skip) return ENTRY_OUTSIDE;
    uint32_t count = h.method == 0 ? h.uncompressedSize : h.compressedSize;
    if (left - skip < count) return ENTRY_OUTSIDE;
    *header = h;
    *data = entry + skip;
    *length = count;
    return ENTRY_INSIDE;
}

// The entry's bytes where they lie in the package, with the uncompressed
// size from its local header. Meant for stored entries: the method is not
// looked at. When the entry is missing, has no local header, or its bytes
// would reach past the package's end, both outputs keep the caller's values.
Status GetStoredEntryData(const char* name, const uint8_t** data, uint32_t* size) {
    const uint8_t* entry = FindPackageEntry(name, nullptr, nullptr, nullptr);
    if (!entry) return STATUS_SUCCESS;
    LocalHeader h;
    const uint8_t* at;
    uint32_t length;
    if (LocateEntryData(entry, &h, &at, &length) != ENTRY_INSIDE) return STATUS_SUCCESS;
    // A deflated entry would be handed out with its uncompressed size, which
    // must fit as well.
    if ((uint32_t)(packageView.end - at) < h.uncompressedSize) return STATUS_SUCCESS;
    *data = at;
    *size = h.uncompressedSize;
    return STATUS_SUCCESS;
}

// The size of the file that ExtractEntry writes for the named entry: the
// uncompressed size in its local header, whatever the method. 0 when the
// package holds no such entry, or when its header or data do not lie inside
// the package, since ExtractEntry writes no file for it then.
uint32_t ExtractedEntrySize(const char* name) {
    const uint8_t* entry = FindPackageEntry(name, nullptr, nullptr, nullptr);
    if (!entry) return 0;
    LocalHeader h;
    const uint8_t* at;
    uint32_t length;
    if (LocateEntryData(entry, &h, &at, &length) != ENTRY_INSIDE) return 0;
    return h.uncompressedSize;
}

// The bytes belong to the package; only the caller's address is cleared.
Status ReleaseStoredEntryData(const uint8_t** data) {
    *data = nullptr;
    return STATUS_SUCCESS;
}
