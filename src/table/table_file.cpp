#include "table/table_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "table/bytes.h"
#include "table/clock.h"
#include "table/file_io.h"
#include "table/table_format.h"
#include "table/table_name.h"

namespace {

constexpr std::size_t fixedHeaderBytes = 32;
constexpr std::size_t keptHeaderBytes = 12;
constexpr std::size_t descriptorBytes = 32;
constexpr char headerTerminator = 0x0D;
constexpr char endOfFile = 0x1A;
constexpr std::uint64_t recordCountOffset = 4;
constexpr std::uint64_t languageDriverOffset = 29;

// The largest offset a record can reach stays far from overflowing.
static_assert(0xFFFFull + static_cast<std::uint64_t>(maxRecordCount) * 0xFFFFull < (1ull << 48));

TableHeader decodeHeader(const std::uint8_t* bytes) {
    TableHeader header;
    header.version = bytes[0];
    header.updateYear = bytes[1];
    header.updateMonth = bytes[2];
    header.updateDay = bytes[3];
    header.recordCount = readLe32(bytes + 4);
    header.headerLength = readLe16(bytes + 8);
    header.recordLength = readLe16(bytes + 10);
    return header;
}

void encodeHeader(const TableHeader& header, std::uint8_t* bytes) {
    bytes[0] = header.version;
    bytes[1] = header.updateYear;
    bytes[2] = header.updateMonth;
    bytes[3] = header.updateDay;
    writeLe32(bytes + 4, header.recordCount);
    writeLe16(bytes + 8, header.headerLength);
    writeLe16(bytes + 10, header.recordLength);
}

FieldDescriptor decodeDescriptor(const std::uint8_t* bytes) {
    FieldDescriptor field;
    std::memcpy(field.name, bytes, 11);
    field.name[10] = '\0';  // a name that fills all 11 bytes is cut to 10
    field.type = static_cast<char>(bytes[11]);
    field.length = bytes[16];
    field.decimals = bytes[17];
    std::memcpy(field.reserved, bytes + 18, sizeof field.reserved);
    return field;
}

void encodeDescriptor(const FieldDescriptor& field, std::uint8_t* bytes) {
    std::memset(bytes, 0, descriptorBytes);
    std::memcpy(bytes, field.name, std::min<std::size_t>(std::strlen(field.name), 10));
    bytes[11] = static_cast<std::uint8_t>(field.type);
    writeLe32(bytes + 12, field.dataAddress);
    // A character field longer than 255 keeps its high byte in the decimals
    // byte, as Clipper writes it.
    bytes[16] = static_cast<std::uint8_t>(field.length);
    bytes[17] = field.length > 0xFF ? static_cast<std::uint8_t>(field.length >> 8) : field.decimals;
    std::memcpy(bytes + 18, field.reserved, sizeof field.reserved);
}

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool fieldNameIs(const FieldDescriptor& field, const char* name) {
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        if (upperCase(field.name[i]) != upperCase(name[i])) return false;
    }
    return field.name[std::strlen(name)] == '\0';
}

// Each field's bytes follow the deletion flag and the fields before it.
void assignDataAddresses(std::vector<FieldDescriptor>& fields) {
    std::uint32_t position = 1;
    for (FieldDescriptor& field : fields) {
        field.dataAddress = position;
        field.storedAddress = position;
        field.storedLength = field.length;
        position += field.length;
    }
}

std::uint64_t recordOffset(const TableFile& table, std::uint32_t n) {
    return table.header.headerLength + static_cast<std::uint64_t>(n - 1) * table.storedLength();
}

// Whether writing at `offset` would leave a gap after the file's end. A file
// that holds fewer records than its header says must not get records of NUL
// bytes in that gap. Also true when the file's size cannot be learnt.
// The size last seen spares a look at the file for every record appended.
bool leavesGap(TableFile& table, std::uint64_t offset) {
    if (offset <= table.fileSize) {
        return false;
    }
    struct stat info {};
    if (::fstat(table.file.get(), &info) != 0) {
        return true;
    }
    table.fileSize = static_cast<std::uint64_t>(info.st_size);
    return offset > table.fileSize;
}

void wrote(TableFile& table, std::uint64_t offset, std::size_t size) {
    table.fileSize = std::max(table.fileSize, offset + size);
}

// The files open in some TableFile, by device and inode, so that a second
// TableFile on a file (through any path to it) joins the state of the first.
// The entries do not keep the states alive: the TableFiles do.
using FileIdentity = std::pair<dev_t, ino_t>;

std::map<FileIdentity, std::weak_ptr<SharedTableState>>& openFiles() {
    static std::map<FileIdentity, std::weak_ptr<SharedTableState>> files;
    return files;
}

// The state of the TableFiles open on this file, or none.
std::shared_ptr<SharedTableState> findOpenFile(const struct stat& info) {
    auto& files = openFiles();
    auto found = files.find({info.st_dev, info.st_ino});
    if (found == files.end()) {
        return nullptr;
    }
    std::shared_ptr<SharedTableState> state = found->second.lock();
    if (state == nullptr) {
        files.erase(found);
    }
    return state;
}

// Joins table to the other TableFiles open on its file, taking their record
// count, or makes it the first, holding the count in its header. Returns 0; 2
// when the file cannot be identified; 8 when memory runs out.
TableStatus shareOpenFile(TableFile& table) {
    struct stat info {};
    if (::fstat(table.file.get(), &info) != 0) {
        return TableStatus::cannotOpen;
    }
    std::shared_ptr<SharedTableState> state = findOpenFile(info);
    if (state == nullptr) {
        state = std::make_shared<SharedTableState>();
        state->recordCount = table.header.recordCount;
        auto& files = openFiles();
        for (auto entry = files.begin(); entry != files.end();) {
            entry = entry->second.expired() ? files.erase(entry) : std::next(entry);
        }
        files[{info.st_dev, info.st_ino}] = state;
    }
    table.shared = std::move(state);
    table.ownWrites = 0;
    table.header.recordCount = table.shared->recordCount;
    return TableStatus::ok;
}

// Counts a record write (or one attempted: part of it may be on the disk), for
// the caches of every TableFile on the file.
void countWrite(TableFile& table) {
    ++table.ownWrites;
    if (table.shared != nullptr) {
        ++table.shared->generation;
    }
}

// Forgets the table in memory, closing its file without writing to it.
void dropTable(TableFile& table) {
    table.state = TableState::closed;
    table.readOnly = false;
    table.languageDriver = 0;
    table.codePage = CodePage();
    table.version = nullptr;
    table.shownLayout = false;
    table.storedRecordLength = 0;
    table.nullFlagsAddress = 0;
    table.nullFlagsLength = 0;
    table.languageDriverName.clear();
    table.shared.reset();
    table.ownWrites = 0;
    table.fileSize = 0;
    table.fieldCount = 0;
    table.fields.clear();
    table.fields.shrink_to_fit();
    table.record.clear();
    table.record.shrink_to_fit();
    table.file.close();
    table.pending.reset();
}

// The .cpg name beside a table's path: its extension replaced, or ".cpg"
// added when it has none.
std::string codePageNameBeside(const std::string& tablePath) {
    std::string name = tablePath;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) name.erase(dot);
    return name + ".cpg";
}

bool sameFileByName(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// What the .cpg of a table made from `source` holds: the source's .cpg as it
// is when its code page came from there (a small regular file), else the name
// of the source's code page.
std::string codePageFileText(const TableFile& source) {
    constexpr std::size_t mostBytes = 4096;
    if (source.codePage.origin() == CodePage::Origin::cpgFile) {
        const std::string from = codePageFileOf(source.path);
        // Non-blocking: a FIFO put there must not stop the program.
        const int fd = from.empty() ? -1 : ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            FileHandle file(fd);
            struct stat info {};
            std::string text(mostBytes, '\0');
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<std::uint64_t>(info.st_size) <= mostBytes) {
                const long long got = readAt(fd, text.data(), text.size(), 0);
                if (got > 0) return text.substr(0, static_cast<std::size_t>(got));
            }
        }
    }
    return source.codePage.name();
}

// dBASE 7: a 32-byte name, the type, length and decimals after it.
FieldDescriptor decodeDescriptor7(const std::uint8_t* bytes) {
    FieldDescriptor field;
    std::memcpy(field.name, bytes, 32);
    field.name[32] = '\0';
    field.type = static_cast<char>(bytes[32]);
    field.length = bytes[33];
    field.decimals = bytes[34];
    return field;
}

bool bitSet(const char* bytes, std::uint16_t length, int bit) {
    return bit >= 0 && static_cast<std::uint16_t>(bit / 8) < length &&
           (static_cast<unsigned char>(bytes[bit / 8]) & (1u << (bit % 8))) != 0;
}

// Reads the descriptors (header.headerLength bytes of header in `bytes`) into
// table.fields, in the stored layout. Returns 0 or 11.
TableStatus readDescriptors(TableFile& table, const std::vector<std::uint8_t>& bytes) {
    const TableVersion& version = *table.version;
    const std::size_t headerLength = table.header.headerLength;
    std::size_t fieldCount = 0;
    if (version.layout == DescriptorLayout::dBase7) {
        // The descriptors up to the terminator; the field properties follow it.
        constexpr std::size_t first = 68;
        constexpr std::size_t size = 48;
        while (first + fieldCount * size < headerLength && bytes[first + fieldCount * size] != headerTerminator) {
            ++fieldCount;
        }
        if (first + fieldCount * size >= headerLength || fieldCount > 255) return TableStatus::notTable;
        for (std::size_t i = 0; i < fieldCount; ++i) table.fields.push_back(decodeDescriptor7(&bytes[first + i * size]));
    } else if (version.backlinkBytes > 0) {
        // The descriptors up to the terminator; the backlink follows it.
        while (fixedHeaderBytes + fieldCount * descriptorBytes < headerLength &&
               bytes[fixedHeaderBytes + fieldCount * descriptorBytes] != headerTerminator) {
            ++fieldCount;
        }
        if (fixedHeaderBytes + fieldCount * descriptorBytes >= headerLength || fieldCount > 255) {
            return TableStatus::notTable;
        }
        for (std::size_t i = 0; i < fieldCount; ++i) {
            table.fields.push_back(decodeDescriptor(&bytes[fixedHeaderBytes + i * descriptorBytes]));
            table.fields.back().flags = bytes[fixedHeaderBytes + i * descriptorBytes + 18];
        }
    } else {
        // As many descriptors as the header length makes room for, and the
        // terminator after them: a header length too short for the descriptors
        // the file holds puts the terminator's place inside one, and such a
        // table's records would lie over its descriptors.
        fieldCount = (headerLength - 33u) / descriptorBytes;
        bool padded = false;
        if (fieldCount > 255 || bytes[fixedHeaderBytes + fieldCount * descriptorBytes] != headerTerminator) {
            // Some writers keep the 263 bytes of Visual FoxPro's backlink
            // after the terminator of a FoxPro 2 or dBASE table too: the
            // descriptors then end at the first terminator, exactly that
            // room before the records, and are taken only when their lengths
            // fill the record. Any other room there may be records read as
            // descriptors.
            constexpr std::size_t backlinkRoom = 263;
            fieldCount = 0;
            while (fixedHeaderBytes + fieldCount * descriptorBytes < headerLength &&
                   bytes[fixedHeaderBytes + fieldCount * descriptorBytes] != headerTerminator) {
                ++fieldCount;
            }
            if (fixedHeaderBytes + fieldCount * descriptorBytes + 1 + backlinkRoom != headerLength ||
                fieldCount > 255) {
                return TableStatus::notTable;
            }
            padded = true;
        }
        for (std::size_t i = 0; i < fieldCount; ++i) {
            table.fields.push_back(decodeDescriptor(&bytes[fixedHeaderBytes + i * descriptorBytes]));
        }
        if (padded) {
            std::uint32_t filled = 1;
            for (const FieldDescriptor& field : table.fields) filled += field.length;
            if (filled != table.header.recordLength) return TableStatus::notTable;
        }
        // Clipper and Harbour keep the high byte of a long character field's
        // length in its decimals byte: read so only when that, and not the
        // plain reading, fills the record.
        std::uint32_t plain = 0;
        std::uint32_t clipper = 0;
        for (const FieldDescriptor& field : table.fields) {
            plain += field.length;
            clipper += field.length + (upperCase(field.type) == 'C' ? 256u * field.decimals : 0u);
        }
        if (plain != table.header.recordLength - 1u && clipper == table.header.recordLength - 1u) {
            for (FieldDescriptor& field : table.fields) {
                if (upperCase(field.type) == 'C') {
                    field.length = static_cast<std::uint16_t>(field.length + 256u * field.decimals);
                    field.decimals = 0;
                }
            }
        }
    }
    return TableStatus::ok;
}

// Lays the fields out: their stored places, their rows, the null and length
// bits of _NullFlags, and, when some field is not shown as stored, the shown
// layout. Returns 0 or 11.
TableStatus layOutFields(TableFile& table) {
    std::uint32_t position = 1;
    int nextBit = 0;
    bool convert = false;
    std::vector<FieldDescriptor> shown;
    for (FieldDescriptor& field : table.fields) {
        field.storedLength = field.length;
        field.storedAddress = position;
        position += field.length;
        field.format = &findFieldType(*table.version, field.type, field.storedLength);
        if (table.version->foxPro) {
            if ((field.flags & 0x02) != 0) field.nullBit = static_cast<std::int16_t>(nextBit++);
            const char letter = upperCase(field.type);
            if (letter == 'V' || letter == 'Q') field.lengthBit = static_cast<std::int16_t>(nextBit++);
        }
    }
    if (position > table.header.recordLength) {
        return TableStatus::notTable;
    }
    for (FieldDescriptor& field : table.fields) {
        const bool hidden = table.version->foxPro && ((field.flags & 0x01) != 0 || field.type == '0');
        if (hidden && fieldNameIs(field, "_NullFlags")) {
            table.nullFlagsAddress = field.storedAddress;
            table.nullFlagsLength = field.storedLength;
        }
        if (hidden || !field.format->asStored || field.nullBit >= 0 || field.lengthBit >= 0) convert = true;
        if (!hidden) shown.push_back(field);
    }
    table.storedRecordLength = table.header.recordLength;
    if (!convert) {
        for (FieldDescriptor& field : table.fields) field.dataAddress = field.storedAddress;
        return TableStatus::ok;
    }
    std::uint32_t shownPosition = 1;
    for (FieldDescriptor& field : shown) {
        std::uint16_t width = field.format->shownWidth(field);
        if (field.nullBit >= 0) width = std::max<std::uint16_t>(width, 6);
        field.length = width;
        field.dataAddress = shownPosition;
        shownPosition += width;
    }
    if (shownPosition > 0xFFFF || shown.size() > 255) {
        return TableStatus::notTable;
    }
    table.fields = std::move(shown);
    table.header.recordLength = static_cast<std::uint16_t>(shownPosition);
    table.shownLayout = true;
    return TableStatus::ok;
}

TableStatus readLayout(TableFile& table) {
    std::uint8_t fixed[keptHeaderBytes];
    long long got = readAt(table.file.get(), fixed, sizeof fixed, 0);
    if (got < 0) {
        return TableStatus::readFailed;
    }
    if (got < static_cast<long long>(sizeof fixed)) {
        return TableStatus::notTable;
    }
    table.header = decodeHeader(fixed);
    const TableHeader& header = table.header;
    table.version = findTableVersion(header.version);
    if (table.version == nullptr || header.updateMonth == 0) {
        return TableStatus::notTable;
    }
    // Headers that the layout cannot hold. A record count above the bound
    // would overflow the views' record numbers.
    if (header.headerLength < fixedHeaderBytes + 1 || header.recordLength == 0 ||
        header.recordCount > maxRecordCount) {
        return TableStatus::notTable;
    }
    // A file that ends inside its header is cut short: the first record, and
    // the first append, would begin beyond its end.
    struct stat info {};
    if (::fstat(table.file.get(), &info) != 0) {
        return TableStatus::readFailed;
    }
    if (static_cast<std::uint64_t>(info.st_size) < header.headerLength) {
        return TableStatus::notTable;
    }
    std::vector<std::uint8_t> bytes(header.headerLength);
    got = readAt(table.file.get(), bytes.data(), bytes.size(), 0);
    if (got < 0) {
        return TableStatus::readFailed;
    }
    if (got < static_cast<long long>(bytes.size())) {
        return TableStatus::notTable;
    }
    TableStatus status = readDescriptors(table, bytes);
    if (status == TableStatus::ok) status = layOutFields(table);
    if (status != TableStatus::ok) return status;
    table.fieldCount = static_cast<std::uint8_t>(table.fields.size());
    if (table.version->layout == DescriptorLayout::dBase7) {
        table.languageDriverName.assign(reinterpret_cast<const char*>(&bytes[32]),
                                        strnlen(reinterpret_cast<const char*>(&bytes[32]), 32));
    }
    table.record.assign(table.header.recordLength, ' ');
    return TableStatus::ok;
}

void showRecordOf(const TableFile& table, const char* stored, char* shown) {
    shown[0] = stored[0];
    const char* nullFlags = stored + table.nullFlagsAddress;
    for (const FieldDescriptor& field : table.fields) {
        char* out = shown + field.dataAddress;
        const char* in = stored + field.storedAddress;
        if (table.nullFlagsLength > 0 && bitSet(nullFlags, table.nullFlagsLength, field.nullBit)) {
            const std::size_t n = std::min<std::size_t>(std::strlen(nullText), field.length);
            std::memcpy(out, nullText, n);
            std::memset(out + n, ' ', field.length - n);
        } else if (field.lengthBit >= 0) {
            // A varchar shorter than its field holds its length in its last byte.
            std::size_t used = field.storedLength;
            if (field.storedLength > 0 && bitSet(nullFlags, table.nullFlagsLength, field.lengthBit)) {
                used = std::min<std::size_t>(static_cast<unsigned char>(in[field.storedLength - 1]),
                                             field.storedLength - 1u);
            }
            used = std::min<std::size_t>(used, field.length);
            std::memcpy(out, in, used);
            std::memset(out + used, ' ', field.length - used);
        } else {
            field.format->show(field, reinterpret_cast<const unsigned char*>(in), out);
        }
    }
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

int FileHandle::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int FileHandle::close() {
    if (fd_ < 0) {
        return 0;
    }
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : -1;
}

std::ostream& operator<<(std::ostream& out, TableStatus status) { return out << statusNumber(status); }

ErrorCode tableErrorCode(TableStatus status, bool writing) {
    switch (status) {
    case TableStatus::ok: return ErrorCode{};
    case TableStatus::cannotOpen: return Error::noSuchFile;
    case TableStatus::notTable: return Error::notTable;
    case TableStatus::noMemory: return Error::noMemory;
    case TableStatus::writeFailed: return Error::tableWrite;
    case TableStatus::readFailed: return Error::tableRead;
    case TableStatus::readOnly: return Error::tableWrite;  // shown as "The file is read only" where the user sees it
    case TableStatus::changedElsewhere: return Error::recordChangedElsewhere;
    default: return writing ? Error::tableWrite : Error::tableRead;
    }
}

void showStoredRecord(const TableFile& table, const char* stored, char* shown) {
    if (table.shownLayout) {
        showRecordOf(table, stored, shown);
    } else {
        std::memcpy(shown, stored, table.storedLength());
    }
}

TableStatus openTable(TableFile& table, OpenMode mode) {
    dropTable(table);
    table.header = TableHeader{};
    table.path = findPathIgnoringCase(table.fileName);
    if (table.path.empty()) {
        table.path = table.fileName;
    }
    int fd = mode == OpenMode::readWrite ? ::open(table.path.c_str(), O_RDWR | O_CLOEXEC) : -1;
    // A file that is there but may not be written is opened to be looked at.
    if (mode == OpenMode::readOnly || (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS ||
                                                   errno == ETXTBSY))) {
        fd = ::open(table.path.c_str(), O_RDONLY | O_CLOEXEC);
        table.readOnly = fd >= 0;
    }
    if (fd < 0) {
        table.readOnly = false;
        return TableStatus::cannotOpen;
    }
    const bool readOnly = table.readOnly;
    table.file = FileHandle(fd);
    TableStatus status;
    try {
        status = readLayout(table);
        if (status == TableStatus::ok) {
            status = shareOpenFile(table);
        }
        if (status == TableStatus::ok) {
            std::uint8_t driver = 0;
            if (readAt(table.file.get(), &driver, 1, languageDriverOffset) != 1) {
                status = TableStatus::readFailed;
            }
            table.languageDriver = driver;
            table.codePage = findCodePage(table.path, driver, table.languageDriverName);
        }
    } catch (const std::bad_alloc&) {
        status = TableStatus::noMemory;
    }
    if (status != TableStatus::ok) {
        dropTable(table);
        return status;
    }
    // Versions and types the editor does not write open for reading only.
    bool writable = table.version->writable && !table.shownLayout;
    for (const FieldDescriptor& field : table.fields) {
        if (!field.format->formWritable || field.length > 0xFF) writable = false;
    }
    table.readOnly = readOnly || !writable;
    table.state = TableState::unchanged;
    return TableStatus::ok;
}

namespace {

// What every update of the header locks: its fixed 32 bytes, the record count
// among them. Another program that appends the same way waits for it.
constexpr std::uint64_t headerLockBytes = fixedHeaderBytes;

// An advisory lock (fcntl) on a range of a file's bytes, held for one
// operation and let go when it goes. Waits while another program holds a lock
// on those bytes that conflicts with it. On a file system that cannot lock,
// or a descriptor that may not take this kind of lock, the range stays
// unlocked and the operation goes on as it would without other programs.
class RangeLock {
public:
    RangeLock(int fd, std::uint64_t start, std::uint64_t length, short type) : fd_(fd), start_(start), length_(length) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = static_cast<off_t>(start);
        lock.l_len = static_cast<off_t>(length);
        int result;
        do {
            result = ::fcntl(fd, F_SETLKW, &lock);
        } while (result != 0 && errno == EINTR);
        locked_ = result == 0;
    }
    ~RangeLock() {
        if (!locked_) {
            return;
        }
        struct flock unlock {};
        unlock.l_type = F_UNLCK;
        unlock.l_whence = SEEK_SET;
        unlock.l_start = static_cast<off_t>(start_);
        unlock.l_len = static_cast<off_t>(length_);
        ::fcntl(fd_, F_SETLK, &unlock);
    }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

private:
    int fd_;
    std::uint64_t start_;
    std::uint64_t length_;
    bool locked_ = false;
};

// The record count the header on disk holds; false when it cannot be read or
// is more than a table may hold.
bool readFileCount(const TableFile& table, std::uint32_t& count) {
    std::uint8_t bytes[4];
    if (readAt(table.file.get(), bytes, sizeof bytes, recordCountOffset) != static_cast<long long>(sizeof bytes)) {
        return false;
    }
    count = readLe32(bytes);
    return count <= maxRecordCount;
}

// Takes the record count as it stands into the table and the state it shares:
// the header's on disk, or, while a bulk writer here holds appends back from
// the header, the shared count (never below the header's). Called under the
// header's lock. False, with the count left as it was, when the header cannot
// be read.
bool takeFileCount(TableFile& table) {
    const bool pending = table.shared != nullptr && table.shared->countPending;
    std::uint32_t count = 0;
    if (!readFileCount(table, count) && !pending) {
        return false;
    }
    if (pending) {
        count = std::max(count, table.shared->recordCount);
    }
    table.header.recordCount = count;
    if (table.shared != nullptr) {
        table.shared->recordCount = count;
    }
    return true;
}

// Writes record n from the record buffer under a lock on its bytes. With
// `original`, only when the file still holds those bytes there (otherwise the
// buffer gets the file's and 109 is the result); with `change`, the record is
// read from the file under the lock and changed in the buffer first.
TableStatus putRecord(TableFile& table, std::uint32_t n, const std::string_view* original,
              const std::function<void(TableFile&)>* change) {
    followSharedCount(table);
    if (!table.isOpen() || n > table.header.recordCount) {
        return TableStatus::noRecord;
    }
    if (n == 0) {
        return TableStatus::ok;  // a record that is still to be appended
    }
    if (table.readOnly) {
        return TableStatus::readOnly;
    }
    const std::uint64_t offset = recordOffset(table, n);
    if (leavesGap(table, offset)) {
        return TableStatus::writeFailed;
    }
    RangeLock lock(table.file.get(), offset, table.record.size(), F_WRLCK);
    if (original != nullptr || change != nullptr) {
        std::vector<char> onDisk;
        try {
            onDisk.resize(table.record.size());
        } catch (const std::bad_alloc&) {
            return TableStatus::noMemory;
        }
        if (readAt(table.file.get(), onDisk.data(), onDisk.size(), offset) != static_cast<long long>(onDisk.size())) {
            return TableStatus::readFailed;
        }
        if (original != nullptr && std::string_view(onDisk.data(), onDisk.size()) != *original) {
            std::memcpy(table.record.data(), onDisk.data(), onDisk.size());
            return TableStatus::changedElsewhere;
        }
        if (change != nullptr) {
            std::memcpy(table.record.data(), onDisk.data(), onDisk.size());
            (*change)(table);
        }
    }
    countWrite(table);
    if (!writeAt(table.file.get(), table.record.data(), table.record.size(), offset)) {
        // Part of the record may have reached the disk: the header must be rewritten too.
        table.state = TableState::changed;
        return TableStatus::writeFailed;
    }
    wrote(table, offset, table.record.size());
    table.state = TableState::changed;
    return TableStatus::ok;
}

}  // namespace

std::uint32_t followSharedCount(TableFile& table) {
    if (!table.isOpen()) {
        return 0;
    }
    if (table.shared != nullptr) {
        table.header.recordCount = table.shared->recordCount;
    }
    return table.header.recordCount;
}

std::uint32_t refreshTable(TableFile& table) {
    if (!table.isOpen()) {
        return 0;
    }
    followSharedCount(table);
    if (table.shared != nullptr && table.shared->countPending) {
        return table.header.recordCount;
    }
    RangeLock lock(table.file.get(), 0, headerLockBytes, F_RDLCK);
    takeFileCount(table);  // an unreadable header leaves the count known here
    return table.header.recordCount;
}

std::uint64_t writesByOthers(const TableFile& table) {
    if (!table.isOpen() || table.shared == nullptr) {
        return 0;
    }
    return table.shared->generation - table.ownWrites;
}

TableStatus readRecord(TableFile& table, std::uint32_t n) {
    refreshTable(table);
    if (!table.isOpen() || n == 0 || n > table.header.recordCount) {
        return TableStatus::noRecord;
    }
    std::vector<char> bytes;
    try {
        bytes.resize(table.storedLength());
    } catch (const std::bad_alloc&) {
        return TableStatus::noMemory;
    }
    long long got = readAt(table.file.get(), bytes.data(), bytes.size(), recordOffset(table, n));
    if (got != static_cast<long long>(bytes.size())) {
        return TableStatus::readFailed;
    }
    showStoredRecord(table, bytes.data(), table.record.data());
    return TableStatus::ok;
}

TableStatus readStoredRecord(const TableFile& table, std::uint32_t n, std::string& stored) {
    if (!table.isOpen() || n == 0 || n > table.header.recordCount) {
        return TableStatus::noRecord;
    }
    try {
        stored.assign(table.storedLength(), ' ');
    } catch (const std::bad_alloc&) {
        return TableStatus::noMemory;
    }
    long long got = readAt(table.file.get(), stored.data(), stored.size(), recordOffset(table, n));
    return got == static_cast<long long>(stored.size()) ? TableStatus::ok : TableStatus::readFailed;
}

TableStatus writeRecord(TableFile& table, std::uint32_t n) { return putRecord(table, n, nullptr, nullptr); }

TableStatus writeRecordIfUnchanged(TableFile& table, std::uint32_t n, std::string_view original) {
    return putRecord(table, n, &original, nullptr);
}

TableStatus changeRecord(TableFile& table, std::uint32_t n, const std::function<void(TableFile&)>& change) {
    return putRecord(table, n, nullptr, &change);
}

TableStatus appendRecord(TableFile& table) { return appendRecords(table, table.record.data(), 1); }

namespace {

// The file's size as it is now, kept in table.fileSize too.
bool currentFileSize(TableFile& table, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(table.file.get(), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    table.fileSize = size;
    return true;
}

// Back to the table as it was before a failed append: its old size, the bytes
// written over at offset and, when its write was tried, the old count. A
// failure here leaves nothing better to do: the append is reported failed
// either way.
void undoAppend(TableFile& table, std::uint64_t oldSize, std::uint64_t offset, const std::vector<char>& overwritten,
                std::uint32_t count) {
    if (::ftruncate(table.file.get(), static_cast<off_t>(oldSize)) == 0) {
        writeAt(table.file.get(), overwritten.data(), overwritten.size(), offset);
    }
    if (!table.deferCount) {
        std::uint8_t oldCount[4];
        writeLe32(oldCount, count);
        writeAt(table.file.get(), oldCount, sizeof oldCount, recordCountOffset);
    }
    table.fileSize = oldSize;
}

// After an append of n records (`length` bytes at offset, and an end-of-file
// byte): the count, and what programs sharing the table see of it.
void noteAppended(TableFile& table, std::uint64_t offset, std::size_t length, std::uint32_t n) {
    wrote(table, offset, length + 1);
    table.header.recordCount += n;
    if (table.shared != nullptr) {
        table.shared->recordCount = table.header.recordCount;
        table.shared->endByteAt = offset + length;
        table.shared->countPending = table.shared->countPending || table.deferCount;
    }
}

}  // namespace

TableStatus appendRecords(TableFile& table, const char* records, std::uint32_t n) {
    followSharedCount(table);
    if (table.isOpen() && table.readOnly) {
        return TableStatus::readOnly;
    }
    if (!table.isOpen() || n == 0) {
        return TableStatus::writeFailed;
    }
    // The records go after the last one the header on disk counts, and the
    // header's lock is held until the new count is there: two programs
    // appending at once append one after the other. A bulk writer keeps its
    // own count.
    std::optional<RangeLock> headerLock;
    if (!table.deferCount) {
        headerLock.emplace(table.file.get(), 0, headerLockBytes, F_WRLCK);
        if (!takeFileCount(table)) {
            return TableStatus::writeFailed;
        }
    }
    if (table.header.recordCount > maxRecordCount - std::min(n, maxRecordCount)) {
        return TableStatus::writeFailed;
    }
    const std::size_t length = static_cast<std::size_t>(n) * table.header.recordLength;
    const std::uint32_t count = table.header.recordCount;
    const std::uint64_t offset = recordOffset(table, count + 1);
    std::uint64_t oldSize = 0;
    if (!currentFileSize(table, oldSize) || offset > oldSize) {
        return TableStatus::writeFailed;  // past the end, the gap would read as records of NUL bytes
    }
    // The bytes the new records and their end-of-file byte go over (the old
    // end-of-file byte as a rule), to be put back if the append fails.
    std::vector<char> overwritten;
    try {
        overwritten.resize(static_cast<std::size_t>(std::min<std::uint64_t>(oldSize - offset, length + 1)));
    } catch (const std::bad_alloc&) {
        return TableStatus::noMemory;
    }
    if (readAt(table.file.get(), overwritten.data(), overwritten.size(), offset) !=
        static_cast<long long>(overwritten.size())) {
        return TableStatus::writeFailed;
    }
    table.state = TableState::changed;
    countWrite(table);
    // The records straight from the caller's buffer, then the end-of-file
    // byte after them.
    bool written = writeAt(table.file.get(), records, length, offset) &&
                   writeAt(table.file.get(), &endOfFile, 1, offset + length);
    bool countWritten = false;
    if (written && !table.deferCount) {
        std::uint8_t newCount[4];
        writeLe32(newCount, count + n);
        countWritten = writeAt(table.file.get(), newCount, sizeof newCount, recordCountOffset);
        written = countWritten;
    }
    if (!written) {
        undoAppend(table, oldSize, offset, overwritten, count);
        return TableStatus::writeFailed;
    }
    noteAppended(table, offset, length, n);
    return TableStatus::ok;
}

TableStatus writeHeaderCount(TableFile& table) {
    if (!table.isOpen()) {
        return TableStatus::writeFailed;
    }
    if (table.readOnly) {
        return TableStatus::readOnly;
    }
    followSharedCount(table);
    RangeLock lock(table.file.get(), 0, headerLockBytes, F_WRLCK);
    if (!takeFileCount(table)) {
        return TableStatus::writeFailed;
    }
    std::uint8_t count[4];
    writeLe32(count, table.header.recordCount);
    if (!writeAt(table.file.get(), count, sizeof count, recordCountOffset)) {
        return TableStatus::writeFailed;
    }
    if (table.shared != nullptr) {
        table.shared->countPending = false;
    }
    return TableStatus::ok;
}

void blankRecord(TableFile& table) {
    std::fill(table.record.begin(), table.record.end(), ' ');
}

char getField(const TableFile& table, int k, char* text) {
    if (k < 1 || k > table.fieldCount || !table.isOpen()) {
        text[0] = '\0';
        return 0;
    }
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k - 1)];
    std::memcpy(text, table.record.data() + field.dataAddress, field.length);
    text[field.length] = '\0';
    return field.type;
}

char getField(const TableFile& table, int k, std::string& text) {
    if (k < 1 || k > table.fieldCount || !table.isOpen()) {
        text.clear();
        return 0;
    }
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k - 1)];
    text.assign(table.record.data() + field.dataAddress, field.length);
    return field.type;
}

int putField(TableFile& table, int k, std::string_view source) {
    if (k < 1 || k > table.fieldCount || !table.isOpen()) {
        return 0;
    }
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k - 1)];
    char* place = table.record.data() + field.dataAddress;
    std::size_t copied = std::min<std::size_t>(source.size(), field.length);
    std::memcpy(place, source.data(), copied);
    std::fill(place + copied, place + field.length, ' ');
    return field.length;
}

TableStatus closeTable(TableFile& table, const Clock& clock) {
    if (!table.isOpen()) {
        table.file.close();
        return TableStatus::ok;
    }
    TableStatus status = TableStatus::ok;
    if (table.state == TableState::changed && !table.readOnly) {
        // The count is the header's on disk, taken under its lock: what
        // another program appended since this table last looked stays counted.
        followSharedCount(table);
        RangeLock lock(table.file.get(), 0, headerLockBytes, F_WRLCK);
        CalendarDate today = clock.today();
        table.header.updateDay = static_cast<std::uint8_t>(today.day);
        table.header.updateMonth = static_cast<std::uint8_t>(today.month);
        table.header.updateYear = static_cast<std::uint8_t>(((today.year - 1900) % 256 + 256) % 256);
        const bool counted = takeFileCount(table);
        std::uint8_t fixed[keptHeaderBytes];
        encodeHeader(table.header, fixed);
        struct stat info {};
        if (!counted || !writeAt(table.file.get(), fixed, sizeof fixed, 0) || ::fstat(table.file.get(), &info) != 0) {
            status = TableStatus::writeFailed;
        } else {
            if (table.shared != nullptr) {
                table.shared->countPending = false;
            }
            // An end-of-file byte after everything else, unless the last append
            // left the file ending with its own.
            const auto size = static_cast<std::uint64_t>(info.st_size);
            const bool endByteInPlace = table.shared != nullptr && table.shared->endByteAt != 0 &&
                                        table.shared->endByteAt + 1 == size;
            if (!endByteInPlace && !writeAt(table.file.get(), &endOfFile, 1, size)) {
                status = TableStatus::writeFailed;
            }
        }
        // What the table holds is on the disk before the program goes on: a
        // crash or a power cut after closing loses nothing of it.
        if (::fsync(table.file.get()) != 0) {
            status = TableStatus::writeFailed;
        }
    }
    table.state = TableState::closed;
    if (table.file.close() != 0) {
        status = TableStatus::writeFailed;
    }
    dropTable(table);
    return status;
}

// The files of a table made by createTable until commitNewTable.
struct PendingNewTable {
    NewFile table;
    NewFile codePage;  // not open when the table gets no .cpg
};

std::string newCodePageFile(const TableFile& source, const std::string& newPath) {
    const std::string beside = codePageNameBeside(newPath);
    const std::string own = source.path.empty() ? std::string() : codePageFileOf(source.path);
    if (!own.empty() && (own == beside || sameFileByName(own, beside))) return {};
    if (source.codePage.origin() == CodePage::Origin::cpgFile || nameState(beside) != NameState::absent) {
        return beside;
    }
    return {};
}

namespace {

// The fields, header and code page of the source, for a new table of no
// records. Throws std::bad_alloc.
void takeLayout(const TableFile& source, TableFile& newTable) {
    newTable.fields = source.fields;
    newTable.fieldCount = source.fieldCount;
    newTable.header = source.header;
    newTable.header.recordCount = 0;
    newTable.languageDriver = source.languageDriver;
    newTable.codePage = source.codePage;
    newTable.header.headerLength = static_cast<std::uint16_t>(descriptorBytes * source.fieldCount + 33);
    newTable.record.assign(source.header.recordLength, ' ');
    newTable.version = source.version;
    newTable.storedRecordLength = source.header.recordLength;
    assignDataAddresses(newTable.fields);
}

// The table's header into bytes (headerLength of them): the fixed part, the
// field descriptors and the terminator.
void encodeWholeHeader(const TableFile& table, std::vector<std::uint8_t>& bytes) {
    encodeHeader(table.header, bytes.data());
    bytes[languageDriverOffset] = table.languageDriver;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        encodeDescriptor(table.fields[i], bytes.data() + fixedHeaderBytes + i * descriptorBytes);
    }
    bytes.back() = headerTerminator;
}

// Whether a table made from `source` takes the source's own header rather
// than one built from its fields: the versions whose header is laid out
// otherwise (Visual FoxPro's field flags, _NullFlags and backlink, dBASE 7's
// descriptors and field properties), and tables read into the shown layout,
// whose records are copied as the file stores them.
bool keepsOwnHeader(const TableFile& source) {
    return source.version != nullptr && (source.shownLayout || !source.version->writable);
}

// The fields and header of the source as the file stores them (the shown
// layout undone: every field at its stored place and length), for a new
// table of no records that takes the source's own header. Throws
// std::bad_alloc.
void takeStoredLayout(const TableFile& source, TableFile& newTable) {
    newTable.fields = source.fields;
    for (FieldDescriptor& field : newTable.fields) {
        field.dataAddress = field.storedAddress;
        field.length = field.storedLength;
    }
    newTable.fieldCount = source.fieldCount;
    newTable.header = source.header;
    newTable.header.recordCount = 0;
    newTable.header.recordLength = source.storedLength();
    newTable.languageDriver = source.languageDriver;
    newTable.languageDriverName = source.languageDriverName;
    newTable.codePage = source.codePage;
    newTable.version = source.version;
    newTable.storedRecordLength = source.storedLength();
    newTable.record.assign(source.storedLength(), ' ');
}

// How many descriptors of `size` bytes from `first` come before the
// terminator within the header's bytes (all of them when it is missing).
std::size_t descriptorsBeforeTerminator(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t size) {
    std::size_t count = 0;
    while (first + count * size < bytes.size() && bytes[first + count * size] != headerTerminator) ++count;
    return count;
}

// The source's header as its file holds it, made the header of a new table
// of the same layout (`bytes`, headerLength of them): no records, and
// nothing that ties it to files it does not get. The transaction, encryption
// and multi-user bytes are cleared; so is the flag of a production index
// (the table's and, in dBASE 7, each field's), for no index file comes with
// it. Visual FoxPro keeps its memo flag (its memo file comes with it), and
// its database backlink is cleared: the copy belongs to no database. Field
// flags, autoincrement values, dBASE 7's language driver name and field
// properties stay as the source has them. Returns ok or readFailed.
TableStatus ownHeaderOf(const TableFile& source, std::vector<std::uint8_t>& bytes) {
    if (readAt(source.file.get(), bytes.data(), bytes.size(), 0) != static_cast<long long>(bytes.size())) {
        return TableStatus::readFailed;
    }
    constexpr std::size_t tableFlagsOffset = 28;
    constexpr std::uint8_t foxProHasMemo = 0x02;
    writeLe32(bytes.data() + recordCountOffset, 0);
    std::fill(bytes.begin() + keptHeaderBytes, bytes.begin() + tableFlagsOffset, 0);
    const TableVersion& version = *source.version;
    bytes[tableFlagsOffset] = version.foxPro ? bytes[tableFlagsOffset] & foxProHasMemo : 0;
    bytes[30] = 0;
    bytes[31] = 0;
    if (version.layout == DescriptorLayout::dBase7) {
        constexpr std::size_t first = 68;
        constexpr std::size_t size = 48;
        constexpr std::size_t indexFlag = 37;
        const std::size_t count = descriptorsBeforeTerminator(bytes, first, size);
        for (std::size_t i = 0; i < count && first + i * size + indexFlag < bytes.size(); ++i) {
            bytes[first + i * size + indexFlag] = 0;
        }
    } else if (version.backlinkBytes > 0) {
        const std::size_t end = fixedHeaderBytes + descriptorsBeforeTerminator(bytes, fixedHeaderBytes, descriptorBytes) *
                                                       descriptorBytes;
        if (end < bytes.size()) std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(end) + 1, bytes.end(), 0);
    }
    return TableStatus::ok;
}

}  // namespace

TableStatus createTable(const TableFile& source, TableFile& newTable) {
    if (!source.isOpen() || &source == &newTable) {
        return TableStatus::cannotOpen;
    }
    dropTable(newTable);
    newTable.path = pathForNewFile(newTable.fileName);
    // A table open in a window (the source itself, say) is never replaced
    // under it.
    struct stat existing {};
    if ((::stat(newTable.path.c_str(), &existing) == 0 && findOpenFile(existing) != nullptr) ||
        nameState(newTable.path) == NameState::notReplaceable) {
        return TableStatus::cannotOpen;
    }
    std::shared_ptr<PendingNewTable> pending;
    std::vector<std::uint8_t> bytes;
    std::string codePageText;
    std::string codePagePath;
    try {
        pending = std::make_shared<PendingNewTable>();
        codePagePath = newCodePageFile(source, newTable.path);
        if (!codePagePath.empty()) codePageText = codePageFileText(source);
    } catch (const std::bad_alloc&) {
        return TableStatus::noMemory;
    }
    if (!pending->table.create(newTable.path)) {
        return TableStatus::cannotOpen;
    }
    const int fd = ::fcntl(pending->table.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return TableStatus::cannotOpen;
    }
    newTable.file = FileHandle(fd);
    const bool ownHeader = keepsOwnHeader(source);
    try {
        if (ownHeader) {
            takeStoredLayout(source, newTable);
        } else {
            takeLayout(source, newTable);
        }
        bytes.assign(newTable.header.headerLength, 0);
        if (shareOpenFile(newTable) != TableStatus::ok) {
            dropTable(newTable);
            return TableStatus::cannotOpen;
        }
    } catch (const std::bad_alloc&) {
        dropTable(newTable);
        return TableStatus::noMemory;
    }
    if (!ownHeader) {
        encodeWholeHeader(newTable, bytes);
    } else if (const TableStatus status = ownHeaderOf(source, bytes); status != TableStatus::ok) {
        dropTable(newTable);
        return status;
    }
    if (!writeAt(newTable.file.get(), bytes.data(), bytes.size(), 0)) {
        dropTable(newTable);
        return TableStatus::writeFailed;
    }
    if (!codePagePath.empty()) {
        if (!pending->codePage.create(codePagePath)) {
            dropTable(newTable);
            return TableStatus::cannotOpen;
        }
        if (!writeAt(pending->codePage.fd(), codePageText.data(), codePageText.size(), 0)) {
            dropTable(newTable);
            return TableStatus::writeFailed;
        }
    }
    newTable.pending = std::move(pending);
    newTable.state = TableState::changed;
    return TableStatus::ok;
}

TableStatus commitNewTable(TableFile& table, const Clock& clock, NewTablePlacement placement) {
    std::shared_ptr<PendingNewTable> pending = std::move(table.pending);
    table.pending.reset();
    if (pending == nullptr || !table.isOpen()) {
        (void)closeTable(table, clock);  // nothing to place: the failure is the one reported
        return TableStatus::writeFailed;
    }
    // A .cpg name that was to be free but is taken would fail after the table
    // took its name: fail before anything is placed.
    if (pending->codePage.isOpen() && placement.codePage == Placement::newName &&
        nameState(pending->codePage.path()) != NameState::absent) {
        (void)closeTable(table, clock);  // the file under no name goes with pending: only the failure counts
        return TableStatus::writeFailed;
    }
    // The header and end-of-file byte go into the file under no name; the
    // pending files keep it.
    if (closeTable(table, clock) != TableStatus::ok || !pending->table.commit(placement.table)) {
        return TableStatus::writeFailed;
    }
    if (pending->codePage.isOpen() && !pending->codePage.commit(placement.codePage)) {
        return TableStatus::writeFailed;
    }
    return TableStatus::ok;
}

void discardNewTable(TableFile& table) { dropTable(table); }
