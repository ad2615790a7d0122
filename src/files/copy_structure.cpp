/*
 * Forms and checks the names of new files, and builds a new table with the structure of an open
 * one. A new table is made under no name by createNewTable and given a memo file by
 * startNewMemoFile when the source has memo fields. Callers fill it with records whose memos are
 * moved by copyRecordMemos, and commitNewTableWithMemo puts both files in place;
 * copyTableStructure runs this sequence without records. Files are compared by device and inode,
 * so a name reaching the open table or its memo file through another name or link is caught. The
 * sort helpers at the end pair the shown record with the stored one.
 */
#include "files/copy_structure.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <system_error>

#include "table/table_name.h"

namespace {

bool namesDirectory(const std::string& name) {
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; any failure counts as not a
    // directory.
    return std::filesystem::is_directory(pathForNewFile(name), error);
}

// The rules both prompts share once the name is formed.
int acceptName(const std::string& trimmed, const std::string& formed, std::string& name) {
    // The trailing '/' is tested on the typed text, before any extension is added, and the
    // directory test on the formed name, where the file would be created.
    if (trimmed.empty() || trimmed.back() == '/' || namesDirectory(formed)) {
        return errorNumber(Error::badFileName);
    }
    // The name is set only on success, so a refused name leaves the caller's value as it was.
    name = formed;
    return 0;
}

}  // namespace

int formNewTableName(std::string_view typed, std::string& name) {
    std::string trimmed = trimmedUpper(typed);
    return acceptName(trimmed, withTableExtension(trimmed), name);
}

int formTextFileName(std::string_view typed, std::string& name) {
    std::string trimmed = trimmedUpper(typed);
    return acceptName(trimmed, trimmed, name);
}

bool isSameFile(const std::string& name, const TableFile& table) {
    // fstat needs the open descriptor, so a table without one can match nothing.
    if (!table.isOpen() || !table.file.isOpen()) {
        return false;
    }
    struct stat named {};
    struct stat open {};
    // A failed stat, such as a name with no existing file, counts as a different file.
    if (::stat(pathForNewFile(name).c_str(), &named) != 0 || ::fstat(table.file.get(), &open) != 0) {
        return false;
    }
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string directoryForNewFile(const std::string& name) { return folderOf(pathForNewFile(name)); }

int createNewTable(const TableFile& source, TableFile& newTable, const std::string& newName) {
    newTable.fileName = newName;
    // The status is mapped to error numbers: no memory, a failed read of the source, and every
    // other failure as a file-open error.
    const TableStatus status = createTable(source, newTable);
    if (status == TableStatus::ok) {
        return 0;
    }
    if (status == TableStatus::noMemory) return errorNumber(Error::noMemory);
    return status == TableStatus::readFailed ? errorNumber(Error::tableRead) : errorNumber(Error::fileOpen);
}

std::string newMemoFileName(const TableFile& source, const std::string& newPath) {
    if (memoFields(source).empty()) return {};
    return newMemoFilePath(newPath, memoKindOf(source));
}

bool isSourceMemoFile(const TableFile& source, const std::string& path) {
    bool exists = false;
    // exists is false when the source has no memo file; nothing can then be the same file.
    const std::string own = memoFilePath(source.path, memoKindOf(source), exists);
    struct stat named {};
    struct stat ownInfo {};
    return exists && ::stat(path.c_str(), &named) == 0 && ::stat(own.c_str(), &ownInfo) == 0 &&
           named.st_dev == ownInfo.st_dev && named.st_ino == ownInfo.st_ino;
}

int startNewMemoFile(const TableFile& source, const TableFile& created, NewMemoFile& memo) {
    const std::string path = newMemoFileName(source, created.path);
    if (path.empty()) return 0;
    // The open table's memos are never replaced under it.
    if (isSourceMemoFile(source, path)) return errorNumber(Error::fileOpen);
    memo.fields = memoFields(source);
    const MemoKind kind = memoKindOf(source);
    bool exists = false;
    const std::string sourcePath = memoFilePath(source.path, kind, exists);
    // The source's block size is kept; a source without its memo file gives
    // the kind's usual one.
    std::uint32_t blockSize = kind == MemoKind::fox ? 64 : 512;
    if (exists && memo.source.open(sourcePath, kind) == MemoStatus::ok) blockSize = memo.source.blockSize();
    if (!memo.file.create(path)) return errorNumber(Error::fileOpen);
    // If the writer cannot start, the unnamed file is discarded so nothing is left behind.
    if (!memo.writer.start(memo.file.fd(), kind, blockSize, path)) {
        memo.file.discard();
        return errorNumber(Error::tableWrite);
    }
    return 0;
}

int copyRecordMemos(const TableFile& source, NewMemoFile& memo, char* record) {
    if (!memo.file.isOpen()) return 0;
    for (int k : memo.fields) {
        const FieldDescriptor& field = source.fields[static_cast<std::size_t>(k)];
        char* bytes = record + field.storedAddress;
        // A reference that does not parse, a zero block, or an unopened source memo file all give
        // an empty memo.
        const std::optional<std::uint32_t> oldBlock = memoBlockOf(std::string_view(bytes, field.storedLength));
        Memo text;
        if (oldBlock && *oldBlock != 0 && memo.source.isOpen()) {
            const MemoStatus read = memo.source.read(*oldBlock, text);
            // Only a failed disk read aborts; any other status that is not ok gives an empty memo.
            if (read == MemoStatus::readFailed) return errorNumber(Error::tableRead);
            if (read != MemoStatus::ok) text = Memo();
        }
        std::uint32_t block = 0;
        // Every memo field gets a new block, even for an empty memo, and its reference in the
        // record is overwritten in place, sized to the field's stored width.
        if (!memo.writer.add(text, block)) return errorNumber(Error::tableWrite);
        const std::optional<std::string> stored = storedMemoBlock(block, field.storedLength);
        if (!stored) return errorNumber(Error::tableWrite);
        std::memcpy(bytes, stored->data(), stored->size());
    }
    return 0;
}

int commitNewTableWithMemo(TableFile& created, NewMemoFile& memo, const Clock& clock, NewTablePlacement placement) {
    if (memo.file.isOpen()) {
        // The memo file is finished first and, when it is to take a new name, that name must still
        // be free; otherwise the table is discarded too, so nothing is placed.
        if (!memo.writer.finish() ||
            (placement.memo == Placement::newName && nameState(memo.file.path()) != NameState::absent)) {
            discardNewTable(created);
            memo.file.discard();
            return errorNumber(Error::tableWrite);
        }
    }
    if (commitNewTable(created, clock, placement) != TableStatus::ok) {
        memo.file.discard();
        return errorNumber(Error::tableWrite);
    }
    // The memo file is placed only after the table; a failure here leaves the table placed.
    if (memo.file.isOpen() && !memo.file.commit(placement.memo)) return errorNumber(Error::tableWrite);
    return 0;
}

int copyTableStructure(const TableFile& source, const std::string& newName, const Clock& clock,
                       NewTablePlacement placement) {
    TableFile created;
    const int code = createNewTable(source, created, newName);
    if (code != 0) {
        return code;
    }
    NewMemoFile memo;
    const int started = startNewMemoFile(source, created, memo);
    if (started != 0) {
        // The created table must be discarded here, because commitNewTableWithMemo, which handles
        // later failures, is never reached.
        discardNewTable(created);
        return started;
    }
    return commitNewTableWithMemo(created, memo, clock, placement);
}

std::size_t sortedRecordLength(const TableFile& source) {
    // For example, a shown record of 100 bytes with a stored length of 120 gives 220; without the
    // shown layout it is just 100.
    const std::size_t length = std::size_t{source.header.recordLength} + (source.shownLayout ? source.storedLength() : 0);
    return length <= 0xFFFF ? length : 0;
}

TableStatus fetchSortedRecord(TableFile& source, RecordCache& cache, std::uint32_t n, std::vector<char>& buffer,
                              const char*& moved) {
    const TableStatus status = fetchRecord(source, cache, n);
    if (status != TableStatus::ok) return status;
    // Without the shown layout the record buffer is used directly and `buffer` is left untouched.
    if (!source.shownLayout) {
        moved = source.record.data();
        return TableStatus::ok;
    }
    const std::size_t length = sortedRecordLength(source);
    // A length of 0 means the record exceeds the limit, reported as a lack of memory.
    if (length == 0) return TableStatus::noMemory;
    try {
        buffer.resize(length);
    } catch (const std::bad_alloc&) {
        return TableStatus::noMemory;
    }
    std::memcpy(buffer.data(), source.record.data(), source.header.recordLength);
    moved = buffer.data();
    // `moved` is already set before this copy, and the stored form goes right after the shown
    // record, which is where storedPartOf looks for it.
    return copyStoredRecord(source, cache, n, buffer.data() + source.header.recordLength);
}

const char* storedPartOf(const TableFile& source, const char* moved) {
    return source.shownLayout ? moved + source.header.recordLength : moved;
}
