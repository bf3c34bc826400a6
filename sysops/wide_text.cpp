// wide_text.cpp -- UTF-8 to UTF-16 and back, with our own coder
//
// The system's own conversions are not used, since they differ between the
// Windows releases the program runs on. MultiByteToWideChar with
// MB_ERR_INVALID_CHARS refuses overlong forms and encoded surrogates on Vista
// and later (and under Wine 8), while the releases before Vista encode and
// decode surrogate halves, as their documentation says. WideCharToMultiByte
// turns an unpaired surrogate into U+FFFD unless given WC_ERR_INVALID_CHARS,
// a flag that XP does not have: two different names would come back as one.
#include "sysops/wide_text.h"

#include <string.h>

#include "sysops/format.h"

namespace {

constexpr uint32_t SURROGATE_FIRST = 0xD800;
constexpr uint32_t LOW_SURROGATE_FIRST = 0xDC00;
constexpr uint32_t SURROGATE_LAST = 0xDFFF;

// Room for the detail of a failure: the ErrorRecord keeps less than this.
constexpr size_t DETAIL_SIZE = ERROR_TEXT_SIZE;

const char HEX_DIGITS[] = "0123456789ABCDEF";

bool IsHighSurrogate(uint32_t unit) {
    return unit >= SURROGATE_FIRST && unit < LOW_SURROGATE_FIRST;
}

bool IsLowSurrogate(uint32_t unit) {
    return unit >= LOW_SURROGATE_FIRST && unit <= SURROGATE_LAST;
}

// Appends piece to the terminated detail when the whole of it fits, so that
// the detail is never cut inside a character or an escape.
bool AppendPiece(char* detail, size_t* used, const char* piece, size_t n) {
    if (*used + n + 1 > DETAIL_SIZE) return false;
    memcpy(detail + *used, piece, n);
    *used += n;
    detail[*used] = '\0';
    return true;
}

// The text for a failure's detail: its well-formed characters as they are,
// every other byte as \xNN, so that the record itself stays UTF-8 and shows
// which byte was refused.
void DescribeUtf8(const char* text, char* detail) {
    size_t used = 0;
    detail[0] = '\0';
    while (*text) {
        uint32_t codePoint = 0;
        size_t n = DecodeUtf8(text, (size_t)-1, &codePoint);
        if (n == 0) {
            unsigned byte = (unsigned char)*text;
            const char piece[4] = {'\\', 'x', HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 15]};
            if (!AppendPiece(detail, &used, piece, 4)) return;
            text++;
            continue;
        }
        if (!AppendPiece(detail, &used, text, n)) return;
        text += n;
    }
}

// The same for UTF-16: an unpaired surrogate shows as \uDXXX.
void DescribeWide(const WCHAR* text, size_t length, char* detail) {
    size_t used = 0;
    detail[0] = '\0';
    for (size_t i = 0; i < length && text[i] != 0; i++) {
        uint32_t unit = text[i];
        char piece[8];
        size_t n = 0;
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
            n = EncodeUtf8(0x10000 + ((unit - SURROGATE_FIRST) << 10) + (text[i + 1] - LOW_SURROGATE_FIRST), piece);
            i++;
        } else if (unit >= SURROGATE_FIRST && unit <= SURROGATE_LAST) {
            n = FormatText(piece, sizeof piece, "\\u%X", (unsigned)unit);
        } else {
            n = EncodeUtf8(unit, piece);
        }
        if (!AppendPiece(detail, &used, piece, n)) return;
    }
}

}  // namespace

//--- characters

/* The well-formed sequences (Unicode, table 3-7), by their first byte:
     00..7F            one byte
     C2..DF            80..BF
     E0                A0..BF  80..BF          (E0 80..9F would be overlong)
     E1..EC, EE..EF    80..BF  80..BF
     ED                80..9F  80..BF          (ED A0..BF are surrogates)
     F0                90..BF  80..BF  80..BF  (F0 80..8F would be overlong)
     F1..F3            80..BF  80..BF  80..BF
     F4                80..8F  80..BF  80..BF  (F4 90.. is above U+10FFFF)
   C0, C1 and F5..FF begin nothing, and 80..BF only continue. A terminator
   is no continuation byte, so a terminated text is never read past its end
   even when `available` is unbounded. */
size_t DecodeUtf8(const char* text, size_t available, uint32_t* codePoint) {
    if (available == 0) return 0;
    const unsigned char* p = (const unsigned char*)text;
    unsigned first = p[0];
    if (first < 0x80) {
        *codePoint = first;
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0F;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; i++) {
        if (i >= available) return 0;
        unsigned next = p[i];
        if (next < low || next > high) return 0;
        low = 0x80;
        high = 0xBF;
        value = value << 6 | (next & 0x3F);
    }
    *codePoint = value;
    return length;
}

size_t EncodeUtf8(uint32_t codePoint, char* out) {
    if (codePoint < 0x80) {
        out[0] = (char)codePoint;
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = (char)(0xC0 | codePoint >> 6);
        out[1] = (char)(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = (char)(0xE0 | codePoint >> 12);
        out[1] = (char)(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = (char)(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | codePoint >> 18);
    out[1] = (char)(0x80 | (codePoint >> 12 & 0x3F));
    out[2] = (char)(0x80 | (codePoint >> 6 & 0x3F));
    out[3] = (char)(0x80 | (codePoint & 0x3F));
    return 4;
}

size_t EncodeUtf16(uint32_t codePoint, WCHAR* out) {
    if (codePoint < 0x10000) {
        out[0] = (WCHAR)codePoint;
        return 1;
    }
    out[0] = (WCHAR)(SURROGATE_FIRST + ((codePoint - 0x10000) >> 10));
    out[1] = (WCHAR)(LOW_SURROGATE_FIRST + ((codePoint - 0x10000) & 0x3FF));
    return 2;
}

// The system's limits on names (MAX_PATH, the install path's 244) count
// UTF-16 units: a character beyond U+FFFF is two.
size_t Utf16Length(const char* text) {
    size_t units = 0;
    while (*text) {
        uint32_t codePoint = 0;
        size_t n = DecodeUtf8(text, (size_t)-1, &codePoint);
        if (n == 0) n = 1;
        units += n == 4 ? 2 : 1;
        text += n;
    }
    return units;
}

//--- conversions

/* Both directions refuse rather than cut or replace: a name cut short or
   with a character replaced names another file. Before anything is written
   the whole text is checked, so that invalid text is reported as such even
   when it would not fit either; then what does not fit in `capacity` units
   or bytes, terminator included, is refused with ERROR_FILENAME_EXCED_RANGE
   and the text as detail, as every path that is too long is. Invalid text
   fails with ERROR_NO_UNICODE_TRANSLATION, the system's code for it, and
   the text with each refused byte or unit escaped. On failure out holds an
   empty text (when capacity > 0), so that nothing of the name is handed
   on. */
Status Utf8ToWide(const char* text, WCHAR* out, size_t capacity, const char* operation) {
    if (capacity > 0) out[0] = 0;
    size_t units = 0;
    for (const char* p = text; *p;) {
        uint32_t codePoint = 0;
        size_t n = DecodeUtf8(p, (size_t)-1, &codePoint);
        if (n == 0) {
            char detail[DETAIL_SIZE];
            DescribeUtf8(text, detail);
            return RecordErrorCode(ERROR_NO_UNICODE_TRANSLATION, operation, "%s", detail);
        }
        units += codePoint >= 0x10000 ? 2 : 1;
        p += n;
    }
    if (units >= capacity) return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, operation, "%s", text);
    size_t used = 0;
    for (const char* p = text; *p;) {
        uint32_t codePoint = 0;
        p += DecodeUtf8(p, (size_t)-1, &codePoint);
        used += EncodeUtf16(codePoint, out + used);
    }
    out[used] = 0;
    return STATUS_SUCCESS;
}

Status WideToUtf8(const WCHAR* text, char* out, size_t capacity, const char* operation) {
    return WideCountToUtf8(text, (size_t)-1, out, capacity, operation);
}

/* The first `length` units of text, or those before a terminator among
   them (a registry value may or may not hold its own). An unpaired
   surrogate, which the file system and the registry allow in a name but
   which is no character, is refused: encoding it (as WTF-8 does) would put
   bytes into the program's text that the conversion back must then accept
   as well, which is the surrogate form that Utf8ToWide refuses; and a name
   that only a program writing raw UTF-16 can make is nothing a user chose
   (Wine cannot make one at all: CreateDirectoryW fails with code 2).
   A caller that lists names must count such a name as present (a folder
   holding one is not empty), never pass over it as absent. */
Status WideCountToUtf8(const WCHAR* text, size_t length, char* out, size_t capacity, const char* operation) {
    if (capacity > 0) out[0] = '\0';
    size_t bytes = 0;
    size_t units = 0;
    for (; units < length && text[units] != 0; units++) {
        uint32_t unit = text[units];
        if (IsHighSurrogate(unit) && units + 1 < length && IsLowSurrogate(text[units + 1])) {
            bytes += 4;
            units++;
        } else if (unit >= SURROGATE_FIRST && unit <= SURROGATE_LAST) {
            char detail[DETAIL_SIZE];
            DescribeWide(text, length, detail);
            return RecordErrorCode(ERROR_NO_UNICODE_TRANSLATION, operation, "%s", detail);
        } else {
            bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
    }
    if (bytes >= capacity) {
        char detail[DETAIL_SIZE];
        DescribeWide(text, units, detail);
        return RecordErrorCode(ERROR_FILENAME_EXCED_RANGE, operation, "%s", detail);
    }
    size_t used = 0;
    for (size_t i = 0; i < units; i++) {
        uint32_t unit = text[i];
        if (IsHighSurrogate(unit)) {
            unit = 0x10000 + ((unit - SURROGATE_FIRST) << 10) + (text[i + 1] - LOW_SURROGATE_FIRST);
            i++;
        }
        used += EncodeUtf8(unit, out + used);
    }
    out[used] = '\0';
    return STATUS_SUCCESS;
}
