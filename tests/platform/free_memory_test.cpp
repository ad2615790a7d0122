/*
 * Checks that memAvailableFromMeminfo takes the kB count on a line starting with "MemAvailable:"
 * and returns it in bytes, so 292 kB gives 299008. It returns -1 when that line is missing,
 * unreadable or prefixed.
 */
#include <gtest/gtest.h>

#include "platform/free_memory.h"

TEST(FreeMemory, MemAvailableLine) {
    struct Case { const char* text; std::int64_t bytes; } cases[] = {
        {"MemTotal:       16314440 kB\nMemFree:         1020304 kB\nMemAvailable:    8823112 kB\n", 8823112LL * 1024},
        {"MemAvailable: 292 kB", 292 * 1024},
        {"MemFree: 5 kB\nMemAvailable:\t0 kB\nBuffers: 1 kB\n", 0},
        {"MemTotal: 100 kB\nMemFree: 50 kB\n", -1},  // kernels before 3.14
        {"MemAvailable: lots\n", -1},
        {"", -1},
        {"XMemAvailable: 5 kB\n", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(memAvailableFromMeminfo(c.text), c.bytes) << c.text;
}

// The running machine's own figure must be positive.
TEST(FreeMemory, ThisMachineHasSome) { EXPECT_GT(availableMemory(), 0); }
