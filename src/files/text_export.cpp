#include "files/text_export.h"

#include <new>
#include <optional>

#include "files/copy_structure.h"
#include "files/csv_export.h"
#include "table/file_io.h"
#include "table/memo_file.h"
#include "table/new_file.h"
#include "table/table_name.h"

namespace {

// Lines are gathered and written in pieces of about this size.
constexpr std::size_t writeChunkBytes = 1u << 16;
// The progress is told of every this many lines.
constexpr std::uint64_t progressStep = 4096;

}  // namespace

void appendTextLine(const TableFile& table, std::string& text) {
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        const FieldDescriptor& field = table.fields[k];
        if (k > 0) {
            text += ' ';
        }
        text.append(table.record.data() + field.dataAddress, field.length);
    }
    text += "\r\n";
}

int saveBlockAsText(TableFile& table, RecordCache& cache, RecordRange block, const std::string& fileName,
                    Placement placement, const RecordProgress& written) {
    const std::string path = pathForNewFile(fileName);
    // The table being read is never replaced under the export.
    NewFile file;
    if (isSameFile(fileName, table) || nameState(path) == NameState::notReplaceable || !file.create(path)) {
        return errorNumber(Error::fileOpen);
    }
    std::uint64_t offset = 0;
    std::string chunk;
    auto flush = [&]() {
        if (!writeAt(file.fd(), chunk.data(), chunk.size(), offset)) {
            return false;
        }
        offset += chunk.size();
        chunk.clear();
        return true;
    };
    std::uint64_t lines = 0;
    // Any failure drops the file under no name: the name keeps what it held.
    // A name ending in ".csv" gets CSV; any other the fixed-width lines.
    const bool csv = isCsvName(fileName);
    // CSV writes the memo texts: the memo file is opened once for them all.
    std::optional<TableMemos> memos;
    if (csv && !memoFields(table).empty()) memos.emplace(table);
    try {
        chunk.reserve(writeChunkBytes + 1024);
        if (csv) appendCsvHeader(table, chunk);
        for (std::uint64_t index = block.first; index <= block.last; ++index) {
            // Index 0xFFFFFFFF has no record number: 0 is refused as out of range.
            std::uint32_t n = index < UINT32_MAX ? static_cast<std::uint32_t>(index + 1) : 0;
            TableStatus status = fetchRecord(table, cache, n);
            if (status != TableStatus::ok) {
                return errorNumber(tableErrorCode(status, false));
            }
            if (table.record[0] == '*') {
                continue;
            }
            if (csv) {
                appendCsvLine(table, chunk, memos ? &*memos : nullptr, n);
            } else {
                appendTextLine(table, chunk);
            }
            if (written && ++lines % progressStep == 0) written(lines);
            if (chunk.size() >= writeChunkBytes && !flush()) {
                return errorNumber(Error::tableWrite);
            }
        }
    } catch (const std::bad_alloc&) {
        return errorNumber(Error::noMemory);
    }
    if (!flush() || !file.commit(placement)) {
        return errorNumber(Error::tableWrite);
    }
    if (written) written(lines);
    return 0;
}
