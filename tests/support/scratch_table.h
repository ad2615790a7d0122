// A table written into a fresh scratch folder and opened, for the suites that
// work on an open table: `ScratchTable t(fields, records, {.cache = true});`.
// Opening (and setting up the cache) is expected to succeed. The table is
// closed, and its folder removed, when it goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../table/table_test_support.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace tabletest {

struct ScratchTableOptions {
    // The table's file name in the folder.
    std::string name = "T.DBF";
    // Whether the record cache is set up (it reads the first block).
    bool cache = false;
    // The record count the header promises; 0 keeps the count of the records written.
    std::uint32_t promised = 0;
    // Other files (name, bytes) written into the folder before the table opens.
    std::vector<std::pair<std::string, std::string>> besides = {};
};

class ScratchTable {
public:
    explicit ScratchTable(std::string bytes, ScratchTableOptions options = {}) : path(dir.file(options.name)) {
        if (options.promised != 0) put32(bytes, 4, options.promised);
        writeBytes(path, bytes);
        for (const auto& [name, content] : options.besides) writeBytes(dir.file(name), content);
        table.fileName = path;
        status = openTable(table);
        if (status == TableStatus::ok && options.cache) status = setUpRecordCache(cache, table);
        opened = status == TableStatus::ok;
        EXPECT_TRUE(opened) << path << ": status " << statusNumber(status);
    }
    ScratchTable(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                 ScratchTableOptions options = {})
        : ScratchTable(tableBytes(fields, records), std::move(options)) {}
    ~ScratchTable() {
        releaseRecordCache(cache);
        (void)closeTable(table, LocalClock());  // a test that checks the close closes the table itself
    }
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;

    TempDir dir;
    std::string path;
    TableFile table;
    RecordCache cache;
    // What opening the table (and setting up the cache) returned.
    TableStatus status = TableStatus::ok;
    bool opened = false;
};

}  // namespace tabletest
