// format.cpp -- bounded text formatting and copying
#include "sysops/format.h"

#include <string.h>

namespace {

struct Sink {
    char* out;
    size_t capacity;
    size_t used;    // characters stored
    size_t wanted;  // characters the whole text has
    char dropped;   // the first that did not fit
};

void Put(Sink* sink, char c) {
    if (sink->capacity != 0 && sink->used + 1 < sink->capacity) {
        sink->out[sink->used++] = c;
    } else if (sink->wanted == sink->used) {
        sink->dropped = c;
    }
    sink->wanted++;
}

void PutText(Sink* sink, const char* text) {
    while (*text) Put(sink, *text++);
}

void PutUnsigned(Sink* sink, uint32_t value, unsigned base, bool upper) {
    char digits[12];
    int n = 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are replayed backwards; the body runs once even for 0,
    // which gives "0".
    do {
        digits[n++] = alphabet[value % base];
        value /= base;
    } while (value != 0);
    while (n > 0) Put(sink, digits[--n]);
}

void Format(Sink* sink, const char* format, va_list args) {
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            Put(sink, *p);
            continue;
        }
        p++;
        while (*p == 'l' || *p == 'h') p++;
        switch (*p) {
            case 's': {
                const char* text = va_arg(args, const char*);
                PutText(sink, text ? text : "(null)");
                break;
            }
            case 'd':
            case 'i': {
                int32_t value = va_arg(args, int32_t);
                uint32_t magnitude = (uint32_t)value;
                if (value < 0) {
                    Put(sink, '-');
                    // Negating as unsigned also works for -2147483648, whose magnitude does not
                    // fit an int32_t.
                    magnitude = 0u - magnitude;
                }
                PutUnsigned(sink, magnitude, 10, false);
                break;
            }
            case 'u':
                PutUnsigned(sink, va_arg(args, uint32_t), 10, false);
                break;
            case 'x':
            case 'X':
                PutUnsigned(sink, va_arg(args, uint32_t), 16, *p == 'X');
                break;
            case 'c':
                Put(sink, (char)va_arg(args, int));
                break;
            // A lone % at the end is printed; returning here keeps the loop's p++ from stepping
            // past the terminator.
            case '\0':
                Put(sink, '%');
                return;
            default:  // %% and anything unknown stand for themselves
                if (*p != '%') Put(sink, '%');
                Put(sink, *p);
                break;
        }
    }
}

bool IsContinuationByte(char c) {
    return ((unsigned char)c & 0xC0) == 0x80;
}

// Where a text cut before `next` ends between two UTF-8 characters: its
// first n bytes lose the start of the character that `next` continues.
size_t WholeCharacters(const char* text, size_t n, char next) {
    while (n > 0 && IsContinuationByte(next)) next = text[--n];
    return n;
}

// Appends n characters of text, as many as the capacity takes.
void PutPart(char* out, size_t capacity, size_t* used, const char* text, size_t n) {
    size_t room = capacity - 1 - *used;
    if (n > room) {
        n = room;
        while (n > 0 && IsContinuationByte(text[n])) n--;
    }
    memcpy(out + *used, text, n);
    *used += n;
}

}  // namespace

size_t FormatTextV(char* out, size_t capacity, const char* format, va_list args) {
    Sink sink = {out, capacity, 0, 0, 0};
    Format(&sink, format, args);
    if (sink.wanted > sink.used) sink.used = WholeCharacters(out, sink.used, sink.dropped);
    if (capacity != 0) out[sink.used] = '\0';
    return sink.used;
}

size_t FormatText(char* out, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = FormatTextV(out, capacity, format, args);
    va_end(args);
    return n;
}

size_t FormattedLength(const char* format, va_list args) {
    Sink sink = {nullptr, 0, 0, 0, 0};
    Format(&sink, format, args);
    return sink.wanted;
}

size_t CopyText(char* out, size_t capacity, const char* text) {
    if (capacity == 0) return 0;
    size_t n = 0;
    while (text[n] && n + 1 < capacity) {
        out[n] = text[n];
        n++;
    }
    n = WholeCharacters(out, n, text[n]);
    out[n] = '\0';
    return n;
}

size_t CopyTextCut(char* out, size_t capacity, const char* text, size_t length, size_t most, size_t head) {
    if (capacity == 0) return 0;
    size_t used = 0;
    if (length <= most) {
        PutPart(out, capacity, &used, text, length);
    } else {
        size_t ellipsis = most < 3 ? most : 3;
        if (head > most - ellipsis) head = most - ellipsis;
        size_t tail = length - (most - ellipsis - head);
        while (head > 0 && IsContinuationByte(text[head])) head--;
        while (tail < length && IsContinuationByte(text[tail])) tail++;
        PutPart(out, capacity, &used, text, head);
        PutPart(out, capacity, &used, "...", ellipsis);
        PutPart(out, capacity, &used, text + tail, length - tail);
    }
    out[used] = '\0';
    return used;
}

bool AppendTextWhole(char* out, size_t capacity, const char* text) {
    size_t used = strlen(out);
    size_t add = strlen(text);
    // An exact fit passes: 3 characters plus 4 plus the terminator go into capacity 8.
    if (used + add + 1 > capacity) return false;
    memcpy(out + used, text, add + 1);
    return true;
}

const char* ScanDecimal(const char* text, int32_t* value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') p++;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return nullptr;
    // Unsigned, so that too many digits wrap instead of overflowing a signed integer: 4294967297
    // gives 1.
    uint32_t magnitude = 0;
    while (*p >= '0' && *p <= '9') magnitude = magnitude * 10u + (uint32_t)(*p++ - '0');  // wraps like %d
    *value = (int32_t)(negative ? 0u - magnitude : magnitude);
    return p;
}
