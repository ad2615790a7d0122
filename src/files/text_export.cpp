#include "files/text_export.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "files/copy_structure.h"
#include "table/file_io.h"
#include "table/table_name.h"

namespace {

// Lines are gathered and written in pieces of about this size.
constexpr std::size_t writeChunkBytes = 1u << 16;

bool sameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Opens the text file for writing, emptying an old one; -1 when that fails
// or when it is the table being exported.
int createTextFile(const std::string& fileName, const TableFile& table) {
    std::string path = pathForNewFile(fileName);
    // Not truncated on opening: the table's own file must survive the refusal.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    FileHandle file(fd);
    struct stat info {};
    if ((table.file.isOpen() && sameFile(fd, table.file.get())) || ::fstat(fd, &info) != 0 ||
        (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)) {
        return -1;
    }
    return file.release();
}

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

int saveBlockAsText(TableFile& table, RecordCache& cache, std::uint32_t blockBegin, std::uint32_t blockEnd,
                    const std::string& fileName) {
    int fd = createTextFile(fileName, table);
    if (fd < 0) {
        return FilesError::cannotCreate;
    }
    FileHandle file(fd);
    std::uint64_t offset = 0;
    std::string chunk;
    std::size_t complete = 0;  // bytes of chunk that hold whole lines
    auto flush = [&]() {
        if (!writeAt(file.get(), chunk.data(), chunk.size(), offset)) {
            return false;
        }
        offset += chunk.size();
        chunk.clear();
        complete = 0;
        return true;
    };
    try {
        chunk.reserve(writeChunkBytes + 1024);
        for (std::uint64_t index = blockBegin; index <= blockEnd; ++index) {
            // Index 0xFFFFFFFF has no record number: 0 is refused as out of range.
            std::uint32_t n = index < UINT32_MAX ? static_cast<std::uint32_t>(index + 1) : 0;
            int status = fetchRecord(table, cache, n);
            if (status != TableStatus::ok) {
                int code = tableErrorCode(status, false);
                return flush() ? code : FilesError::writeFailed;
            }
            if (table.record[0] == '*') {
                continue;
            }
            appendTextLine(table, chunk);
            complete = chunk.size();
            if (chunk.size() >= writeChunkBytes && !flush()) {
                return FilesError::writeFailed;
            }
        }
    } catch (const std::bad_alloc&) {
        chunk.resize(complete);
        return flush() ? FilesError::noMemory : FilesError::writeFailed;
    }
    if (!flush() || file.close() != 0) {
        return FilesError::writeFailed;
    }
    return 0;
}
