// A run of a table's records, as a marked block or a command's range names it.
#pragma once

#include <cstdint>

// The records with indexes first to last (from 0, both included).
struct RecordRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
