#include "table/table_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "table/clock.h"
#include "table/file_io.h"
#include "table/table_name.h"

namespace {

constexpr std::size_t fixedHeaderBytes = 32;
constexpr std::size_t keptHeaderBytes = 12;
constexpr std::size_t descriptorBytes = 32;
constexpr char headerTerminator = 0x0D;
constexpr char endOfFile = 0x1A;

std::uint16_t get16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t get32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void put16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

TableHeader decodeHeader(const std::uint8_t* bytes) {
    TableHeader header;
    header.version = bytes[0];
    header.updateYear = bytes[1];
    header.updateMonth = bytes[2];
    header.updateDay = bytes[3];
    header.recordCount = get32(bytes + 4);
    header.headerLength = get16(bytes + 8);
    header.recordLength = get16(bytes + 10);
    return header;
}

void encodeHeader(const TableHeader& header, std::uint8_t* bytes) {
    bytes[0] = header.version;
    bytes[1] = header.updateYear;
    bytes[2] = header.updateMonth;
    bytes[3] = header.updateDay;
    put32(bytes + 4, header.recordCount);
    put16(bytes + 8, header.headerLength);
    put16(bytes + 10, header.recordLength);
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
    put32(bytes + 12, field.dataAddress);
    bytes[16] = field.length;
    bytes[17] = field.decimals;
    std::memcpy(bytes + 18, field.reserved, sizeof field.reserved);
}

bool knownVersion(std::uint8_t version) {
    return version == 0x03 || version == 0x63 || version == 0x83 || version == 0x8B;
}

// Each field's bytes follow the deletion flag and the fields before it.
void assignDataAddresses(std::vector<FieldDescriptor>& fields) {
    std::uint32_t position = 1;
    for (FieldDescriptor& field : fields) {
        field.dataAddress = position;
        position += field.length;
    }
}

std::uint64_t recordOffset(const TableFile& table, std::uint32_t n) {
    return table.header.headerLength + static_cast<std::uint64_t>(n - 1) * table.header.recordLength;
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
int shareOpenFile(TableFile& table) {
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
    table.shared.reset();
    table.ownWrites = 0;
    table.fileSize = 0;
    table.fieldCount = 0;
    table.fields.clear();
    table.fields.shrink_to_fit();
    table.record.clear();
    table.record.shrink_to_fit();
    table.file.close();
}

int readLayout(TableFile& table) {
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
    if (!knownVersion(header.version) || header.updateMonth == 0) {
        return TableStatus::notTable;
    }
    // Headers that the layout cannot hold.
    if (header.headerLength < fixedHeaderBytes + 1 || header.recordLength == 0) {
        return TableStatus::notTable;
    }
    std::size_t fieldCount = (header.headerLength - 33u) / descriptorBytes;
    if (fieldCount > 255) {
        return TableStatus::notTable;
    }
    table.fieldCount = static_cast<std::uint8_t>(fieldCount);

    std::vector<std::uint8_t> descriptors(fieldCount * descriptorBytes);
    got = readAt(table.file.get(), descriptors.data(), descriptors.size(), fixedHeaderBytes);
    if (got < 0) {
        return TableStatus::readFailed;
    }
    if (got < static_cast<long long>(descriptors.size())) {
        return TableStatus::notTable;
    }
    table.fields.reserve(fieldCount);
    std::uint32_t lengths = 0;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        table.fields.push_back(decodeDescriptor(descriptors.data() + i * descriptorBytes));
        lengths += table.fields.back().length;
    }
    if (lengths > header.recordLength - 1u) {
        return TableStatus::notTable;
    }
    table.record.assign(header.recordLength, ' ');
    assignDataAddresses(table.fields);
    return TableStatus::ok;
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

int tableErrorCode(int status, bool writing) {
    switch (status) {
    case TableStatus::ok: return 0;
    case TableStatus::cannotOpen: return 4;  // "No such file in the disk"
    case TableStatus::notTable: return 3;    // "This is not a DBASE format file"
    case TableStatus::noMemory: return 5;    // "Not enough memory to allocate"
    case TableStatus::writeFailed: return 6; // "Error writing the database file"
    case TableStatus::readFailed: return 7;  // "Error reading the database file"
    default: return writing ? 6 : 7;
    }
}

int openTable(TableFile& table) {
    dropTable(table);
    table.header = TableHeader{};
    table.path = findPathIgnoringCase(table.fileName);
    if (table.path.empty()) {
        table.path = table.fileName;
    }
    int fd = ::open(table.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return TableStatus::cannotOpen;
    }
    table.file = FileHandle(fd);
    int status;
    try {
        status = readLayout(table);
        if (status == TableStatus::ok) {
            status = shareOpenFile(table);
        }
    } catch (const std::bad_alloc&) {
        status = TableStatus::noMemory;
    }
    if (status != TableStatus::ok) {
        dropTable(table);
        return status;
    }
    table.state = TableState::unchanged;
    return TableStatus::ok;
}

std::uint32_t refreshTable(TableFile& table) {
    if (!table.isOpen()) {
        return 0;
    }
    if (table.shared != nullptr) {
        table.header.recordCount = table.shared->recordCount;
    }
    return table.header.recordCount;
}

std::uint64_t writesByOthers(const TableFile& table) {
    if (!table.isOpen() || table.shared == nullptr) {
        return 0;
    }
    return table.shared->generation - table.ownWrites;
}

int readRecord(TableFile& table, std::uint32_t n) {
    refreshTable(table);
    if (!table.isOpen() || n == 0 || n > table.header.recordCount) {
        return TableStatus::noRecord;
    }
    std::vector<char> bytes;
    try {
        bytes.resize(table.record.size());
    } catch (const std::bad_alloc&) {
        return TableStatus::noMemory;
    }
    long long got = readAt(table.file.get(), bytes.data(), bytes.size(), recordOffset(table, n));
    if (got != static_cast<long long>(bytes.size())) {
        return TableStatus::readFailed;
    }
    std::memcpy(table.record.data(), bytes.data(), bytes.size());
    return TableStatus::ok;
}

int writeRecord(TableFile& table, std::uint32_t n) {
    refreshTable(table);
    if (!table.isOpen() || n > table.header.recordCount) {
        return TableStatus::noRecord;
    }
    if (n == 0) {
        return TableStatus::ok;  // a record that is still to be appended
    }
    if (leavesGap(table, recordOffset(table, n))) {
        return TableStatus::writeFailed;
    }
    countWrite(table);
    if (!writeAt(table.file.get(), table.record.data(), table.record.size(), recordOffset(table, n))) {
        // Part of the record may have reached the disk: the header must be rewritten too.
        table.state = TableState::changed;
        return TableStatus::writeFailed;
    }
    wrote(table, recordOffset(table, n), table.record.size());
    table.state = TableState::changed;
    return TableStatus::ok;
}

int appendRecord(TableFile& table) {
    refreshTable(table);
    if (!table.isOpen() || table.header.recordCount == UINT32_MAX) {
        return TableStatus::writeFailed;
    }
    std::uint64_t offset = recordOffset(table, table.header.recordCount + 1);
    if (leavesGap(table, offset)) {
        return TableStatus::writeFailed;
    }
    table.state = TableState::changed;
    countWrite(table);
    if (!writeAt(table.file.get(), table.record.data(), table.record.size(), offset)) {
        return TableStatus::writeFailed;
    }
    wrote(table, offset, table.record.size());
    ++table.header.recordCount;
    if (table.shared != nullptr) {
        table.shared->recordCount = table.header.recordCount;
    }
    return TableStatus::ok;
}

int blankRecord(TableFile& table) {
    std::fill(table.record.begin(), table.record.end(), ' ');
    return TableStatus::ok;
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

int closeTable(TableFile& table) { return closeTable(table, currentClock()); }

int closeTable(TableFile& table, const Clock& clock) {
    if (!table.isOpen()) {
        table.file.close();
        return TableStatus::ok;
    }
    int status = TableStatus::ok;
    if (table.state == TableState::changed) {
        refreshTable(table);
        CalendarDate today = clock.today();
        table.header.updateDay = static_cast<std::uint8_t>(today.day);
        table.header.updateMonth = static_cast<std::uint8_t>(today.month);
        table.header.updateYear = static_cast<std::uint8_t>(((today.year - 1900) % 256 + 256) % 256);
        std::uint8_t fixed[keptHeaderBytes];
        encodeHeader(table.header, fixed);
        struct stat info {};
        if (!writeAt(table.file.get(), fixed, sizeof fixed, 0) || ::fstat(table.file.get(), &info) != 0 ||
            !writeAt(table.file.get(), &endOfFile, 1, static_cast<std::uint64_t>(info.st_size))) {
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

int createTable(const TableFile& source, TableFile& newTable) {
    if (!source.isOpen() || &source == &newTable) {
        return TableStatus::cannotOpen;
    }
    dropTable(newTable);
    newTable.path = pathForNewFile(newTable.fileName);
    int fd = ::open(newTable.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return TableStatus::cannotOpen;
    }
    newTable.file = FileHandle(fd);
    // A table open in a window (the source itself, say) is never emptied under it.
    struct stat existing {};
    if (::fstat(fd, &existing) != 0 || findOpenFile(existing) != nullptr ||
        (S_ISREG(existing.st_mode) && ::ftruncate(fd, 0) != 0)) {
        dropTable(newTable);
        return TableStatus::cannotOpen;
    }
    std::vector<std::uint8_t> bytes;
    try {
        newTable.fields = source.fields;
        newTable.fieldCount = source.fieldCount;
        newTable.header = source.header;
        newTable.header.recordCount = 0;
        newTable.header.headerLength = static_cast<std::uint16_t>(descriptorBytes * source.fieldCount + 33);
        newTable.record.assign(source.header.recordLength, ' ');
        assignDataAddresses(newTable.fields);
        bytes.assign(newTable.header.headerLength, 0);
        if (shareOpenFile(newTable) != TableStatus::ok) {
            dropTable(newTable);
            return TableStatus::cannotOpen;
        }
    } catch (const std::bad_alloc&) {
        dropTable(newTable);
        return TableStatus::noMemory;
    }
    encodeHeader(newTable.header, bytes.data());
    for (std::size_t i = 0; i < newTable.fields.size(); ++i) {
        encodeDescriptor(newTable.fields[i], bytes.data() + fixedHeaderBytes + i * descriptorBytes);
    }
    bytes.back() = headerTerminator;
    if (!writeAt(newTable.file.get(), bytes.data(), bytes.size(), 0)) {
        // Leave no half-written table behind; never remove a device or the like.
        struct stat info {};
        bool regular = ::fstat(newTable.file.get(), &info) == 0 && S_ISREG(info.st_mode);
        dropTable(newTable);
        if (regular) {
            ::unlink(newTable.path.c_str());
        }
        return TableStatus::writeFailed;
    }
    newTable.state = TableState::changed;
    return TableStatus::ok;
}
