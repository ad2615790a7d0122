// Helpers for the search, filter and statistics tests: a table written from
// records into a scratch folder and opened, and an interrupt that asks at
// every check and counts its questions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../table/table_test_support.h"
#include "table/record_walk.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace querytest {

// An open table and a cache that has read nothing yet. The file is closed
// when it goes (nothing was written, so there is no header to bring up to date).
struct OpenTable {
    tabletest::TempDir dir;
    TableFile table;
    RecordCache cache;

    OpenTable(const std::vector<tabletest::FieldSpec>& fields, const std::vector<std::string>& records) {
        tabletest::writeBytes(dir.file("T.DBF"), tabletest::tableBytes(fields, records));
        table.fileName = dir.file("T.DBF");
        EXPECT_EQ(openTable(table), TableStatus::ok);
    }
    // A table whose header promises `promised` records.
    OpenTable(const std::vector<tabletest::FieldSpec>& fields, const std::vector<std::string>& records,
              std::uint32_t promised) {
        std::string bytes = tabletest::tableBytes(fields, records);
        tabletest::put32(bytes, 4, promised);
        tabletest::writeBytes(dir.file("T.DBF"), bytes);
        table.fileName = dir.file("T.DBF");
        EXPECT_EQ(openTable(table), TableStatus::ok);
    }
};

// Asks at every check between cache blocks and gives the same answer each time.
struct CountingInterrupt {
    int asked = 0;
    bool answer = false;
    Interrupt interrupt{[this] {
                            ++asked;
                            return answer;
                        },
                        Interrupt::Duration::zero()};

    explicit CountingInterrupt(bool stop = false) : answer(stop) {}
    CountingInterrupt(const CountingInterrupt&) = delete;
    CountingInterrupt& operator=(const CountingInterrupt&) = delete;
};

}  // namespace querytest
