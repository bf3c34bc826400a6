// extract.cpp -- writing package entries into files: stored entries straight
// from the package, everything else raw-inflated through one output chunk,
// stamped with the entry's MS-DOS time
#include "package/extract.h"

#include <windows.h>
#include <string.h>
#include <zlib.h>

#include "package/package.h"
#include "sysops/files.h"

namespace {

constexpr uint32_t CHUNK_SIZE = 32768;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;  // 32 KiB window, no zlib or gzip wrapper

// Inflates the entry's raw deflate stream into the open file, one chunk at a
// time. The uncompressed size only decides when to stop: each step's output
// is written whole, and a stream that ends before that size ends the loop
// without complaint. No checksum is computed.
Status InflateToFile(HANDLE file, const uint8_t* data, const LocalHeader* header) {
    uint8_t chunk[CHUNK_SIZE];
    int32_t remaining = (int32_t)header->uncompressedSize;
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    stream.next_in = (Bytef*)data;
    stream.avail_in = header->compressedSize;
    stream.next_out = chunk;
    stream.avail_out = CHUNK_SIZE;

    Status s = STATUS_SUCCESS;
    int code = inflateInit2(&stream, RAW_DEFLATE_WINDOW_BITS);
    if (code != Z_OK) {
        // Z_MEM_ERROR when the library cannot allocate its state and window.
        s = RecordErrorText(0, "Decompression setup failed code %d", code);
    } else {
        for (;;) {
            code = inflate(&stream, Z_SYNC_FLUSH);
            if (code == Z_OK || code == Z_STREAM_END) {
                uint32_t produced = (uint32_t)(stream.next_out - chunk);
                s = WriteAll(file, chunk, produced);
                remaining -= (int32_t)produced;
            } else {
                s = RecordErrorText(0, "Decompression failed code %d", code);
            }
            if (s != STATUS_SUCCESS || code != Z_OK || remaining <= 0) break;
            stream.next_out = chunk;
            stream.avail_out = CHUNK_SIZE;
        }
    }
    inflateEnd(&stream);
    return s;
}

// The MS-DOS date and time are taken as UTC as they stand. A date or time
// that does not convert (month 0, for instance) leaves the time of writing.
void StampEntryTime(HANDLE file, const LocalHeader* header) {
    FILETIME written;
    if (DosDateTimeToFileTime(header->modDate, header->modTime, &written))
        SetFileTime(file, nullptr, nullptr, &written);
}

}  // namespace

// Writes the entry whose local header is at entry to the file at path,
// created or truncated. No local header there is success with nothing
// written. An entry whose header or data would reach past the package's end
// is refused before the file is opened.
Status WriteEntryFile(const uint8_t* entry, const char* path) {
    LocalHeader header;
    const uint8_t* data;
    uint32_t length;
    EntryPlace place = LocateEntryData(entry, &header, &data, &length);
    if (place == ENTRY_NO_HEADER) return STATUS_SUCCESS;
    if (place == ENTRY_OUTSIDE)
        return RecordErrorText(0, "The package entry reaches past the end of the package (%s)", path);

    HANDLE file;
    Status s = OpenFileByMode(path, 'w', &file);
    if (s != STATUS_SUCCESS) return s;
    if (header.method == 0) {
        s = WriteAll(file, data, header.uncompressedSize);
    } else {
        s = InflateToFile(file, data, &header);
    }
    if (s == STATUS_SUCCESS) StampEntryTime(file, &header);
    return CloseFileKeepingStatus(file, s);
}

// Writes the named entry into the directory, as a file of the name the caller
// gave. An entry that the package does not hold is success with nothing
// written. The joined path must fit in MAX_PATH; a longer one is refused
// rather than cut into another path.
Status ExtractEntry(const char* entryName, const char* directory) {
    const uint8_t* entry = FindPackageEntry(entryName, nullptr, nullptr, nullptr);
    if (!entry) return STATUS_SUCCESS;
    size_t directoryLength = strlen(directory);
    size_t nameLength = strlen(entryName);
    if (directoryLength + 1 + nameLength > PATH_SIZE - 1)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "ExtractEntry", "%s\\%s", directory, entryName);
    char path[PATH_SIZE];
    memcpy(path, directory, directoryLength);
    path[directoryLength] = '\\';
    memcpy(path + directoryLength + 1, entryName, nameLength + 1);
    return WriteEntryFile(entry, path);
}
