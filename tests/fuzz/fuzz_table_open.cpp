// Any bytes opened as a table: opening refuses or accepts them, and an
// accepted table reads every record straight and through the cache, yields
// every field, closes, and takes an appended record that a fresh open finds.
// Nothing may crash, and the table layer's own promises are checked: a failed
// read leaves the record buffer as it was, the cache and the file agree, and an
// append leaves a table of one more record with the others unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "table/clock.h"
#include "table/field_value.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace {

const FixedClock fuzzClock({2024, 5, 6});

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// A file holding the bytes, in memory; its name is what openTable takes.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) {
        fd_ = memfd_create("table", MFD_CLOEXEC);
        if (fd_ < 0) return;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t put = ::write(fd_, data + done, size - done);
            if (put <= 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            done += static_cast<std::size_t>(put);
        }
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};

std::string recordBytes(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

// The records that the file can hold after its header; reading goes a little
// beyond them, where the reads must fail cleanly, but not up to a count of
// two thousand million that the header may promise.
std::uint32_t recordsToRead(const TableFile& table, std::size_t fileSize) {
    const std::uint64_t held = fileSize > table.header.headerLength
                                   ? (fileSize - table.header.headerLength) / table.storedLength()
                                   : 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(table.header.recordCount, held + 2));
}

// Reads every record both ways; returns the records read.
std::vector<std::string> readEverything(TableFile& table, std::size_t fileSize) {
    RecordCache cache;
    const TableStatus setUp = setUpRecordCache(cache, table);
    check(setUp == TableStatus::ok || setUp == TableStatus::readFailed, "cache set-up status");
    std::vector<std::string> records;
    const std::uint32_t last = recordsToRead(table, fileSize);
    std::string text;
    for (std::uint32_t n = 0; n <= last + 1; ++n) {
        const std::string before = recordBytes(table);
        const TableStatus direct = readRecord(table, n);
        if (direct != TableStatus::ok) {
            check(recordBytes(table) == before, "a failed read changed the record buffer");
            check(fetchRecord(table, cache, n) != TableStatus::ok, "the cache serves a record the file lacks");
            check(recordBytes(table) == before, "a failed fetch changed the record buffer");
            continue;
        }
        const std::string read = recordBytes(table);
        check(fetchRecord(table, cache, n) == TableStatus::ok, "the cache lacks a record the file holds");
        check(recordBytes(table) == read, "cache and file disagree");
        records.push_back(read);
        for (int k = 0; k <= table.fieldCount + 1; ++k) {
            getField(table, k, text);
            std::vector<char> buffer(0xFFFF + 1);
            getField(table, k, buffer.data());
            const std::string_view value = fieldText(table, table.record.data(), k);
            check(value == text, "getField and fieldText disagree");
            const double number = fieldNumber(value);
            check(number == number, "a field read as NaN");
            fieldInteger(value);
        }
        recordLine(table, table.record.data());
    }
    releaseRecordCache(cache);
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    if (file.name().empty()) return 0;
    TableFile table;
    table.fileName = file.name();
    const TableStatus status = openTable(table);
    if (status != TableStatus::ok) {
        check(!table.isOpen() && !table.file.isOpen(), "a refused table left open");
        check(closeTable(table, fuzzClock) == TableStatus::ok, "closing a refused table");
        return 0;
    }
    check(table.header.recordCount <= maxRecordCount, "a count beyond the bound accepted");
    check(table.fields.size() == table.fieldCount, "fields of an open table");
    const std::vector<std::string> records = readEverything(table, size);
    check(closeTable(table, fuzzClock) == TableStatus::ok, "closing a table only read");

    // An append to a table whose file holds every record it counts leaves one
    // more record, readable, and the others as they were.
    check(openTable(table) == TableStatus::ok, "the table no longer opens");
    const std::uint32_t count = table.header.recordCount;
    // A table of a version or type the editor does not write refuses the append.
    if (table.readOnly) {
        blankRecord(table);
        check(appendRecord(table) == TableStatus::readOnly, "a read-only table appended to");
        check(closeTable(table, fuzzClock) == TableStatus::ok, "closing a read-only table");
        return 0;
    }
    if (records.size() != count) {
        check(closeTable(table, fuzzClock) == TableStatus::ok, "closing a table only read");
        return 0;
    }
    blankRecord(table);
    putField(table, 1, "fuzz");
    const std::string appended = recordBytes(table);
    const TableStatus appendStatus = appendRecord(table);
    check(appendStatus == TableStatus::ok || count == maxRecordCount, "append failed");
    check(closeTable(table, fuzzClock) == TableStatus::ok, "closing after an append");
    if (appendStatus != TableStatus::ok) return 0;
    check(openTable(table) == TableStatus::ok, "the table no longer opens after an append");
    check(table.header.recordCount == count + 1, "the appended record is not counted");
    for (std::uint32_t n = 1; n <= count + 1; ++n) {
        check(readRecord(table, n) == TableStatus::ok, "a record unreadable after an append");
        check(recordBytes(table) == (n <= count ? records[n - 1] : appended), "a record changed by an append");
    }
    check(closeTable(table, fuzzClock) == TableStatus::ok, "closing after reading the append back");
    return 0;
}
