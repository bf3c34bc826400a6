// check.cpp -- the start-up check of the package's structure: the records
// that the install will read are there, whole and of a kind it can write
#include "package/check.h"

#include "package/package.h"

// The end record was found and names a directory inside the package. A
// package that Windows could not hand out leaves the view without an end.
Status CheckPackageView() {
    if (!packageView.end) return RecordErrorText(0, "no package");
    if (!packageView.endRecordAt) return RecordErrorText(0, "the package has no end record");
    if (!packageView.centralStart) return RecordErrorText(0, "the package has no central directory");
    return STATUS_SUCCESS;
}

// The entry has a central header whose local header carries its signature
// and whose header and data lie wholly inside the package, as extraction
// reads them. An entry shown in place must be stored, since its bytes are
// shown as they lie. An entry to be written must be neither encrypted nor
// followed by a data descriptor: the sizes in its local header cannot be
// trusted then, and the file would come out empty or wrong. Both headers'
// flags count. Only structure is looked at: nothing is inflated or summed.
// The failure text names the problem in plain words.
Status CheckPackageEntry(const char* name, EntryUse use) {
    const uint8_t* central = FindCentralHeader(name);
    if (!central) return RecordErrorText(0, "the package has no entry %s", name);
    CentralHeader c = ReadCentralHeader(central + 4);
    if (c.localHeaderOffset >= packageView.size)
        return RecordErrorText(0, "the entry %s points outside the package", name);
    LocalHeader h;
    const uint8_t* data;
    uint32_t length;
    EntryPlace place = LocateEntryData(packageView.base + c.localHeaderOffset, &h, &data, &length);
    if (place == ENTRY_NO_HEADER) return RecordErrorText(0, "the entry %s has no local header", name);
    if (place == ENTRY_OUTSIDE) return RecordErrorText(0, "the entry %s reaches past the end of the package", name);
    if (use == ENTRY_SHOWN) {
        if (h.method != 0 || c.method != 0) return RecordErrorText(0, "%s is not stored", name);
        return STATUS_SUCCESS;
    }
    uint16_t flags = h.flags | c.flags;
    if (flags & ENTRY_FLAG_ENCRYPTED) return RecordErrorText(0, "%s is encrypted", name);
    if (flags & ENTRY_FLAG_DATA_DESCRIPTOR)
        return RecordErrorText(0, "%s keeps its sizes in a data descriptor", name);
    return STATUS_SUCCESS;
}
