// Helpers for the search, filter and statistics tests: a table written from
// records into a scratch folder and opened, and an interrupt that asks at
// every check and counts its questions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/scratch_table.h"
#include "../table/table_test_support.h"
#include "table/record_walk.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace querytest {

// An open table and a cache that has read nothing yet.
using OpenTable = tabletest::ScratchTable;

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
