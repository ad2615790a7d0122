/*
 * Picks the path a field's numbers are read by and sets up a FieldNumberReader's single load. The
 * setup fixes where the 8- or 16-byte load starts, whether the field must be moved to the load's
 * end, and the masks that turn the other bytes into blanks. A field the load cannot cover stays on
 * the plain path.
 */
#include "table/field_number.h"

#include <bit>

NumberPath fastestNumberPath(std::uint16_t width) {
#if TABULON_VECTOR_NUMBERS
    // The check runs once, on first use. The vector path needs SSSE3 shuffles and POPCNT.
    static const bool vector = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    if (vector && width <= 16) return NumberPath::vector;
#endif
    if (std::endian::native == std::endian::little && width <= 8) return NumberPath::words;
    return NumberPath::plain;
}

FieldNumberReader::FieldNumberReader(std::uint32_t address, std::uint16_t width, std::size_t recordLength,
                                     NumberPath path)
    : address_(address), width_(width) {
    std::size_t size = 0;
    if (path == NumberPath::words && std::endian::native == std::endian::little) size = 8;
#if TABULON_VECTOR_NUMBERS
    if (path == NumberPath::vector) size = 16;
#endif
    // A field of width 0, or one wider than the load, keeps path_ at plain.
    if (size == 0 || width == 0 || width > size) return;
    // With size 8, a field at 10 of width 5 loads bytes 7 to 14, ending with the field. A field at
    // 1 of width 4 loads bytes 1 to 8 when the record reaches byte 8, and is then shifted up 32
    // bits.
    if (address + width >= size) {
        loadAddress_ = address + width - size;  // ends with the field
    } else if (address + size <= recordLength) {
        loadAddress_ = address;  // begins with the field
        beginShift_ = static_cast<unsigned>(8 * (size - width));
    } else {
        return;
    }
    path_ = path;
    const std::size_t before = size - width;  // bytes before the field once it is moved to the end
    if (path == NumberPath::words) {
        // For width 5 the 3 bytes before the field are cleared by keep_ and set to blanks by
        // blanks_.
        keep_ = ~std::uint64_t{0} << (8 * before);
        blanks_ = ~keep_ & (fieldnumber::byteOnes * ' ');
        return;
    }
    for (std::size_t j = 0; j < 16; ++j) {
        const bool inField = j >= before;
        // In a shuffle mask, -128 yields a zero byte, which vectorBlanks_ then turns into a blank.
        // Without a shift the mask is the identity.
        vectorShift_[j] = beginShift_ == 0 ? static_cast<std::int8_t>(j)
                          : inField        ? static_cast<std::int8_t>(j - before)
                                           : std::int8_t{-128};
        vectorKeep_[j] = inField ? std::int8_t{-1} : std::int8_t{0};
        vectorBlanks_[j] = inField ? std::int8_t{0} : std::int8_t{' '};
    }
}
