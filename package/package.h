// package.h -- the ZIP package in the program's own resources: the view of
// its bytes, entry lookup by name and an entry's stored bytes
#ifndef PACKAGE_PACKAGE_H
#define PACKAGE_PACKAGE_H

#include <stdint.h>

#include "sysops/status.h"

struct PackageView {
    const uint8_t* base;         // first byte of the package
    uint32_t size;               // length in bytes
    const uint8_t* end;          // base + size; none until OpenPackage succeeded
    const uint8_t* endRecordAt;  // end-of-central-directory signature, or none
    const uint8_t* centralStart; // first central header
};

// Fixed part of a local file header, less its signature, in file order.
struct LocalHeader {
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};

// Fixed part of a central directory header, less its signature, in file order.
struct CentralHeader {
    uint16_t versionMadeBy;
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
    uint16_t commentLength;
    uint16_t diskStart;
    uint16_t internalAttributes;
    uint32_t externalAttributes;
    uint32_t localHeaderOffset;
};

// Bits of the general-purpose flags, in either header.
constexpr uint16_t ENTRY_FLAG_ENCRYPTED = 0x0001;
constexpr uint16_t ENTRY_FLAG_DATA_DESCRIPTOR = 0x0008;

extern PackageView packageView;

Status OpenPackage();
// Sets the view over bytes that stay where they are for the life of the
// process (OpenPackage's scan without the resource lookup).
Status OpenPackageBytes(const uint8_t* base, uint32_t size);

const uint8_t* FindCentralHeader(const char* wanted);
const uint8_t* FindPackageEntry(const char* wanted, const uint8_t* start, char* nameBuffer, const uint8_t** next);
Status GetStoredEntryData(const char* name, const uint8_t** data, uint32_t* size);
Status ReleaseStoredEntryData(const uint8_t** data);
uint32_t ExtractedEntrySize(const char* name);
LocalHeader ReadLocalHeader(const uint8_t* p);
CentralHeader ReadCentralHeader(const uint8_t* p);
bool MatchEntryName(const char* wanted, const uint8_t* stored, uint32_t storedLength);
void CopyEntryName(char* buffer, const uint8_t* stored, uint32_t storedLength);
uint16_t GetLe16(const uint8_t* p);
uint32_t GetLe32(const uint8_t* p);

// Where an entry's data lie: ENTRY_INSIDE (header and data fields set),
// ENTRY_NO_HEADER when the bytes at entry are not a local header's signature,
// ENTRY_OUTSIDE when the local header or the data (uncompressed size when
// stored, compressed size otherwise) would reach past the package's end.
enum EntryPlace { ENTRY_INSIDE, ENTRY_NO_HEADER, ENTRY_OUTSIDE };
EntryPlace LocateEntryData(const uint8_t* entry, LocalHeader* header, const uint8_t** data, uint32_t* length);

#endif
