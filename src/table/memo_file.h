// Memo files: the texts and binary values of a table's memo fields, kept in
// blocks of a side file whose block number the record holds.
//
// Kinds of memo file:
// - dBASE III .DBT: 512-byte blocks; a text runs from its first block up to
//   the byte 0x1A.
// - dBASE IV and dBASE 7 .DBT: the block size is a little-endian 16-bit number
//   at offset 20 of the header; a memo's first block begins with FF FF 08 00
//   and its length (those 8 bytes included) as a little-endian 32-bit number.
// - FoxPro and Visual FoxPro .FPT: the block size is a big-endian 16-bit
//   number at offset 6; a memo's block begins with its type (big-endian 32
//   bits: 1 text, 0 picture, 2 object) and its length (big-endian 32 bits,
//   the 8 bytes not counted).
// The first free block is a 32-bit number at offset 0 (little-endian in a
// .DBT, big-endian in a .FPT).
//
// Memo files are only read here, through bounded reads: a damaged length never
// reads past the file's end nor allocates more than the file holds, and no
// memo longer than 64 MiB is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_file.h"

enum class MemoKind { dBase3, dBase4, fox, dBase7 };

// The memo kind a table's version byte stands for: 0x83 dBASE III; 0x8B, 0xCB
// dBASE IV; 0x8C dBASE 7; 0xF5, 0xFB and 0x30-0x32 FoxPro. Any other version
// (0x03 among them): nothing, the table names no memo file.
std::optional<MemoKind> memoKindOfVersion(std::uint8_t version);

// The extension of a memo file of the kind, in upper case: ".DBT" or ".FPT".
std::string_view memoExtension(MemoKind kind);

// Whether field k (from 0) of the table keeps its value in the memo file:
// type M, G, P or W, and B of 10 bytes (a dBASE binary memo; a FoxPro B is a
// double held in the record).
bool isMemoField(const TableFile& table, int k);
// Whether a memo field of this type holds binary data (G, P, W, B), shown by
// its size only.
bool isBinaryMemoType(char type);
// The fields of the table that are memo fields, from 0, in table order.
std::vector<int> memoFields(const TableFile& table);

// A memo field's stored reference: the block number, 0 for an empty memo.
// A field of 4 bytes holds a little-endian 32-bit number (Visual FoxPro);
// any other an ASCII number with blanks (or NULs) around it. Nothing for a
// reference that is no number.
std::optional<std::uint32_t> memoBlockOf(std::string_view stored);
// The stored form of a block number in a field of `length` bytes: a
// little-endian number in 4 bytes, else the number right-aligned in blanks
// (all blanks for block 0). Nothing when the number does not fit.
std::optional<std::string> storedMemoBlock(std::uint32_t block, std::size_t length);

// The memo file beside a table (tablePath with its extension replaced by the
// kind's, matched without regard to case). `exists` says whether it was
// found; the name returned is then the file's real one, else the one looked
// for (for messages).
std::string memoFilePath(const std::string& tablePath, MemoKind kind, bool& exists);

// The name a new memo file for a new table at tablePath takes: its extension
// replaced by the kind's, in lower case when the table's is.
std::string newMemoFilePath(const std::string& tablePath, MemoKind kind);

// One memo read from the file.
struct Memo {
    bool binary = false;  // a picture, object or binary block
    std::string bytes;    // the text (without its end marker) or the data
};

enum class MemoStatus {
    ok,
    missing,  // the memo file is not there or cannot be opened
    damaged,  // a header, block number or length that does not fit the file
    readFailed,
};

// An open memo file, read only.
class MemoFile {
public:
    MemoFile() = default;
    // Opens the file at `path` as a memo file of the kind (a .DBT of a dBASE
    // IV or 7 table whose header gives no block size is read with 512-byte
    // blocks). Returns ok; missing when it cannot be opened; damaged when its
    // header is cut short or gives a block size below 8 (dBASE) or of 0.
    [[nodiscard]] MemoStatus open(const std::string& path, MemoKind kind);
    bool isOpen() const { return file_.isOpen(); }
    MemoKind kind() const { return kind_; }
    std::uint32_t blockSize() const { return blockSize_; }

    // Reads the memo starting at `block` (0 gives an empty memo) into `memo`.
    // Returns ok; damaged when the block lies in the header or past the end
    // of the file, or its length reaches past the end or above 64 MiB (a
    // dBASE III text is cut there); readFailed when the disk fails the read.
    [[nodiscard]] MemoStatus read(std::uint32_t block, Memo& memo) const;

private:
    FileHandle file_;
    MemoKind kind_ = MemoKind::dBase3;
    std::uint32_t blockSize_ = 512;
    std::uint64_t size_ = 0;
};

// Builds a new memo file of a kind in memory-bounded steps: its header, then
// each memo appended in whole blocks, written through a descriptor (a NewFile
// the caller commits with the table).
class MemoWriter {
public:
    // Starts a memo file of the kind with `blockSize` (512 for dBASE III; a
    // FoxPro block size below 1 or a dBASE one below 8 becomes 512 or 64) on
    // the empty file `fd`, writing its header. `fileName` goes into a dBASE IV
    // or 7 header (the table's name without its folder and extension).
    // Returns false when the write fails.
    [[nodiscard]] bool start(int fd, MemoKind kind, std::uint32_t blockSize, std::string_view fileName);
    // Appends a memo and sets `block` to its first block; an empty text gets
    // block 0 and writes nothing. Returns false when the write fails or the
    // file would pass 2^32 blocks.
    [[nodiscard]] bool add(const Memo& memo, std::uint32_t& block);
    // Writes the first free block into the header. Returns false when the
    // write fails.
    [[nodiscard]] bool finish();

private:
    int fd_ = -1;
    MemoKind kind_ = MemoKind::dBase3;
    std::uint32_t blockSize_ = 512;
    std::uint64_t nextBlock_ = 1;
};

// The text a table's memo file was not readable with, for a message: "Memo
// file SALES.DBT is missing" or "... is damaged" (the name without folders).
std::string memoProblemText(MemoStatus status, const std::string& path);

// The kind of memo file a table's memo fields use: as its version byte says,
// else (a table whose version names no memo file) a dBASE III .DBT.
MemoKind memoKindOf(const TableFile& table);

// Reads the memo of field k (from 0) of the record in the table's record
// buffer from the memo file beside the table. `path` gets the memo file's
// name (the one looked for when it is missing). Returns ok (a blank or zero
// reference gives an empty memo without looking for the file); missing,
// damaged (a reference that is no number included) or readFailed.
// `n` is the number (from 1) of the record in the record buffer; a table of
// the shown layout, whose buffer holds the fields as shown, gives the block
// number from that record as the file stores it.
[[nodiscard]] MemoStatus readMemoField(const TableFile& table, std::uint32_t n, int k, Memo& memo, std::string& path);

// The memos of one table read record after record (an export): the memo file
// is looked for once, and opened at the first memo that needs it and kept
// open. The table must outlive it.
class TableMemos {
public:
    explicit TableMemos(const TableFile& table);
    // Reads the memo of field k (from 0) of record n, in the record buffer,
    // as readMemoField does.
    [[nodiscard]] MemoStatus read(std::uint32_t n, int k, Memo& memo);
    // The memo file's name: its real one, or the one looked for when missing.
    const std::string& path() const { return path_; }

private:
    const TableFile& table_;
    MemoKind kind_;
    bool exists_ = false;
    std::string path_;
    MemoFile file_;
    std::optional<MemoStatus> opened_;  // the open's result, once tried
};
