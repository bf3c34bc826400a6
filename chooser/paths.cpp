// paths.cpp -- drive paths taken apart component by component
//
// A drive path begins with a letter, a colon and a backslash (c:\). Its
// components are the texts between backslashes; component 0 is the drive
// (c:), and its depth is the number of levels below the drive's root. A
// network path begins with \\server\share, which is its component 0 as a
// whole: the chooser walks the share as it walks a drive.
#include "chooser/paths.h"

#include <string.h>

#include "sysops/files.h"
#include "sysops/format.h"
#include "sysops/path_roots.h"

static bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A path the chooser can walk: a drive path, a drive alone (c:), or a
// network path.
bool IsFullPath(const char* path) {
    if (IsLetter(path[0]) && path[1] == ':' && path[2] == '\0') return true;
    return IsDrivePath(path) || ShareNameLength(path) != 0;
}

// Where component 0 ends: at the backslash after it, or at the end.
static const char* FirstComponentEnd(const char* path) {
    size_t share = ShareNameLength(path);
    if (share != 0) return path + share;
    const char* p = path;
    while (*p != '\0' && *p != '\\') p++;
    return p;
}

// Copies the text from `position` up to the next backslash or the end into
// `component` (cut to `capacity`). Returns where the next component starts:
// after that backslash, or at the end; none when `position` already was at
// the end. A trailing backslash therefore adds no empty component, and a
// doubled one gives an empty component between the two.
const char* NextPathComponent(const char* position, char* component, size_t capacity) {
    const char* p = position;
    size_t used = 0;
    while (*p != '\0' && *p != '\\') {
        if (used + 1 < capacity) component[used++] = *p;
        p++;
    }
    if (capacity != 0) component[used] = '\0';
    if (*p == '\\') return p + 1;
    return p == position ? nullptr : p;
}

// Component 0 into `component` (cut to `capacity`), the whole \\server\share
// of a network path included; returns where the next component starts, as
// NextPathComponent does.
const char* FirstPathComponent(const char* path, char* component, size_t capacity) {
    size_t share = ShareNameLength(path);
    if (share == 0) return NextPathComponent(path, component, capacity);
    CopyText(component, capacity, path);
    if (share < capacity) component[share] = '\0';
    return path[share] == '\\' ? path + share + 1 : path + share;
}

// The first component with one backslash after it: C:\Program Files gives
// C:\, \\server\share\a gives \\server\share\, an empty path a lone backslash.
Status DriveRootOf(const char* path, char* root, size_t capacity) {
    FirstPathComponent(path, root, capacity);
    AppendTextWhole(root, capacity, "\\");
    return STATUS_SUCCESS;
}

// Backslashes followed by another character, counted from `from`: each
// begins one more component.
static int32_t CountInnerSeparators(const char* from) {
    int32_t count = 0;
    for (const char* p = from; *p != '\0'; p++) {
        if (*p == '\\' && p[1] != '\0') count++;
    }
    return count;
}

// The depth of a drive path: c:\ 0, c:\a and c:\a\ 1, c:\a\b 2. Any other
// path has depth 0.
Status PathDepth(const char* path, int32_t* depth) {
    int32_t levels = IsDrivePath(path) ? CountInnerSeparators(path + 2) : 0;
    if (depth) *depth = levels;
    return STATUS_SUCCESS;
}

// The number of components after the first: the same as PathDepth for a
// drive path, and for a network path the levels below its share.
int32_t ComponentDepth(const char* path) {
    return CountInnerSeparators(FirstComponentEnd(path));
}

// Where component n begins: the start of the path for 0, else the position
// after the n-th backslash counted as ComponentDepth counts them; the end of
// the path when it has fewer components.
const char* ComponentStart(const char* path, int32_t n) {
    if (n <= 0) return path;
    int32_t seen = 0;
    const char* p = FirstComponentEnd(path);
    for (; *p != '\0'; p++) {
        if (*p == '\\' && p[1] != '\0' && ++seen == n) return p + 1;
    }
    return p;
}

static int32_t KindOf(const char* path) {
    int32_t kind = PATH_NONE;
    ProbePath(path, &kind);
    return kind;
}

// Appends the components from `next` on to `destination` while each longer
// prefix exists; the first that is missing, or does not fit, is taken off
// again and ends the walk.
static void AppendExistingComponents(char* destination, const char* next) {
    char component[PATH_SIZE];
    while ((next = NextPathComponent(next, component, sizeof component)) != nullptr) {
        size_t mark = strlen(destination);
        bool separated = mark != 0 && destination[mark - 1] == '\\';
        if ((!separated && !AppendTextWhole(destination, PATH_SIZE, "\\")) ||
            !AppendTextWhole(destination, PATH_SIZE, component) || KindOf(destination) == PATH_NONE) {
            destination[mark] = '\0';
            return;
        }
    }
}

// Reduces a typed path to its longest prefix that exists (a file counts as
// found). The first component and its backslash stay whether they exist or
// not, so a drive letter without a drive, or a share that cannot be reached,
// is kept. A text that is not a full path (relative, or from the root of the
// current drive) is not walked: it would make the chooser hand back a path
// that is no place of its own, or "\". It and an empty result become c:\.
// `destination` holds PATH_SIZE bytes; a component that would not fit ends
// the reduction as a missing one does.
Status NormaliseInitialPath(char* destination, const char* path) {
    destination[0] = '\0';
    char component[PATH_SIZE];
    const char* next = IsFullPath(path) ? FirstPathComponent(path, component, sizeof component) : nullptr;
    if (next && strlen(component) + 2 <= PATH_SIZE) {
        CopyText(destination, PATH_SIZE, component);
        AppendTextWhole(destination, PATH_SIZE, "\\");
        if (KindOf(destination) != PATH_NONE) AppendExistingComponents(destination, next);
    }
    if (destination[0] == '\0') CopyText(destination, PATH_SIZE, "c:\\");
    return STATUS_SUCCESS;
}
