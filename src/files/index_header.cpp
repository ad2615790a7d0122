/*
 * Reads an index file's first bytes and decodes the layout and key expression from them.
 * readIndexHeader finds, opens and reads the file, then hands what it read to decodeIndexHeader,
 * which always produces a header.
 */
#include "files/index_header.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#include "files/copy_structure.h"
#include "table/file_io.h"
#include "table/table_file.h"
#include "table/table_name.h"

IndexHeader decodeIndexHeader(std::string_view bytes) {
    bytes = bytes.substr(0, std::min(bytes.size(), indexHeaderBytes));
    IndexHeader header;
    // Offset 24 and the dBASE title are the defaults. Only a first byte of 0x00 or 0x06 changes
    // them, and 0x00 keeps the dBASE title.
    std::size_t offset = 24;
    header.layout = IndexLayout::dbaseAt24;
    header.title = " Dbase Index ";
    if (!bytes.empty() && bytes[0] == '\x00') {
        header.layout = IndexLayout::dbaseAt16;
        offset = 16;
    } else if (!bytes.empty() && bytes[0] == '\x06') {
        header.layout = IndexLayout::clipperAt22;
        header.title = " Clipper Index ";
        offset = 22;
    }
    // When the file ends at or before the offset, the expression stays empty. For example, 20
    // bytes starting with 0x06 give offset 22 and no expression.
    if (offset < bytes.size()) {
        std::string_view rest = bytes.substr(offset);
        header.expression = std::string(rest.substr(0, rest.find('\0')));
    }
    return header;
}

int readIndexHeader(const std::string& fileName, IndexHeader& header) {
    // An empty result means no match was found ignoring case, so the name is tried exactly as
    // given.
    std::string path = findPathIgnoringCase(fileName);
    if (path.empty()) {
        path = fileName;
    }
    // Not blocking on a named pipe: it is refused below as not a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errorNumber(Error::indexRead);
    }
    FileHandle file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return errorNumber(Error::indexRead);
    }
    char bytes[indexHeaderBytes];
    // A short read is accepted and decoded as it is; only a negative result fails.
    long long got = readAt(fd, bytes, sizeof bytes, 0);
    if (got < 0) {
        return errorNumber(Error::indexRead);
    }
    header = decodeIndexHeader(std::string_view(bytes, static_cast<std::size_t>(got)));
    return 0;
}
