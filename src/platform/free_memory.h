// The memory still available to the program: what the kernel reports as
// MemAvailable.
#pragma once

#include <cstdint>
#include <string_view>

// The MemAvailable line of /proc/meminfo text, in bytes; -1 when the text has
// none.
std::int64_t memAvailableFromMeminfo(std::string_view meminfo);

// MemAvailable of this machine in bytes; the free physical memory when the
// kernel does not report MemAvailable; 0 when neither can be had.
std::int64_t availableMemory();
