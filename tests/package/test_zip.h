// test_zip.h -- small ZIP archives assembled field by field for the package
// tests, with every field open to a case that wants it wrong; and helpers for
// the test directories on C:
#ifndef TESTS_PACKAGE_TEST_ZIP_H
#define TESTS_PACKAGE_TEST_ZIP_H

#include <windows.h>
#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>
#include "tests/common/system_message.h"
#include "tests/common/test_files.h"

struct TestEntry {
    std::string name;
    std::string data;  // the bytes as they stand in the archive (already deflated when method != 0)
    uint16_t method = 0;
    int64_t uncompressedSize = -1;  // -1: data's length
    int64_t compressedSize = -1;    // -1: data's length
    int64_t crc = -1;               // -1: CRC-32 of data (give the original's for deflated data)
    uint16_t date = 0x3D18;         // 24 August 2010
    uint16_t time = 0x71B6;         // 14:13:44
    size_t localExtra = 0;
    size_t centralExtra = 0;
    std::string centralName;  // empty: the same as name
    bool breakLocalSignature = false;
    uint16_t flags = 0;  // general-purpose flags, in both headers
};

struct TestZip {
    std::string bytes;
    std::vector<size_t> localAt;    // offset of each entry's local header
    std::vector<size_t> centralAt;  // offset of each central header
    size_t endAt = 0;               // offset of the end record
};

inline void PutLe16(std::string& out, uint32_t v) {
    out += (char)(v & 0xFF);
    out += (char)((v >> 8) & 0xFF);
}

inline void PutLe32(std::string& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

inline void SetLe32(std::string& bytes, size_t at, uint32_t v) {
    std::string four;
    PutLe32(four, v);
    bytes.replace(at, 4, four);
}

inline void SetLe16(std::string& bytes, size_t at, uint32_t v) {
    std::string two;
    PutLe16(two, v);
    bytes.replace(at, 2, two);
}

// entryCount < 0: the true number of entries in the end record.
inline TestZip BuildZip(const std::vector<TestEntry>& entries, const std::string& comment = "",
                        int entryCount = -1) {
    TestZip zip;
    std::string central;
    for (const TestEntry& e : entries) {
        uint32_t uncompressed = (uint32_t)(e.uncompressedSize < 0 ? e.data.size() : e.uncompressedSize);
        uint32_t compressed = (uint32_t)(e.compressedSize < 0 ? e.data.size() : e.compressedSize);
        uint32_t crc = e.crc >= 0 ? (uint32_t)e.crc
                                  : (uint32_t)crc32(0, (const Bytef*)e.data.data(), (uInt)e.data.size());
        zip.localAt.push_back(zip.bytes.size());
        std::string& b = zip.bytes;
        PutLe32(b, e.breakLocalSignature ? 0x04034B51 : 0x04034B50);
        PutLe16(b, 20);
        PutLe16(b, e.flags);
        PutLe16(b, e.method);
        PutLe16(b, e.time);
        PutLe16(b, e.date);
        PutLe32(b, crc);
        PutLe32(b, compressed);
        PutLe32(b, uncompressed);
        PutLe16(b, (uint32_t)e.name.size());
        PutLe16(b, (uint32_t)e.localExtra);
        b += e.name;
        b += std::string(e.localExtra, '\x11');
        b += e.data;

        const std::string& name = e.centralName.empty() ? e.name : e.centralName;
        std::string c;
        PutLe32(c, 0x02014B50);
        PutLe16(c, 20);
        PutLe16(c, 20);
        PutLe16(c, e.flags);
        PutLe16(c, e.method);
        PutLe16(c, e.time);
        PutLe16(c, e.date);
        PutLe32(c, crc);
        PutLe32(c, compressed);
        PutLe32(c, uncompressed);
        PutLe16(c, (uint32_t)name.size());
        PutLe16(c, (uint32_t)e.centralExtra);
        PutLe16(c, 0);
        PutLe16(c, 0);
        PutLe16(c, 0);
        PutLe32(c, 0x20);
        PutLe32(c, (uint32_t)zip.localAt.back());
        c += name;
        c += std::string(e.centralExtra, '\x22');
        central += c;
    }
    size_t centralOffset = zip.bytes.size();
    for (size_t i = 0, at = centralOffset; i < entries.size(); i++) {
        zip.centralAt.push_back(at);
        const std::string& name = entries[i].centralName.empty() ? entries[i].name : entries[i].centralName;
        at += 46 + name.size() + entries[i].centralExtra;
    }
    zip.bytes += central;
    zip.endAt = zip.bytes.size();
    uint32_t count = (uint32_t)(entryCount < 0 ? entries.size() : entryCount);
    std::string& b = zip.bytes;
    PutLe32(b, 0x06054B50);
    PutLe16(b, 0);
    PutLe16(b, 0);
    PutLe16(b, count);
    PutLe16(b, count);
    PutLe32(b, (uint32_t)central.size());
    PutLe32(b, (uint32_t)centralOffset);
    PutLe16(b, (uint32_t)comment.size());
    b += comment;
    return zip;
}

// A raw deflate stream (no zlib wrapper) of the text.
inline std::string RawDeflate(const std::string& text) {
    z_stream s = {};
    deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, (uLong)text.size()) + 16, '\0');
    s.next_in = (Bytef*)text.data();
    s.avail_in = (uInt)text.size();
    s.next_out = (Bytef*)out.data();
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// A resource of the test executable, as bytes.
inline std::string ResourceBytes(const char* name, const char* type) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return std::string();
    const char* data = (const char*)LockResource(LoadResource(module, found));
    return std::string(data, SizeofResource(module, found));
}

//--- test directories

// C:\tests\package\<name>, empty.
inline std::string FreshDirectory(const std::string& name) {
    CreateDirectoryA("C:\\tests", nullptr);
    CreateDirectoryA("C:\\tests\\package", nullptr);
    std::string path = "C:\\tests\\package\\" + name;
    RemoveTree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

inline std::string ReadWholeFile(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out;
    char buffer[65536];
    DWORD got;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got != 0) out.append(buffer, got);
    CloseHandle(f);
    return out;
}

// Last-write time in UTC as "YYYY-MM-DD HH:MM:SS", "<missing>" without a file.
inline std::string LastWriteUtc(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return "<missing>";
    SYSTEMTIME t;
    FileTimeToSystemTime(&data.ftLastWriteTime, &t);
    char text[32];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

#endif
