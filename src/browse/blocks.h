// The marked block of the current table window and the deletion marks of
// records: marking the block's ends or the whole table, hiding and showing
// it, marking one record or the whole block deleted or live, copying the
// block over the records from the current one on, and printing it.
//
// A block is usable only when it is valid (both ends set, beginning not after
// the end) and shown; every block command does nothing, or says so, otherwise.
#pragma once

#include <cstdint>

struct Session;
enum class BlockPrint;
struct TableWindow;

// What setDeletionMark does to the record's flag.
namespace DeletionMode {
inline constexpr int toggle = 0;   // '*' becomes ' ', anything else '*'
inline constexpr int deleted = 1;  // '*'
inline constexpr int live = 2;     // ' '
}  // namespace DeletionMode

// Whether the window's block can be worked on: blockValid and blockShown are
// both 1.
bool blockUsable(const TableWindow& window);

// F4, Ctrl-K B: the current record becomes the block's beginning and the
// block is shown; it is valid once the end is set and not before it. The
// window's rows are recoloured.
void markBlockBegin(Session& session);
// F5, Ctrl-K K: the current record becomes the block's end, as above.
void markBlockEnd(Session& session);
// Ctrl-K A: the whole table becomes the block, shown.
void markAllRecords(Session& session);
// Ctrl-K H: hides a shown block or shows a hidden one; its ends stay.
void toggleBlockShown(Session& session);

// Sets the deletion flag of record index i (from 0) of the current window's
// table, reading the record straight from the file and writing it back under
// one lock on its bytes (changeRecord), so that what another program wrote
// into it meanwhile stays; the window's cache gets the new record. Returns 0, or 1 when the record could
// not be read (ErrorCode 7 shown) or written (ErrorCode 6 shown).
int setDeletionMark(Session& session, std::int32_t i, int mode);

// Sets the flag of every record of the current window's block (mode deleted
// or live). A record that fails shows its error and the others go on.
// Returns the number of records that failed; 0 also when the block is not
// usable, in which case nothing is done.
int setBlockDeletionMarks(Session& session, int mode);

// Ctrl-U: toggles the current record's deletion flag and shows "Del" or
// blanks beside the record number accordingly.
void toggleRecordDeletion(Session& session);
// Ctrl-K D and Ctrl-K R: every record of a usable block marked deleted or
// live, then the current record's mark shown again. Nothing without a
// usable block.
void deleteBlock(Session& session);
void recallBlock(Session& session);

// Copies the block's records over the records from the current one on, each
// destination keeping its own deletion flag as the file holds it (each is
// read and written under one lock on its bytes); stops at the end of the table
// (records are never appended). Returns 0; 1 when an error was shown: no
// usable block (ErrorCode 23), the current record inside the block
// (ErrorCode 24), no memory (ErrorCode 5), a record that cannot be read (7)
// or written (6) - records copied before it stay copied.
int copyBlock(Session& session);
// Ctrl-K C: copyBlock, then every row of the window drawn again.
void copyBlockCommand(Session& session);

// Prints the current window's block (printBlock), reading through the
// window's record cache. Returns as printBlock.
BlockPrint printCurrentBlock(Session& session);
// Ctrl-K P: prints the current window's block in pages (nothing without a
// usable block); the cursor is hidden afterwards.
void printBlockCommand(Session& session);
