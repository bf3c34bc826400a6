// report.cpp -- the lines behind the uninstaller's final message, and the
// message made of them: what could not be removed first, then what was,
// summed up by the table below so that the message fits any screen
#include "uninstall/report.h"

#include <string.h>

#include "sysops/format.h"
#include "sysops/status.h"

UninstallReport uninstallReport;

namespace {

// The message box, measured under Wine at 96 DPI: 94 pixels high without
// its text and 13 more for each row of it; it wraps its text at 216 to 264
// pixels, some 36 to 45 characters, and grows wider for a longer word.
// Counted at 30 characters a row, 22 rows keep the box within 400 pixels
// (380) at 96 DPI; a larger scale makes the screen's pixels smaller with it.
constexpr int32_t MESSAGE_ROWS = 22;
constexpr size_t ROW_CHARACTERS = 30;
// A longer item is named with its middle cut out (its start and its name
// stay), a longer note or why cut at its end, and cut further, to no less
// than NOTE_LEAST characters, where the rows left need it: one line takes a
// few rows at most, and the rows left decide how many are named.
constexpr size_t ITEM_CHARACTERS = 64;
constexpr size_t ITEM_HEAD = 20;  // of a cut item, the characters before "..."
constexpr size_t NOTE_CHARACTERS = 140;
constexpr size_t NOTE_LEAST = 24;

constexpr int32_t NOT_REMOVED = 0;
constexpr int32_t REMOVED = 1;
constexpr int32_t SECTIONS = 2;
const char* const SECTION_HEADINGS[SECTIONS] = {"Not removed:", "Removed:"};

struct SummaryRule {
    int32_t kind;
    int32_t section;
    const char* line;     // a named line, from the item and the note; none: the kind is only counted
    int32_t namedAtMost;  // lines named at most, rows allowing
    const char* one;      // the noun that counts what is not named, for one and for more;
    const char* many;     // none: "(and N more)"
};

// In the order of the message. What is not removed comes first: what the
// user may have to act on (failures), then what was left on purpose; what
// is not named of it ends the list as "(and N more)". Of what was removed,
// files and folders are named, rows allowing, and the rest counted, with
// the registry values and keys, on one line.
const SummaryRule RULES[] = {
    {REPORT_FAILED, NOT_REMOVED, "Could not remove %s: %s", 4, nullptr, nullptr},
    {REPORT_KEPT, NOT_REMOVED, "Kept %s: %s.", 4, nullptr, nullptr},
    {REPORT_SKIPPED, NOT_REMOVED, "Skipped \"%s\": %s.", 4, nullptr, nullptr},
    {REPORT_FILE, REMOVED, "%s%s", 4, "file", "files"},
    {REPORT_FOLDER, REMOVED, "%s%s", 3, "folder", "folders"},
    {REPORT_VALUE, REMOVED, nullptr, 0, "registry value", "registry values"},
    {REPORT_KEY, REMOVED, nullptr, 0, "registry key", "registry keys"},
};
constexpr int32_t RULE_COUNT = sizeof RULES / sizeof RULES[0];
static_assert(RULE_COUNT == REPORT_KINDS);

const SummaryRule* RuleOf(int32_t kind) {
    for (const SummaryRule& rule : RULES)
        if (rule.kind == kind) return &rule;
    return nullptr;
}

//--- the lines

constexpr char KIND_BASE = '0';
// Of an item, the bytes kept in a line: a whole log line's text (517
// characters) in UTF-8, so that a cut item keeps its true name at its end.
constexpr size_t ITEM_KEPT = 3 * 517;
constexpr size_t NOTE_KEPT = 300;

// Appends up to `limit` characters of text; control characters (a log line
// may hold any) become blanks, so that the tab and the line feed between
// the parts keep their meaning.
void AppendCleaned(char* line, size_t capacity, size_t* used, const char* text, size_t limit) {
    size_t n = 0;
    for (; text[n] != '\0' && n < limit && *used + 1 < capacity; n++) {
        unsigned char c = (unsigned char)text[n];
        line[(*used)++] = c < 0x20 ? ' ' : (char)c;
    }
    // A text cut short ends before the character it was cut in, so that
    // the message never holds half a UTF-8 sequence.
    if (text[n] != '\0')
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) {
            n--;
            (*used)--;
        }
    line[*used] = '\0';
}

// One stored line, read in place: where its item and its note begin and
// end, and where the next line begins.
struct StoredLine {
    int32_t kind;
    const char* item;
    size_t itemLength;
    const char* note;
    size_t noteLength;
    const char* next;
};

bool ReadStoredLine(const char* at, StoredLine* line) {
    if (*at == '\0') return false;
    line->kind = at[0] - KIND_BASE;
    line->item = at + 1;
    const char* tab = strchr(line->item, '\t');
    const char* end = strchr(line->item, '\n');
    if (!tab || !end || tab > end) return false;  // the buffer only ever holds whole lines
    line->itemLength = (size_t)(tab - line->item);
    line->note = tab + 1;
    line->noteLength = (size_t)(end - line->note);
    line->next = end + 1;
    return true;
}

bool HasLine(int32_t kind, const char* item) {
    StoredLine line;
    size_t length = strlen(item);
    for (const char* at = uninstallReport.lines; ReadStoredLine(at, &line); at = line.next) {
        if (line.kind == kind && line.itemLength == length && memcmp(line.item, item, length) == 0) return true;
    }
    return false;
}

// Counts the line, and keeps it when its kind is named and it fits.
void AddLine(int32_t kind, const char* item, const char* note) {
    const SummaryRule* rule = RuleOf(kind);
    if (!rule) return;
    uninstallReport.counts[kind]++;
    if (rule->section == NOT_REMOVED) uninstallReport.problemCount++;
    if (!rule->line) return;
    char line[ITEM_KEPT + NOTE_KEPT + 4];
    size_t used = 0;
    line[used++] = (char)(KIND_BASE + kind);
    AppendCleaned(line, sizeof line, &used, item, ITEM_KEPT);
    line[used++] = '\t';
    AppendCleaned(line, sizeof line, &used, note ? note : "", NOTE_KEPT);
    line[used++] = '\n';
    line[used] = '\0';
    (void)AppendTextWhole(uninstallReport.lines, sizeof uninstallReport.lines, line);
}

//--- the message

struct Message {
    char* text;
    size_t capacity;
    int32_t rows;  // counted as ROW_CHARACTERS a row
};

int32_t RowsOf(const char* line) {
    size_t length = strlen(line);
    return length == 0 ? 1 : (int32_t)((length + ROW_CHARACTERS - 1) / ROW_CHARACTERS);
}

void AddMessageLine(Message* message, const char* line) {
    if (AppendTextWhole(message->text, message->capacity, line))
        (void)AppendTextWhole(message->text, message->capacity, "\r\n");
    message->rows += RowsOf(line);
}

// The item as named: whole, or its first ITEM_HEAD characters, "..." and its
// end, ITEM_CHARACTERS in all.
void ShortenItem(const char* item, size_t length, char* out, size_t capacity) {
    CopyTextCut(out, capacity, item, length, ITEM_CHARACTERS, ITEM_HEAD);
}

// The named line of a stored line in at most `rows` rows: the item
// shortened, the note as long as the rows allow. False when even the
// shortest note does not fit.
bool NamedLine(const SummaryRule& rule, const StoredLine& line, int32_t rows, char* text, size_t capacity) {
    char item[ITEM_CHARACTERS + 1];
    ShortenItem(line.item, line.itemLength, item, sizeof item);
    size_t most = NOTE_CHARACTERS;
    for (;;) {
        char note[NOTE_CHARACTERS + 1];
        CopyTextCut(note, sizeof note, line.note, line.noteLength, most, most);  // cut at its end
        FormatText(text, capacity, rule.line, item, note);
        size_t length = strlen(text);
        if (RowsOf(text) <= rows) return true;
        size_t room = (size_t)(rows > 0 ? rows : 0) * ROW_CHARACTERS;
        size_t noteLength = strlen(note);
        if (length - noteLength + NOTE_LEAST > room || noteLength <= NOTE_LEAST) return false;
        size_t shorter = room - (length - noteLength);  // the note's room in the rows
        most = shorter < noteLength ? shorter : noteLength - 1;
        if (most < NOTE_LEAST) most = NOTE_LEAST;
    }
}

bool SectionHasLines(int32_t section) {
    for (const SummaryRule& rule : RULES)
        if (rule.section == section && uninstallReport.counts[rule.kind] != 0) return true;
    return false;
}

// What the section's lists leave unnamed, counted: "2 more files, 1 folder,
// 13 registry values and 3 registry keys." (`named` lines of each kind were
// named); empty when nothing is left to count. With `named` null, the
// longest it can be: every kind with lines counted as "more".
void CountedLine(int32_t section, const int32_t* named, char* out, size_t capacity) {
    out[0] = '\0';
    int32_t parts = 0;
    for (const SummaryRule& rule : RULES) {
        int32_t left = uninstallReport.counts[rule.kind] - (named ? named[rule.kind] : 0);
        if (rule.section == section && rule.one && left > 0) parts++;
    }
    int32_t written = 0;
    for (const SummaryRule& rule : RULES) {
        int32_t count = uninstallReport.counts[rule.kind];
        int32_t left = count - (named ? named[rule.kind] : 0);
        if (rule.section != section || !rule.one || left <= 0) continue;
        const char* joint = written == 0 ? "" : written + 1 == parts ? " and " : ", ";
        bool more = rule.line && (!named || named[rule.kind] != 0);
        char part[96];
        FormatText(part, sizeof part, "%s%d %s%s", joint, left, more ? "more " : "", left == 1 ? rule.one : rule.many);
        (void)AppendTextWhole(out, capacity, part);
        written++;
    }
    if (parts != 0) (void)AppendTextWhole(out, capacity, ".");
}

// Whether any kind of the section ends its list as "(and N more)".
bool HasMoreLine(int32_t section) {
    for (const SummaryRule& rule : RULES)
        if (rule.section == section && rule.line && !rule.one && uninstallReport.counts[rule.kind] != 0) return true;
    return false;
}

// The rows a section takes at most besides its named lines: the heading
// after a blank row, the "more" line and the longest counted line; a
// section without lines takes none, except the removed one, which then says
// that nothing was.
int32_t FrameRows(int32_t section) {
    if (!SectionHasLines(section)) return section == REMOVED ? 2 : 0;
    char counted[256];
    CountedLine(section, nullptr, counted, sizeof counted);
    return 2 + (HasMoreLine(section) ? 1 : 0) + (counted[0] ? RowsOf(counted) : 0);
}

// The section's heading, its named lines while rows are left (`reserve` of
// them kept for the sections after it), then what is not named: "(and N
// more)", and the counted line.
void AddSection(Message* message, int32_t section, int32_t reserve) {
    if (!SectionHasLines(section)) {
        if (section == REMOVED) {
            AddMessageLine(message, "");
            AddMessageLine(message, "Nothing was removed.");
        }
        return;
    }
    int32_t frame = FrameRows(section);
    AddMessageLine(message, "");
    AddMessageLine(message, SECTION_HEADINGS[section]);
    int32_t left = frame - 2 + reserve;  // the rows that must stay free for the rest
    int32_t named[REPORT_KINDS] = {};
    int32_t more = 0;
    for (const SummaryRule& rule : RULES) {
        if (rule.section != section || !rule.line) continue;
        StoredLine line;
        for (const char* at = uninstallReport.lines; ReadStoredLine(at, &line); at = line.next) {
            if (line.kind != rule.kind || named[rule.kind] == rule.namedAtMost) continue;
            char text[ITEM_CHARACTERS + NOTE_CHARACTERS + 64];
            if (!NamedLine(rule, line, MESSAGE_ROWS - message->rows - left, text, sizeof text)) continue;
            AddMessageLine(message, text);
            named[rule.kind]++;
        }
        if (!rule.one) more += uninstallReport.counts[rule.kind] - named[rule.kind];
    }
    if (more != 0) {
        char line[64];
        FormatText(line, sizeof line, "(and %d more)", more);
        AddMessageLine(message, line);
    }
    char counted[256];
    CountedLine(section, named, counted, sizeof counted);
    if (counted[0]) AddMessageLine(message, counted);
}

}  // namespace

void ClearReport() {
    memset(&uninstallReport, 0, sizeof uninstallReport);
}

void ReportRemoved(int32_t kind, const char* item, const char* note) {
    AddLine(kind, item, note);
}

// A line of the log that the installation could not have written.
void ReportSkipped(const char* line, const char* why) {
    AddLine(REPORT_SKIPPED, line, why);
}

void ReportKept(const char* item, const char* why) {
    AddLine(REPORT_KEPT, item, why);
}

// The ErrorRecord describes why, on one line: each line break becomes one
// blank. An item whose removal failed before (a line seen twice) is named
// and counted once.
void ReportFailure(const char* item) {
    if (HasLine(REPORT_FAILED, item)) return;
    char why[ERROR_TEXT_SIZE];
    size_t n = 0;
    for (const char* p = errorRecord.text; *p && n < sizeof why - 1; p++) {
        if (*p == '\n' && n > 0 && why[n - 1] == ' ') continue;
        why[n++] = *p == '\r' || *p == '\n' ? ' ' : *p;
    }
    why[n] = '\0';
    AddLine(REPORT_FAILED, item, why);
}

/* The heading; when the system refused a removal, where the uninstaller
   was kept to be run again; then the sections of the summary table, each
   naming as many lines as the rows left allow. Every line is counted in
   rows of ROW_CHARACTERS characters: the heading and that sentence take at
   most 8, the sections' headings, "more" line and counted lines at most 3
   and 5, and the named lines only what is left of MESSAGE_ROWS, so that the
   box the message is shown in stays within 400 pixels at 96 DPI. */
size_t ComposeFinalMessage(const char* directory, char* message, size_t capacity) {
    if (capacity == 0) return 0;
    message[0] = '\0';
    Message composed = {message, capacity, 0};
    const UninstallReport& r = uninstallReport;
    if (r.problemCount == 0) {
        AddMessageLine(&composed, "Tamberlyn's Dizedudeviro has been removed from your computer.");
    } else {
        AddMessageLine(&composed, "Tamberlyn's Dizedudeviro could not be removed completely.");
        if (r.counts[REPORT_FAILED] != 0) {
            char place[ITEM_CHARACTERS + 1];
            ShortenItem(directory, strlen(directory), place, sizeof place);
            char again[ITEM_CHARACTERS + 160];
            FormatText(again, sizeof again,
                       "install.log and Uninstall.exe were kept in %s: run Uninstall.exe there again once the items "
                       "below can be removed.",
                       place);
            AddMessageLine(&composed, again);
        }
    }
    for (int32_t section = 0; section < SECTIONS; section++) {
        int32_t reserve = 0;
        for (int32_t later = section + 1; later < SECTIONS; later++) reserve += FrameRows(later);
        AddSection(&composed, section, reserve);
    }
    return strlen(message);
}
