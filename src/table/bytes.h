// Little-endian numbers in file bytes: the table header and field descriptors,
// and the other binary files the editor reads or writes. Read and written byte
// by byte, so neither the host's byte order nor alignment matters.
#pragma once

#include <cstdint>

inline std::uint16_t readLe16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t readLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void writeLe16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void writeLe32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The same for buffers of char (std::string, std::vector<char>).
inline std::uint16_t readLe16(const char* bytes) { return readLe16(reinterpret_cast<const std::uint8_t*>(bytes)); }
inline std::uint32_t readLe32(const char* bytes) { return readLe32(reinterpret_cast<const std::uint8_t*>(bytes)); }
inline void writeLe16(char* bytes, std::uint16_t value) { writeLe16(reinterpret_cast<std::uint8_t*>(bytes), value); }
inline void writeLe32(char* bytes, std::uint32_t value) { writeLe32(reinterpret_cast<std::uint8_t*>(bytes), value); }
