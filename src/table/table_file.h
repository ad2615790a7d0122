// dBASE table files (.DBF): the open table in memory, opening, record reads and
// writes through the table's one record buffer, appending, closing (which brings
// a changed table's header up to date) and creating an empty table.
//
// File layout: a 32-byte header, one 32-byte descriptor per field, the byte 0x0D,
// then the records (deletion flag and the fields' bytes, no separators) from
// headerLength onwards, then an end-of-file byte 0x1A. Numbers are little-endian.
//
// Appending keeps the file a whole table after every record: the record and the
// end-of-file byte after it go in one write, then the record count in the header
// on disk; a process killed at any moment loses at most the record it was
// appending, and an append that fails leaves the file as it was.
//
// Every operation reads and writes the file directly with one positioned read or
// write, so no stream buffer needs to be set up after opening.
//
// One file may be open in several TableFiles at once (a table shown in several
// windows). They share its record count and a count of the record writes, so an
// append through one is seen by the others and never overwritten by them.
//
// Other programs (another copy of this editor among them) may have the file
// open too. What they write is kept by taking the record count from the file
// itself under an advisory lock (fcntl, F_SETLKW) on the 32 bytes of the fixed
// header: an append reads the count, writes the records, the end-of-file byte
// and the new count, and only then lets go; closing and every other update of
// the header take the count from the file under the same lock. A record is
// written under a lock on its own bytes. Each lock is held for one operation,
// never while the program waits for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/code_page.h"
#include "table/error_code.h"
#include "table/new_file.h"

class Clock;
struct PendingNewTable;

// Results of the table operations. The numbers are those the callers expect;
// tableErrorCode turns them into the error message to show.
enum class TableStatus : int {
    ok = 0,
    cannotOpen = 2,    // missing, read-only, bad name; or a create failed
    noMemory = 8,
    notTable = 11,     // not a dBASE table this editor can hold
    noRecord = 105,    // record number 0 or above recordCount
    writeFailed = 106, // the disk refused a write (full disk, I/O error)
    readFailed = 107,  // a read failed or came short (damaged or truncated file)
    readOnly = 108,    // a write to a table opened for reading only; nothing was written
    changedElsewhere = 109,  // the record on disk is no longer the one read; nothing was written
};

// A status as its number, for a message or a log line that shows the code.
[[nodiscard]] constexpr int statusNumber(TableStatus status) { return static_cast<int>(status); }
// Writes the status's number.
std::ostream& operator<<(std::ostream& out, TableStatus status);

// How openTable opens a file: for reading and writing (for reading only when
// writing is refused: permissions, a read-only mount), or for reading only.
enum class OpenMode { readWrite, readOnly };

// The most records a table may hold: record numbers and counts then fit in 32
// bits with a sign, so the views can count in int32_t without overflowing, and
// a record's offset (at most 65535 + 2^31 x 65535) in 48 bits.
inline constexpr std::uint32_t maxRecordCount = 0x7FFFFFFF;

// TableFile::state
namespace TableState {
inline constexpr std::uint16_t closed = 0;   // no table open (or the open failed)
inline constexpr std::uint16_t unchanged = 1;
inline constexpr std::uint16_t changed = 2;  // the header is rewritten on closing
}  // namespace TableState

// The ErrorCode that shows a table status to the user: 2 -> 4 ("No such file in
// the disk"), 11 -> 3, 8 -> 5, 106 -> 6, 107 -> 7, 109 -> 39 ("The record was
// changed by another program"), and 105 -> 6 after a write or 7 after a read.
// Returns ErrorCode 0 for status ok, which has nothing to show.
[[nodiscard]] ErrorCode tableErrorCode(TableStatus status, bool writing);

// The first 12 bytes of the file, held unchanged.
struct TableHeader {
    std::uint8_t version = 0;      // 0x03, 0x63, 0x83 or 0x8B
    std::uint8_t updateYear = 0;   // year of last update minus 1900, modulo 256
    std::uint8_t updateMonth = 0;  // 1-12
    std::uint8_t updateDay = 0;    // 1-31
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;  // offset of record 1
    std::uint16_t recordLength = 0;  // deletion flag included
};

struct FieldType;

// One field's descriptor (32 bytes; 48 in dBASE 7).
struct FieldDescriptor {
    char name[33] = {};        // at most 10 characters (32 in dBASE 7), NUL-terminated
    char type = 0;             // the stored type letter (table_format.h has what each shows)
    std::uint32_t dataAddress = 0;  // offset of the field's first byte in the record buffer
    // The width of the value in the record buffer: the stored length, or for a
    // field shown as text of another width (table_format.h) that width.
    std::uint16_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t reserved[14] = {};  // kept as read, copied into tables created from this one
    // Where the field's bytes are in a record of the file, and how many.
    std::uint32_t storedAddress = 0;
    std::uint16_t storedLength = 0;
    // Visual FoxPro's field flags (0x01 hidden, 0x02 may be null, 0x04 binary).
    std::uint8_t flags = 0;
    // The bits of _NullFlags that mark the value null, and a varchar's value
    // shorter than the field; -1 for none.
    std::int16_t nullBit = -1;
    std::int16_t lengthBit = -1;
    // The row of its type; set by openTable (null in a descriptor made by hand:
    // the stored bytes are shown then).
    const FieldType* format = nullptr;
};

// An open file descriptor, closed when it goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();
    // Closes the descriptor; returns 0, or -1 when closing reported an error.
    int close();

private:
    int fd_ = -1;
};

// What every TableFile open on one file (same device and inode) shares: the
// record count (ahead of the header on disk while a bulk writer defers it), and
// how many record writes and appends were made through any of them. The
// registry of these states is process-wide, as the kernel's table of open files
// is: any TableFile opened on the file joins it.
struct SharedTableState {
    std::uint32_t recordCount = 0;
    std::uint64_t generation = 0;
    // Where the last append put its end-of-file byte (0: no append yet), so that
    // closing does not add a second one after it.
    std::uint64_t endByteAt = 0;
    // A bulk writer (deferCount) appended records whose count is not yet in the
    // header on disk: until it is written, recordCount is the count, not the
    // header's.
    bool countPending = false;
};

struct TableVersion;

struct TableFile {
    // The name as entered (a path is allowed); set by the caller before
    // openTable or createTable.
    std::string fileName;
    // The file actually opened: fileName itself, or the file that matches it
    // without regard to case.
    std::string path;
    FileHandle file;
    std::uint16_t state = TableState::closed;
    std::uint8_t fieldCount = 0;
    TableHeader header;
    std::vector<FieldDescriptor> fields;
    // The record buffer: the record last read, or the one about to be written
    // or appended. Byte 0 is the deletion flag (' ' live, '*' deleted).
    std::vector<char> record;
    // The file's size as last seen (kept up to date by the writes).
    std::uint64_t fileSize = 0;
    // Shared with the other TableFiles open on the same file; empty while closed.
    std::shared_ptr<SharedTableState> shared;
    // The record writes and appends made through this TableFile, counted as the
    // shared generation counts them, so that its cache can tell them apart from
    // the writes of the others.
    std::uint64_t ownWrites = 0;
    // Opened for reading only: every write returns TableStatus::readOnly and
    // closing writes nothing.
    bool readOnly = false;
    // The header's language-driver byte (offset 29), kept for tables created
    // from this one.
    std::uint8_t languageDriver = 0;
    // dBASE 7's language driver name from the header ("DB437US0"); empty otherwise.
    std::string languageDriverName;
    // The character set of the table's text (see code_page.h).
    CodePage codePage;
    // The row of the table's version byte (table_format.h); set by openTable.
    const TableVersion* version = nullptr;
    // The records are read into the shown layout (fields of binary types as
    // text, hidden fields left out): header.recordLength and the fields'
    // dataAddress and length describe the shown record, storedRecordLength and
    // their storedAddress and storedLength the file's. Such a table opens for
    // reading only.
    bool shownLayout = false;
    std::uint16_t storedRecordLength = 0;
    // Visual FoxPro's hidden _NullFlags field in a stored record (length 0: none).
    std::uint32_t nullFlagsAddress = 0;
    std::uint16_t nullFlagsLength = 0;
    // For bulk writers that fill a table in one go (a sort's output, records
    // copied into a new table): appendRecord leaves the record count in the
    // header on disk to writeHeaderCount or closeTable, sparing a write per
    // record. A kill before then loses every record appended since. Interactive
    // appends leave it false.
    bool deferCount = false;
    // A table made by createTable and not in place yet: its file under no
    // name and the .cpg to go beside it. commitNewTable gives them their
    // names; closing or dropping the table any other way discards them.
    std::shared_ptr<PendingNewTable> pending;

    bool isOpen() const { return state != TableState::closed; }
    // A record's length in the file (the record buffer's for a table not read
    // into the shown layout, or one made by hand).
    std::uint16_t storedLength() const { return storedRecordLength != 0 ? storedRecordLength : header.recordLength; }
};

// Opens table.fileName for reading and writing (a name that does not exist
// exactly is looked up without regard to case); a file that exists but may
// not be written (its permissions, a read-only file system) opens for reading
// only, as does every file with OpenMode::readOnly, and table.readOnly tells
// which. The table's code page is found (findCodePage). Returns 0 and leaves state 1;
// 2 when the file cannot be opened; 11 when it is not a table this editor can
// hold (unknown version byte, month 0, a header or descriptors cut short, a
// header length too short for one field (below 65), more than 255 fields, no
// terminator byte 0x0D after the descriptors the header length makes room for
// (a terminator before them followed by the 263 bytes of Visual FoxPro's
// backlink, as some writers keep in other versions too, is taken when the
// fields before it fill the record exactly),
// a record length of 0 or field lengths that do not fit it, more than
// maxRecordCount records); 8 when memory runs out; 107 when the disk fails the
// read. On any failure the file is closed and state is 0. A field of a type
// letter this editor does not know (a type byte of 0 included) is kept.
// A file already open in another TableFile is joined to it: the record count is
// the one they share (appends not yet in the header on disk included).
// A table still open in `table` is dropped unwritten: close it first.
[[nodiscard]] TableStatus openTable(TableFile& table, OpenMode mode = OpenMode::readWrite);

// Takes the record count from the header on disk (read under the header's
// lock), which another program or another TableFile on the same file may have
// changed by appending, into table.header.recordCount and the count shared in
// this process. While a bulk writer here holds its count back from the header
// (deferCount), the shared count stands instead. A view calls it to show the
// current count before it reads; when the header cannot be read, or holds a
// count above maxRecordCount, the count known here stays. Returns the count (0
// for a closed table).
std::uint32_t refreshTable(TableFile& table);

// Brings table.header.recordCount up to the count shared by every TableFile of
// this process open on the same file, without reading the file: cheap enough
// for every record read. Returns the count (0 for a closed table).
std::uint32_t followSharedCount(TableFile& table);

// How many record writes and appends the other TableFiles open on the same file
// have made (as of its first opening). A cache filled while this was lower may
// hold records older than the file. 0 for a closed table.
std::uint64_t writesByOthers(const TableFile& table);

// Reads record n (from 1) straight from the file into the record buffer.
// Returns 105 when n is 0 or above recordCount, 107 when the file does not hold
// the whole record; the record buffer is unchanged then.
[[nodiscard]] TableStatus readRecord(TableFile& table, std::uint32_t n);

// Reads record n (from 1) as the file stores it (storedLength() bytes) into
// `stored`, leaving the record buffer alone: what a field of the shown layout
// keeps of its bytes (a memo's block number, say). Returns 105 or 107 as
// readRecord does, 8 when memory runs out.
[[nodiscard]] TableStatus readStoredRecord(const TableFile& table, std::uint32_t n, std::string& stored);

// Puts a record as the file stores it (storedRecordLength bytes) into `shown`
// (header.recordLength bytes) as the table's records are read: the same bytes,
// or for a table of the shown layout each field as its row shows it.
void showStoredRecord(const TableFile& table, const char* stored, char* shown);

// Writes the record buffer as record n, under a lock on the record's bytes,
// and marks the table changed. n = 0
// writes nothing and returns 0. A table opened for reading only returns 108
// and writes nothing; so do appendRecord and writeHeaderCount. Returns 105 when n is above recordCount, 106
// when the write fails or when the file ends before record n's place (a
// damaged file that holds fewer records than its header says).
[[nodiscard]] TableStatus writeRecord(TableFile& table, std::uint32_t n);

// Writes the record buffer as record n as writeRecord does, but only when the
// file still holds `original` (the record as the caller read it, recordLength
// bytes) in its place, compared and written under one lock on the record's
// bytes. When another program changed the record meanwhile nothing is
// written, the record buffer gets the record as the file holds it, and the
// result is 109; 107 when the record cannot be read back. Otherwise as
// writeRecord.
[[nodiscard]] TableStatus writeRecordIfUnchanged(TableFile& table, std::uint32_t n, std::string_view original);

// Reads record n from the file into the record buffer, lets `change` change
// the buffer, and writes it back, all under one lock on the record's bytes, so
// that what another program wrote into the record is never written over with
// an older copy. Returns 0; 107 when the record cannot be read (nothing is
// changed or written then); otherwise as writeRecord.
[[nodiscard]] TableStatus changeRecord(TableFile& table, std::uint32_t n, const std::function<void(TableFile&)>& change);

// Writes the record buffer as a new record after the last one (over the old
// end-of-file byte) followed by an end-of-file byte, counts it and writes the
// count into the header on disk (unless table.deferCount is set); the date in
// the header waits for closeTable. The last one is the last that the header on
// disk counts, read under the header's lock, which is held until the new count
// is written: a record appended by another program, or through another
// TableFile on the same file, is never written over, and the table's count
// becomes the file's. A bulk writer (deferCount) appends after the count known
// here instead, and its appends are not in the header until writeHeaderCount
// or closeTable. Returns 0; 106 when a write fails (full disk), when the file
// ends before the place of the new record, or when the table already holds
// maxRecordCount records; 8 when memory runs out. On 106 the file is cut back
// to its size before the append and the bytes the append wrote over are put
// back (the old end-of-file byte among them), and the record is not counted.
[[nodiscard]] TableStatus appendRecord(TableFile& table);
// Appends n whole records (n * recordLength bytes, deletion flags included)
// in one write, as appendRecord appends one; the bulk writers' way to a new
// table. The same results; on 106 none of them is counted.
[[nodiscard]] TableStatus appendRecords(TableFile& table, const char* records, std::uint32_t n);

// Writes the record count (shared by the TableFiles open on the file) into the
// header on disk, for bulk writers that set deferCount; under the header's
// lock, and never a count below the one the header already holds. Returns 0,
// or 106 when the header cannot be read or written or the table is not open.
[[nodiscard]] TableStatus writeHeaderCount(TableFile& table);

// Fills the record buffer with blanks: a live record with every field blank.
void blankRecord(TableFile& table);

// Copies field k's bytes (k from 1; trailing blanks kept) into text, which must
// hold length + 1 bytes, and ends them with a NUL. Returns the field's type
// letter, or 0 (and an empty text) when k is out of range. A field whose type
// byte is 0 returns 0 as well, with its bytes in text: go by fieldCount, not by
// this result, to find the last field.
char getField(const TableFile& table, int k, char* text);
char getField(const TableFile& table, int k, std::string& text);

// Copies the value into field k of the record buffer: its first `length` bytes,
// padded with blanks when it is shorter. Returns the field's length, or 0 when
// k is out of range (nothing changes then).
int putField(TableFile& table, int k, std::string_view source);

// Closes the table. A changed table first gets the clock's date and its record
// count in the header (the count the header on disk holds, read under its
// lock, so that records another program or another TableFile appended stay
// counted; a bulk writer's count held back from the header when it is
// larger), and an end-of-file byte 0x1A after everything else, unless the file
// ends with the one the last append wrote; then it is flushed to the disk
// (fsync). A table that was only read is left untouched. The fields, record
// buffer and file are released whatever happens. Returns 0, or 106 when
// reading or rewriting the header, writing the end-of-file byte, flushing or
// closing the file fails. A closed table returns 0.
[[nodiscard]] TableStatus closeTable(TableFile& table, const Clock& clock);

// Creates an empty table with the structure of the open table `source`, to
// take the name newTable.fileName (its folders found as pathForNewFile finds
// them) when commitNewTable puts it in place: its version, date, record length
// and field descriptors (reserved bytes included), 0 records and a header of
// 32 x fields + 33 bytes. A source whose header this editor does not build
// from its fields (Visual FoxPro, dBASE 7, or any table read into the shown
// layout) gives the new table its own header instead, as its file holds it
// (descriptors, field flags, _NullFlags, language driver name and field
// properties, its header length), with no records, no production index flag,
// and Visual FoxPro's database backlink cleared; the new table's fields and
// record buffer are then those of the stored record (storedLength() bytes),
// which is what its records are appended as. Until then the table is a file under no name in that
// folder, and whatever holds the name is untouched; it is left open and
// changed, for appendRecord. When the new table needs a .cpg (newCodePageFile)
// that is made the same way. closeTable instead of commitNewTable, or any
// failure, discards both. Returns 0; 2 when source is not open, the folder
// cannot take a new file, the name is a folder, FIFO, device or socket, or a
// table open in a TableFile (source included), which replacing would take
// from under it; 8 when memory runs
// out; 106 when writing the header or the .cpg fails; 107 when the source's
// own header cannot be read. On failure newTable's
// state is 0. A table still open in newTable is dropped unwritten: close it
// first.
[[nodiscard]] TableStatus createTable(const TableFile& source, TableFile& newTable);

// The .cpg a table created from `source` to take the name `newPath` gets
// beside it: newPath with its extension (or with ".cpg" added when it has
// none), when the source's code page came from its .cpg file or a .cpg of that
// name is there already (which would otherwise give the new table another code
// page). Empty when none is written: no .cpg is needed, or that name is the
// source's own .cpg (through any name or link), which is never written and
// already gives the new table the source's code page. The .cpg holds the
// source's .cpg as it is, or else the name of the source's code page.
std::string newCodePageFile(const TableFile& source, const std::string& newPath);

// How a new table and its .cpg take their names.
struct NewTablePlacement {
    Placement table = Placement::newName;
    Placement codePage = Placement::newName;
    Placement memo = Placement::newName;  // the memo file, for a table with memo fields
};

// Completes a table made by createTable and puts it in place: the header gets
// the clock's date and the record count, the end-of-file byte follows, the
// file is flushed to disk and takes its name as `placement` says (the .cpg,
// when one was made, after it), then the folder is flushed. The table is
// closed whatever happens. Returns 0; 106 when completing, flushing or placing
// the table fails (nothing is left behind and the name holds what it held), or
// when only its .cpg could not be placed (the table is in place then).
[[nodiscard]] TableStatus commitNewTable(TableFile& table, const Clock& clock, NewTablePlacement placement);

// Closes a table made by createTable without putting it in place: nothing is
// left behind, and the name holds what it held.
void discardNewTable(TableFile& table);
