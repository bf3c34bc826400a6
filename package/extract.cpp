// extract.cpp -- writing package entries into files: stored entries straight
// from the package, everything else raw-inflated through one output chunk,
// checked against the entry's CRC-32 and size, stamped with the entry's
// MS-DOS time, written beside the target and moved over it when whole
#include "package/extract.h"

#include <windows.h>
#include <string.h>
#include <zlib.h>

#include "package/checksum.h"
#include "package/lzma_entry.h"
#include "package/package.h"
#include "sysops/checked_files.h"
#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/os.h"

namespace {

// The output chunk, on the stack (of the 2 MiB the executable reserves).
// inflate copies the last 32 KiB of its output into its window at the end
// of every call, all of it when the chunk is no larger than the window; with
// a chunk eight times the window that copy is a small part of the work, and
// the sums and writes come in fewer, larger steps.
constexpr uint32_t CHUNK_SIZE = 256 * 1024;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;  // 32 KiB window, no zlib or gzip wrapper

// Stored data go out in steps of this size, each summed just before it is
// written, while its bytes are still in the cache.
constexpr uint32_t STORED_STEP = 1u << 20;

// Writes the stored bytes and sums them.
Status WriteStoredToFile(HANDLE file, const uint8_t* data, uint32_t size, uint32_t* crc) {
    while (size != 0) {
        uint32_t step = size < STORED_STEP ? size : STORED_STEP;
        *crc = UpdateCrc32(*crc, data, step);
        Status s = WriteAll(file, data, step);
        if (s != STATUS_SUCCESS) return s;
        data += step;
        size -= step;
    }
    return STATUS_SUCCESS;
}

// Inflates the entry's raw deflate stream into the open file, one chunk at a
// time, summing what it writes. The stream must end (Z_STREAM_END) having
// produced exactly the uncompressed size: a step that would go past it is
// not written, and a stream that ends short of it is damage as well; both
// leave *produced different from the size, which the caller reports.
Status InflateToFile(HANDLE file, const uint8_t* data, const LocalHeader* header, uint32_t* crc,
                     uint32_t* produced) {
    uint8_t chunk[CHUNK_SIZE];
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
                uint32_t step = (uint32_t)(stream.next_out - chunk);
                if (step > header->uncompressedSize - *produced) {
                    *produced = header->uncompressedSize + 1;  // more than declared; nothing of it written
                    break;
                }
                *crc = UpdateCrc32(*crc, chunk, step);
                *produced += step;
                s = WriteAll(file, chunk, step);
            } else {
                s = RecordErrorText(0, "Decompression failed code %d", code);
            }
            if (s != STATUS_SUCCESS || code != Z_OK) break;
            stream.next_out = chunk;
            stream.avail_out = CHUNK_SIZE;
        }
    }
    inflateEnd(&stream);
    return s;
}

// Decodes a compressed entry with this build's decoder: raw inflate for
// every compressed method in the stored and deflate builds; in the lzma
// build, the LZMA decoder (lzma_entry.cpp), which refuses other methods:
// that build carries no inflate, since its own package never needs one.
Status DecodeToFile(HANDLE file, const uint8_t* data, const LocalHeader* header, uint32_t* crc, uint32_t* produced) {
    if constexpr (READS_LZMA_ENTRIES) {
        return DecodeLzmaToFile(file, data, header, crc, produced);
    } else {
        return InflateToFile(file, data, header, crc, produced);
    }
}

// Writes the entry's data into the open file and checks what was written
// against the local header: the CRC-32 of the bytes, and for a deflated
// entry the declared uncompressed size. A mismatch is ERROR_CRC, named with
// the file's path.
Status WriteEntryData(HANDLE file, const uint8_t* data, const LocalHeader* header, const char* path) {
    uint32_t crc = 0;  // the CRC-32 of no bytes
    uint32_t produced = header->uncompressedSize;
    Status s;
    if (header->method == 0) {
        s = WriteStoredToFile(file, data, header->uncompressedSize, &crc);
    } else {
        produced = 0;
        s = DecodeToFile(file, data, header, &crc, &produced);
    }
    if (s != STATUS_SUCCESS) return s;
    if (produced != header->uncompressedSize || crc != header->crc32)
        return RecordErrorCode(ERROR_CRC, "ExtractEntry", "%s", path);
    return STATUS_SUCCESS;
}

// The MS-DOS date and time are taken as UTC as they stand. A date or time
// that does not convert (month 0, for instance) leaves the time of writing.
void StampEntryTime(HANDLE file, const LocalHeader* header) {
    FILETIME written;
    if (DosDateTimeToFileTime(header->modDate, header->modTime, &written))
        SetFileTime(file, nullptr, nullptr, &written);
}

// GetTempFileNameA takes a directory of at most MAX_PATH - 14 characters
// and adds a name of 11 ("SetXXXX.tmp"), which no package entry has.
constexpr size_t TEMPORARY_DIRECTORY_LIMIT = MAX_PATH - 14;

// Makes a new empty file in the directory of path, so that moving it over
// the target later is a rename within one volume, never a copy. The
// directory keeps its separator: "C:\" must not become "C:".
Status CreateTemporaryBeside(const char* path, char* temporary) {
    size_t directoryLength = (size_t)(FileNamePart(path) - path);
    if (directoryLength > TEMPORARY_DIRECTORY_LIMIT)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "GetTempFileName", "%s", path);
    char directory[PATH_SIZE] = ".";
    if (directoryLength != 0) {
        memcpy(directory, path, directoryLength);
        directory[directoryLength] = '\0';
    }
    UINT unique;
    return OsGetTempFileName(directory, "Set", 0, temporary, &unique);
}

// The failure that made the temporary file useless is the one to report, so
// the ErrorRecord is kept across the delete. It goes through a checked
// handle, as it was made: whatever lies at its name now is deleted only
// when it is that directory's own file. A file that cannot be deleted stays
// behind under its temporary name; the target is untouched either way.
void DeleteTemporary(const char* temporary) {
    KeepingErrorRecord([&] { (void)DeleteCheckedFile(temporary); });
}

}  // namespace

// Writes the entry whose local header is at entry to the file at path. The
// bytes go to a temporary file in the same directory (the named one, or a
// new one that GetTempFileName makes when none is named), which is checked,
// stamped, flushed to the disk and closed, then moved over the target in one
// step. The temporary file is made new, only in that directory, never
// through a link (CreateCheckedFile): a link planted there cannot send the
// bytes elsewhere. a failure at any point before the move leaves an earlier file at
// path as it was, and the temporary file is deleted. Flushing first matters
// for a loss of power: the move is a rename, which the file system may put
// on disk before the data it points to. No local header there is success
// with nothing written. An entry whose header or data would reach past the
// package's end is refused before any file is made.
static Status WriteEntryFileThrough(const uint8_t* entry, const char* path, const char* named) {
    LocalHeader header;
    const uint8_t* data;
    uint32_t length;
    EntryPlace place = LocateEntryData(entry, &header, &data, &length);
    if (place == ENTRY_NO_HEADER) return STATUS_SUCCESS;
    if (place == ENTRY_OUTSIDE)
        return RecordErrorText(0, "The package entry reaches past the end of the package (%s)", path);

    char temporary[PATH_SIZE];
    Status s = STATUS_SUCCESS;
    if (named) {
        CopyText(temporary, sizeof temporary, named);
    } else {
        s = CreateTemporaryBeside(path, temporary);
    }
    if (s != STATUS_SUCCESS) return s;
    HANDLE file;
    s = CreateCheckedFile(temporary, &file);
    if (s != STATUS_SUCCESS) return s;
    s = WriteEntryData(file, data, &header, path);
    if (s == STATUS_SUCCESS) StampEntryTime(file, &header);
    if (s == STATUS_SUCCESS) s = OsFlushFileBuffers(file);
    if (s != STATUS_SUCCESS) KeepingErrorRecord([&] { (void)RemoveThroughHandle(file, temporary, 0); });
    s = CloseFileKeepingStatus(file, s);
    if (s == STATUS_SUCCESS) s = OsMoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (s != STATUS_SUCCESS) DeleteTemporary(temporary);
    return s;
}

Status WriteEntryFile(const uint8_t* entry, const char* path) {
    return WriteEntryFileThrough(entry, path, nullptr);
}

// Joins directory, a backslash and name into path (PATH_SIZE); a result that
// does not fit is refused rather than cut into another path.
static Status JoinEntryPath(const char* directory, const char* name, char* path) {
    size_t directoryLength = strlen(directory);
    size_t nameLength = strlen(name);
    if (directoryLength + 1 + nameLength > PATH_SIZE - 1)
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, "ExtractEntry", "%s\\%s", directory, name);
    memcpy(path, directory, directoryLength);
    path[directoryLength] = '\\';
    memcpy(path + directoryLength + 1, name, nameLength + 1);
    return STATUS_SUCCESS;
}

// Writes the named entry into the directory, as a file of the name the caller
// gave, through the temporary file of the given name in that directory (a
// new one of GetTempFileName's when temporaryName is null). An entry that
// the package does not hold is success with nothing written. The joined
// paths must fit in MAX_PATH; a longer one is refused rather than cut into
// another path.
Status ExtractEntryThrough(const char* entryName, const char* directory, const char* temporaryName) {
    const uint8_t* entry = FindPackageEntry(entryName, nullptr, nullptr, nullptr);
    if (!entry) return STATUS_SUCCESS;
    char path[PATH_SIZE];
    Status s = JoinEntryPath(directory, entryName, path);
    if (s != STATUS_SUCCESS || !temporaryName) return s == STATUS_SUCCESS ? WriteEntryFile(entry, path) : s;
    char temporary[PATH_SIZE];
    s = JoinEntryPath(directory, temporaryName, temporary);
    if (s != STATUS_SUCCESS) return s;
    return WriteEntryFileThrough(entry, path, temporary);
}

Status ExtractEntry(const char* entryName, const char* directory) {
    return ExtractEntryThrough(entryName, directory, nullptr);
}
