// Helpers for the tests of new files written from a table: a small table
// written to a scratch folder and opened with its record cache, as a browse
// window holds it, the names in a folder, and python3-dbfread's view of a table.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "table/clock.h"
#include "../support/scratch_table.h"
#include "../table/table_test_support.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace filestest {

using tabletest::FieldSpec;
using tabletest::readBytes;
using tabletest::TempDir;
using tabletest::writeBytes;

// A table file written into a scratch folder (as SOURCE.DBF unless named) and
// opened with its cache.
struct OpenedTable : tabletest::ScratchTable {
    OpenedTable(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                const char* name = "SOURCE.DBF")
        : ScratchTable(fields, records, {.name = name, .cache = true}) {}
};

// The names in a folder, sorted.
inline std::vector<std::string> folderNames(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool haveDbfread() { return tabletest::haveDbfread(); }

// What python3-dbfread reads from a table: one line per live record, the
// named field's value as dbfread gives it (str()). False when it fails.
inline bool dbfreadValues(const std::string& path, const std::string& field, std::string& lines) {
    std::string script = "import sys, dbfread\n"
                         "for r in dbfread.DBF(sys.argv[1], encoding='cp437'): print(r[sys.argv[2]])\n";
    return tabletest::runCommand("/usr/bin/python3 -c " + tabletest::shellQuote(script) + " " +
                                     tabletest::shellQuote(path) + " " + tabletest::shellQuote(field) + " 2>&1",
                                 lines);
}

}  // namespace filestest
