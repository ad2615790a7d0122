// Helpers for the table tests: scratch folders, whole-file bytes, small tables
// built byte by byte, and the oracle programs of other DBF tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <csignal>
#include <vector>

#include "../support/temp_dir.h"
#include "table/clock.h"

namespace tabletest {

using testfiles::readBytes;
using testfiles::TempDir;
using testfiles::writeBytes;

// The date closing stamps where a test does not look at it; unlike the date of
// tableBytes, so that a stamped header shows.
inline const FixedClock testClock({2030, 3, 4});

inline void put16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

inline unsigned get16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

struct FieldSpec {
    const char* name;
    char type;
    int length;
    int decimals = 0;
};

// The bytes of a table as this editor writes it: header, descriptors, 0x0D,
// the records (each already holding its deletion flag) and 0x1A.
inline std::string tableBytes(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                              std::uint8_t version = 0x03) {
    int recordLength = 1;
    for (const FieldSpec& field : fields) {
        recordLength += field.length;
    }
    std::string bytes(32, '\0');
    bytes[0] = static_cast<char>(version);
    bytes[1] = 124;  // 2024-05-06
    bytes[2] = 5;
    bytes[3] = 6;
    put32(bytes, 4, static_cast<std::uint32_t>(records.size()));
    put16(bytes, 8, static_cast<unsigned>(32 * fields.size() + 33));
    put16(bytes, 10, static_cast<unsigned>(recordLength));
    for (const FieldSpec& field : fields) {
        std::string descriptor(32, '\0');
        descriptor.replace(0, std::string(field.name).size(), field.name);
        descriptor[11] = field.type;
        descriptor[16] = static_cast<char>(field.length);
        descriptor[17] = static_cast<char>(field.decimals);
        bytes += descriptor;
    }
    bytes += '\x0D';
    for (const std::string& record : records) {
        std::string padded = record;
        padded.resize(static_cast<std::size_t>(recordLength), ' ');
        bytes += padded;
    }
    bytes += '\x1A';
    return bytes;
}

using testfiles::runCommand;

inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The bytes as lower-case hexadecimal digits, two a byte (what Python's
// bytes.hex() prints).
inline std::string hexBytes(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Debian's python3-dbfread lives with /usr/bin/python3.
inline bool haveDbfread() {
    std::string output;
    return runCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", output);
}

inline bool haveDbfdump() {
    std::string output;
    return runCommand("command -v dbfdump >/dev/null 2>&1", output);
}

// Lets this process write files of at most `bytes` bytes for its lifetime, as a
// full disk would: a write past the limit fails instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace tabletest
