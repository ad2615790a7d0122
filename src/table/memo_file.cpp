/*
 * Finds a table's memo file, reads memos from it by block number and writes new memo files. It
 * handles dBASE III, dBASE IV and 7, and FoxPro layouts, chosen from the table's version byte. A
 * memo field stores its block number as decimal digits or as four binary bytes; memoBlockOf and
 * storedMemoBlock convert between the two. TableMemos resolves the path once and opens the file on
 * the first read that names a block. MemoWriter must be called as start, then add for each memo,
 * then finish, which records the next free block in the header.
 */
#include "table/memo_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "table/bytes.h"
#include "table/file_io.h"
#include "table/table_name.h"

namespace {

constexpr std::uint32_t headerBytes = 512;
constexpr std::uint32_t dBase3Block = 512;
constexpr char endOfText = 0x1A;
constexpr std::uint8_t textEnd = 0x1F;
// The mark a dBASE IV or 7 memo's first block begins with.
constexpr std::uint8_t dBaseMark[4] = {0xFF, 0xFF, 0x08, 0x00};
// The header before a FoxPro or dBASE IV or 7 memo's bytes: a 4-byte type or mark, then a 4-byte
// length.
constexpr std::uint32_t blockHeaderBytes = 8;
// The longest memo read: a longer length is taken for damage, a dBASE III
// text without its end is cut there.
constexpr std::uint64_t longestMemo = std::uint64_t{64} << 20;
// A dBASE III text is read this much at a time while its end is looked for.
constexpr std::size_t textChunk = 4096;

std::uint32_t readBe32(const std::uint8_t* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

void writeBe32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

bool isFox(MemoKind kind) { return kind == MemoKind::fox; }

// The name's extension replaced by `extension` (or added when it has none).
std::string withExtension(const std::string& path, std::string_view extension) {
    // A dot starts an extension only after the last slash and not as the name's first character.
    // "data/t.dbf" gives "data/t.FPT", while "data/.t" and "v.1/t" get the extension appended.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                                    ? dot
                                    : path.size();
    return path.substr(0, stemEnd) + std::string(extension);
}

bool hasLowerCaseExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // True only for an extension with a lower-case letter and no upper-case one: "t.dbf" yes,
    // "t.Dbf" and "t.123" no.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    bool lower = false;
    for (std::size_t i = dot + 1; i < path.size(); ++i) {
        if (path[i] >= 'A' && path[i] <= 'Z') return false;
        if (path[i] >= 'a' && path[i] <= 'z') lower = true;
    }
    return lower;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An unlisted version byte gives no kind; memoKindOf turns that into dBASE III.
std::optional<MemoKind> memoKindOfVersion(std::uint8_t version) {
    switch (version) {
        case 0x83: return MemoKind::dBase3;
        case 0x8B:
        case 0xCB: return MemoKind::dBase4;
        case 0x8C: return MemoKind::dBase7;
        case 0xF5:
        case 0xFB:
        case 0x30:
        case 0x31:
        case 0x32: return MemoKind::fox;
        default: return std::nullopt;
    }
}

std::string_view memoExtension(MemoKind kind) { return isFox(kind) ? ".FPT" : ".DBT"; }

bool isBinaryMemoType(char type) { return type == 'G' || type == 'P' || type == 'W' || type == 'B'; }

// k counts from 0 here, unlike fieldText's k.
bool isMemoField(const TableFile& table, int k) {
    if (k < 0 || static_cast<std::size_t>(k) >= table.fields.size()) return false;
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k)];
    switch (field.type) {
        case 'M':
        case 'G':
        case 'P':
        case 'W': return true;
        case 'B': return field.length == 10;
        default: return false;
    }
}

std::vector<int> memoFields(const TableFile& table) {
    std::vector<int> fields;
    for (int k = 0; k < static_cast<int>(table.fields.size()); ++k) {
        if (isMemoField(table, k)) fields.push_back(k);
    }
    return fields;
}

// Four bytes hold the block little-endian. Any other width holds digits among blanks or NULs, so "
// 12" gives 12 and all blanks give block 0, no memo. "1 2", any other byte, or a value above
// UINT32_MAX gives nothing.
std::optional<std::uint32_t> memoBlockOf(std::string_view stored) {
    if (stored.size() == 4) return readLe32(stored.data());
    std::uint64_t block = 0;
    bool digits = false;
    bool ended = false;
    for (char c : stored) {
        if (c == ' ' || c == '\0') {
            if (digits) ended = true;
            continue;
        }
        if (c < '0' || c > '9' || ended) return std::nullopt;
        digits = true;
        block = block * 10 + static_cast<std::uint64_t>(c - '0');
        if (block > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(block);
}

// Block 12 in a 10-byte field becomes eight blanks then "12". Block 0 becomes all blanks, and
// digits wider than the field give nothing.
std::optional<std::string> storedMemoBlock(std::uint32_t block, std::size_t length) {
    if (length == 4) {
        std::string bytes(4, '\0');
        writeLe32(bytes.data(), block);
        return bytes;
    }
    if (block == 0) return std::string(length, ' ');
    const std::string digits = std::to_string(block);
    if (digits.size() > length) return std::nullopt;
    return std::string(length - digits.size(), ' ') + digits;
}

// Tries the exact name first, then a search that ignores case. When no regular file is found,
// exists is false and the exact name is returned.
std::string memoFilePath(const std::string& tablePath, MemoKind kind, bool& exists) {
    const std::string wanted = withExtension(tablePath, memoExtension(kind));
    struct stat info {};
    if (::stat(wanted.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        exists = true;
        return wanted;
    }
    const std::string found = findPathIgnoringCase(wanted);
    exists = !found.empty() && ::stat(found.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return exists ? found : wanted;
}

// The extension follows the table's case: FoxPro's "t.dbf" gets "t.fpt", "T.DBF" gets "T.FPT".
std::string newMemoFilePath(const std::string& tablePath, MemoKind kind) {
    std::string extension(memoExtension(kind));
    if (hasLowerCaseExtension(tablePath)) {
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return withExtension(tablePath, extension);
}

MemoStatus MemoFile::open(const std::string& path, MemoKind kind) {
    file_ = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_.isOpen()) return MemoStatus::missing;
    kind_ = kind;
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        file_ = FileHandle();
        return MemoStatus::missing;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    std::uint8_t header[32] = {};
    const long long got = readAt(file_.get(), header, sizeof header, 0);
    if (got < 0) {
        file_ = FileHandle();
        return MemoStatus::readFailed;
    }
    if (got < static_cast<long long>(sizeof header)) {
        file_ = FileHandle();
        return MemoStatus::damaged;
    }
    // dBASE III uses 512-byte blocks. dBASE IV and 7 read a little-endian size at byte 20, where 0
    // means 512, and FoxPro a big-endian size at bytes 6 and 7.
    switch (kind) {
        case MemoKind::dBase3: blockSize_ = dBase3Block; break;
        case MemoKind::dBase4:
        case MemoKind::dBase7: {
            const std::uint32_t size = readLe16(header + 20);
            blockSize_ = size == 0 ? dBase3Block : size;
            break;
        }
        case MemoKind::fox:
            blockSize_ = static_cast<std::uint32_t>((header[6] << 8) | header[7]);
            break;
    }
    // A dBASE IV or 7 block must hold the 8-byte block header that read expects.
    if (blockSize_ == 0 || (!isFox(kind) && blockSize_ < blockHeaderBytes)) {
        file_ = FileHandle();
        return MemoStatus::damaged;
    }
    return MemoStatus::ok;
}

MemoStatus MemoFile::read(std::uint32_t block, Memo& memo) const {
    memo = Memo();
    if (block == 0) return MemoStatus::ok;
    if (!file_.isOpen()) return MemoStatus::missing;
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    // A block inside the header is no memo's (FoxPro blocks may be smaller
    // than the header, whose blocks are then never used).
    if (offset < (isFox(kind_) ? headerBytes : blockSize_) || offset >= size_) return MemoStatus::damaged;
    try {
        std::uint8_t head[blockHeaderBytes] = {};
        const long long got = readAt(file_.get(), head, sizeof head, offset);
        if (got < 0) return MemoStatus::readFailed;
        std::uint64_t start = offset;
        std::uint64_t length = 0;
        bool bounded = true;
        // FoxPro's block header: a big-endian type, 1 for text, then the memo's length not
        // counting these eight bytes.
        if (isFox(kind_)) {
            if (got < static_cast<long long>(sizeof head)) return MemoStatus::damaged;
            memo.binary = readBe32(head) != 1;
            length = readBe32(head + 4);
            start = offset + blockHeaderBytes;
        } else if (got == static_cast<long long>(sizeof head) && std::memcmp(head, dBaseMark, 4) == 0) {
            const std::uint32_t stored = readLe32(head + 4);
            if (stored < blockHeaderBytes) return MemoStatus::damaged;
            length = stored - blockHeaderBytes;
            start = offset + blockHeaderBytes;
        } else {
            bounded = false;  // dBASE III: up to the end-of-text byte
        }
        if (bounded) {
            // The room left after start is 0, not a wrapped value, when start lies past the end.
            if (length > size_ - std::min(size_, start) || length > longestMemo) return MemoStatus::damaged;
            memo.bytes.resize(static_cast<std::size_t>(length));
            if (length > 0) {
                const long long read = readAt(file_.get(), memo.bytes.data(), memo.bytes.size(), start);
                if (read < 0) return MemoStatus::readFailed;
                if (static_cast<std::uint64_t>(read) != length) return MemoStatus::damaged;
            }
            return MemoStatus::ok;
        }
        // The text runs to the first 0x1A, or to the end of the file when a
        // damaged file lacks it: never further.
        std::uint64_t at = start;
        char chunk[textChunk];
        // longestMemo is checked before each chunk, so a text without its end stops within one
        // chunk past that size.
        while (at < size_ && memo.bytes.size() < longestMemo) {
            const long long read = readAt(file_.get(), chunk, static_cast<std::size_t>(std::min<std::uint64_t>(textChunk, size_ - at)), at);
            if (read < 0) return MemoStatus::readFailed;
            if (read == 0) break;
            const char* end = static_cast<const char*>(std::memchr(chunk, endOfText, static_cast<std::size_t>(read)));
            if (end != nullptr) {
                memo.bytes.append(chunk, static_cast<std::size_t>(end - chunk));
                return MemoStatus::ok;
            }
            memo.bytes.append(chunk, static_cast<std::size_t>(read));
            at += static_cast<std::uint64_t>(read);
        }
        return MemoStatus::ok;
    } catch (const std::bad_alloc&) {
        memo = Memo();
        return MemoStatus::damaged;
    }
}

// FoxPro blocks may be 1 to 65535 bytes and default to 64. dBASE IV and 7 blocks run from 8 to
// 65535 and default to 512.
bool MemoWriter::start(int fd, MemoKind kind, std::uint32_t blockSize, std::string_view fileName) {
    fd_ = fd;
    kind_ = kind;
    if (kind == MemoKind::dBase3) {
        blockSize = dBase3Block;
    } else if (isFox(kind)) {
        if (blockSize == 0 || blockSize > 0xFFFF) blockSize = 64;
    } else if (blockSize < blockHeaderBytes || blockSize > 0xFFFF) {
        blockSize = dBase3Block;
    }
    blockSize_ = blockSize;
    // The header fills the first 512 bytes, and whole blocks of it.
    nextBlock_ = (headerBytes + blockSize_ - 1) / blockSize_;
    // With 64-byte blocks the header is 8 blocks and the first memo gets block 8. A 1000-byte
    // block makes the header one block.
    std::vector<std::uint8_t> header(static_cast<std::size_t>(nextBlock_ * blockSize_), 0);
    if (isFox(kind)) {
        header[6] = static_cast<std::uint8_t>(blockSize_ >> 8);
        header[7] = static_cast<std::uint8_t>(blockSize_);
    } else if (kind == MemoKind::dBase3) {
        header[16] = 0x03;
    } else {
        // Up to 8 bytes of the file's name go at byte 8, without its directory or extension. The
        // block size goes at byte 20, where open reads it back.
        const std::string stem = baseName(withExtension(std::string(fileName), ""));
        std::memcpy(header.data() + 8, stem.data(), std::min<std::size_t>(stem.size(), 8));
        header[18] = 0x02;
        header[19] = 0x01;
        writeLe16(header.data() + 20, static_cast<std::uint16_t>(blockSize_));
    }
    // finish stores the first free block at once, so a file that gets no memos still names where
    // the next one goes.
    return writeAt(fd_, header.data(), header.size(), 0) && finish();
}

// An empty memo takes no blocks and is stored as block 0, which read treats as no memo.
bool MemoWriter::add(const Memo& memo, std::uint32_t& block) {
    block = 0;
    if (memo.bytes.empty()) return true;
    std::vector<std::uint8_t> bytes;
    try {
        if (kind_ == MemoKind::dBase3) {
            bytes.assign(memo.bytes.begin(), memo.bytes.end());
            bytes.push_back(endOfText);
            bytes.push_back(endOfText);
        } else {
            // The length counts the 8-byte header for dBASE IV and 7 but not for FoxPro, as read
            // expects.
            const std::uint64_t length = memo.bytes.size() + (isFox(kind_) ? 0 : blockHeaderBytes);
            if (length > UINT32_MAX) return false;
            bytes.resize(blockHeaderBytes);
            if (isFox(kind_)) {
                writeBe32(bytes.data(), memo.binary ? 0 : 1);
                writeBe32(bytes.data() + 4, static_cast<std::uint32_t>(length));
            } else {
                std::memcpy(bytes.data(), dBaseMark, 4);
                writeLe32(bytes.data() + 4, static_cast<std::uint32_t>(length));
            }
            bytes.insert(bytes.end(), memo.bytes.begin(), memo.bytes.end());
            // dBASE IV ends a text with 0x1F after its length too, and some
            // readers go by that byte alone.
            if (!isFox(kind_)) bytes.push_back(textEnd);
        }
        // In 512-byte dBASE IV blocks, a 100-byte memo takes 8 + 100 + 1 = 109 bytes, one block.
        // In 64-byte FoxPro blocks it takes 108, padded to 128, two blocks.
        bytes.resize((bytes.size() + blockSize_ - 1) / blockSize_ * blockSize_, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint64_t blocks = bytes.size() / blockSize_;
    if (nextBlock_ + blocks > UINT32_MAX) return false;
    // On a failed write, block stays 0 and nextBlock_ is unchanged.
    if (!writeAt(fd_, bytes.data(), bytes.size(), nextBlock_ * blockSize_)) return false;
    block = static_cast<std::uint32_t>(nextBlock_);
    nextBlock_ += blocks;
    return true;
}

// The next free block goes big-endian for FoxPro, little-endian otherwise. Calling finish after
// the last add makes the header count every memo's blocks.
bool MemoWriter::finish() {
    std::uint8_t next[4];
    if (isFox(kind_)) {
        writeBe32(next, static_cast<std::uint32_t>(nextBlock_));
    } else {
        writeLe32(next, static_cast<std::uint32_t>(nextBlock_));
    }
    return writeAt(fd_, next, sizeof next, 0);
}

std::string memoProblemText(MemoStatus status, const std::string& path) {
    const std::string name = baseName(path);
    switch (status) {
        case MemoStatus::ok: return {};
        case MemoStatus::missing: return "Memo file " + name + " is missing";
        case MemoStatus::damaged: return "Memo file " + name + " is damaged";
        case MemoStatus::readFailed: return "Error reading the memo file " + name;
    }
    return {};
}

MemoKind memoKindOf(const TableFile& table) {
    return memoKindOfVersion(table.header.version).value_or(MemoKind::dBase3);
}

TableMemos::TableMemos(const TableFile& table) : table_(table), kind_(memoKindOf(table)) {
    path_ = memoFilePath(table.path.empty() ? table.fileName : table.path, kind_, exists_);
}

MemoStatus TableMemos::read(std::uint32_t n, int k, Memo& memo) {
    memo = Memo();
    std::string stored;
    // The block is taken from the stored record's bytes, not the shown layout. The min keeps
    // substr from throwing when the address lies past the record's end.
    if (table_.shownLayout && n > 0 && k >= 0 && k < table_.fieldCount) {
        std::string record;
        if (readStoredRecord(table_, n, record) != TableStatus::ok) return MemoStatus::readFailed;
        const FieldDescriptor& field = table_.fields[static_cast<std::size_t>(k)];
        stored = record.substr(std::min<std::size_t>(field.storedAddress, record.size()), field.storedLength);
    } else if (getField(table_, k + 1, stored) == 0 && stored.empty()) {
        return MemoStatus::damaged;
    }
    const std::optional<std::uint32_t> block = memoBlockOf(stored);
    if (!block) return MemoStatus::damaged;
    if (*block == 0) return MemoStatus::ok;
    if (!exists_) return MemoStatus::missing;
    // The first open's status is kept, so a failed open is returned by every later read without a
    // retry.
    if (!opened_) opened_ = file_.open(path_, kind_);
    if (*opened_ != MemoStatus::ok) return *opened_;
    const MemoStatus read = file_.read(*block, memo);
    if (read == MemoStatus::ok && isBinaryMemoType(table_.fields[static_cast<std::size_t>(k)].type)) memo.binary = true;
    return read;
}

// Each call builds a new TableMemos and opens the file again. path is filled even on failure, for
// memoProblemText.
MemoStatus readMemoField(const TableFile& table, std::uint32_t n, int k, Memo& memo, std::string& path) {
    TableMemos memos(table);
    const MemoStatus status = memos.read(n, k, memo);
    path = memos.path();
    return status;
}
