/*
 * Gives the available memory in bytes. It prefers the kernel's MemAvailable figure from
 * /proc/meminfo and falls back to sysconf's free physical pages times the page size.
 */
#include "platform/free_memory.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

std::int64_t memAvailableFromMeminfo(std::string_view meminfo) {
    constexpr std::string_view label = "MemAvailable:";
    std::size_t at = 0;
    while (at < meminfo.size()) {
        std::size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // Only a line that starts with the exact label counts, and the first such line decides the
        // result.
        if (line.substr(0, label.size()) != label) continue;
        line.remove_prefix(label.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::int64_t value = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // A label with no number after it gives -1 at once; later lines are not searched.
        if (error != std::errc() || rest == line.data()) return -1;
        std::string_view unit(rest, static_cast<std::size_t>(line.data() + line.size() - rest));
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        // Only a kB unit is scaled: "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152, while any
        // other unit or none leaves the number unchanged.
        if (unit.substr(0, 2) == "kB") value *= 1024;
        return value;
    }
    return -1;
}

std::int64_t availableMemory() {
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::int64_t available = memAvailableFromMeminfo(text);
    if (available >= 0) return available;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::int64_t>(pages) * pageSize;
}
