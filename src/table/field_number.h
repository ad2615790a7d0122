// Reading the number of one field record after record, for the totals over a
// block: readScaledDecimal's result, found for the usual shape of a numeric
// field (blanks, an optional sign, digits with at most one point, blanks) by
// looking at all its bytes at once, in a 64-bit word or a 16-byte vector
// register. Any other text is left to readScaledDecimal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "table/number_text.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TABULON_VECTOR_NUMBERS 1
#define TABULON_VECTOR_TARGET __attribute__((target("ssse3,popcnt")))
#else
#define TABULON_VECTOR_NUMBERS 0
#define TABULON_VECTOR_TARGET
#endif

// How a field's bytes are looked at.
enum class NumberPath : std::uint8_t {
    plain,   // byte by byte, readScaledDecimal
    words,   // fields of up to 8 bytes in one 64-bit word (little-endian machines)
    vector,  // fields of up to 16 bytes in one SSSE3 register (x86-64 processors with SSSE3 and POPCNT)
};

// The path for a field of `width` bytes on this processor: vector where the
// processor has it, else words where the field fits a word, else plain.
NumberPath fastestNumberPath(std::uint16_t width);

namespace fieldnumber {

constexpr std::uint64_t byteOnes = 0x0101010101010101ULL;
constexpr std::uint64_t byteHighs = 0x8080808080808080ULL;

// 0x80 in each byte of v that is 0, 0 in the others.
constexpr std::uint64_t zeroBytes(std::uint64_t v) {
    const std::uint64_t y = (v & ~byteHighs) + ~byteHighs;
    return ~(y | v | ~byteHighs);
}

// The high bits of the eight bytes as the bits of a byte, byte 0 lowest.
constexpr unsigned byteBits(std::uint64_t highs) {
    return static_cast<unsigned>(((highs >> 7) * 0x0102040810204080ULL) >> 56);
}

// Whether the classes of the text's bytes (bit i for byte i) form a number of
// the usual shape: blanks, then a body of an optional sign, digits and at most
// one point, then blanks; at least one digit, and nothing else. Sets `last`
// to the body's last byte and `fraction` to the digits after the point.
inline bool usualShape(unsigned all, unsigned digits, unsigned blanks, unsigned points, unsigned signs,
                       unsigned& last, std::uint32_t& fraction) {
    const unsigned body = digits | points | signs;
    if (digits == 0 || (body | blanks) != all) return false;
    const unsigned lowest = body & (0u - body);
    if (((body + lowest) & body) != 0) return false;  // blanks inside the body
    if ((points & (points - 1)) != 0) return false;
    if (signs != 0 && signs != lowest) return false;
    last = static_cast<unsigned>(std::bit_width(body)) - 1;
    fraction = points == 0 ? 0 : static_cast<std::uint32_t>(std::popcount(digits & ~((points << 1) - 1)));
    return true;
}

// Eight digit values (0 to 9, byte 0 the most significant) as a number.
constexpr std::uint32_t eightDigits(std::uint64_t v) {
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;            // pairs
    v = ((v * ((100 << 16) + 1)) >> 16) & 0x0000FFFF0000FFFFULL;  // fours
    return static_cast<std::uint32_t>((v * ((std::uint64_t{10000} << 32) + 1)) >> 32);
}

// Whether the digits and blanks (bit i for byte i of `all`) are blanks, then
// at least one digit up to the end.
constexpr bool rightAlignedDigits(unsigned all, unsigned digits, unsigned blanks) {
    return (digits | blanks) == all && digits != 0 && ((digits + (digits & (0u - digits))) & all) == 0;
}

// A word holding a text right-aligned, blanks before it, that is blanks and
// then digits only: their value and how many there are (leading zeros
// count). False for any other text.
inline bool wordDigits(std::uint64_t w, std::uint64_t& value, unsigned& count) {
    const std::uint64_t nibbleHigh = (w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL;
    const std::uint64_t nibbleLow = ((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL;
    const std::uint64_t digitHighs = zeroBytes(nibbleHigh | nibbleLow);
    const unsigned digits = byteBits(digitHighs);
    if (!rightAlignedDigits(0xFF, digits, byteBits(zeroBytes(w ^ (byteOnes * ' '))))) return false;
    value = eightDigits((w ^ (byteOnes * '0')) & ((digitHighs >> 7) * 0xFF));
    count = static_cast<unsigned>(std::popcount(digits));
    return true;
}

// The number in a word holding a text right-aligned, blanks before it: false
// when it is not of the usual shape.
inline bool wordNumber(std::uint64_t w, ScaledDecimal& number) {
    const std::uint64_t nibbleHigh = (w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL;
    const std::uint64_t nibbleLow = ((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL;
    const std::uint64_t digitHighs = zeroBytes(nibbleHigh | nibbleLow);
    const unsigned digits = byteBits(digitHighs);
    const unsigned blanks = byteBits(zeroBytes(w ^ (byteOnes * ' ')));
    const unsigned points = byteBits(zeroBytes(w ^ (byteOnes * '.')));
    const unsigned minus = byteBits(zeroBytes(w ^ (byteOnes * '-')));
    const unsigned signs = minus | byteBits(zeroBytes(w ^ (byteOnes * '+')));
    unsigned last;
    std::uint32_t fraction;
    if (!usualShape(0xFF, digits, blanks, points, signs, last, fraction)) return false;
    std::uint64_t v = (w ^ (byteOnes * '0')) & ((digitHighs >> 7) * 0xFF);
    if (points != 0) {
        // The digits before the point move up into its place.
        const unsigned point = static_cast<unsigned>(std::countr_zero(points));
        const std::uint64_t before = (std::uint64_t{1} << (8 * point)) - 1;
        v = ((v & before) << 8) | (v & ~(before | (std::uint64_t{0xFF} << (8 * point))));
    }
    // The last digit is on the body's last byte: it goes to byte 7.
    v <<= 8 * (7 - last);
    number = {eightDigits(v), fraction, minus != 0};
    return true;
}

#if TABULON_VECTOR_NUMBERS
// Sixteen digit values (0 to 9, byte 0 the most significant) as a number.
TABULON_VECTOR_TARGET inline std::uint64_t sixteenDigits(__m128i v) {
    const __m128i pairs = _mm_maddubs_epi16(v, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i packed = _mm_packs_epi32(fours, fours);
    const __m128i eights = _mm_madd_epi16(packed, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const std::uint64_t high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const std::uint64_t low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    return high * 100000000 + low;
}

// The number in 16 bytes holding a text right-aligned, blanks before it:
// false when it is not of the usual shape or its digits reach 2^53.
TABULON_VECTOR_TARGET inline bool vectorNumber(__m128i text, ScaledDecimal& number) {
    alignas(16) static constexpr std::int8_t shifts[32] = {
        -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
        0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15};
    alignas(16) static constexpr std::int8_t beforeMasks[32] = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
    const __m128i values = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
    const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8(' '))));
    if (rightAlignedDigits(0xFFFF, digits, blanks)) {
        // The commonest shape, a whole number without sign at the field's end.
        number = {sixteenDigits(_mm_and_si128(values, isDigit)), 0, false};
        return number.digits < (std::uint64_t{1} << 53);
    }
    const unsigned points = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('.'))));
    const unsigned minus = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('-'))));
    const unsigned signs =
        minus | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('+'))));
    unsigned last;
    std::uint32_t fraction;
    if (!usualShape(0xFFFF, digits, blanks, points, signs, last, fraction)) return false;
    __m128i v = _mm_and_si128(values, isDigit);
    if (points != 0) {
        // The digits before the point move up into its place.
        const unsigned point = static_cast<unsigned>(std::countr_zero(points));
        const __m128i before =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(beforeMasks + 16 - point));  // bytes 0..point-1
        v = _mm_or_si128(_mm_slli_si128(_mm_and_si128(v, before), 1), _mm_andnot_si128(before, v));
    }
    // The last digit goes to byte 15.
    v = _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shifts + 1 + last)));
    const std::uint64_t value = sixteenDigits(v);
    if (value >= (std::uint64_t{1} << 53)) return false;
    number = {value, fraction, minus != 0};
    return true;
}

// As wordDigits, for 16 bytes.
TABULON_VECTOR_TARGET inline bool vectorDigits(__m128i text, std::uint64_t& value, unsigned& count) {
    const __m128i values = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
    const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8(' '))));
    if (!rightAlignedDigits(0xFFFF, digits, blanks)) return false;
    value = sixteenDigits(_mm_and_si128(values, isDigit));
    count = static_cast<unsigned>(std::popcount(digits));
    return true;
}
#endif

}  // namespace fieldnumber

// Reads one field of records of one layout. The field's bytes are read in
// one load of 8 or 16 bytes that stays inside the record: the load ends
// with the field when the field lies that far from the record's start, else
// begins with it when the record goes on that far; a field for which neither
// holds is read plainly.
class FieldNumberReader {
public:
    // The field of `width` bytes at `address` in records of `recordLength`
    // bytes, read by `path` where the field allows it, else plainly.
    FieldNumberReader(std::uint32_t address, std::uint16_t width, std::size_t recordLength, NumberPath path);

    // The path taken.
    NumberPath path() const { return path_; }
    // The field's place in the record.
    std::uint32_t address() const { return address_; }

    // As readScaledDecimal reads the field's text in `record`.
    bool read(const char* record, ScaledDecimal& number) const {
        return readFast(record, number) || readPlain(record, number);
    }

    // The path's own reading alone: false when the text is not of the usual
    // shape (read() then reads it plainly), or the path is plain.
    bool readFast(const char* record, ScaledDecimal& number) const {
        switch (path_) {
        case NumberPath::words: return wordFast(record, number);
#if TABULON_VECTOR_NUMBERS
        case NumberPath::vector: return vectorFast(record, number);
#endif
        default: return false;
        }
    }

    // Whether the field's text is blanks and then digits up to its end: their
    // value and how many there are. Such a text is told by the two. False
    // for any other text, and on the plain path.
    bool readDigits(const char* record, std::uint64_t& value, unsigned& count) const {
        switch (path_) {
        case NumberPath::words: return wordDigits(record, value, count);
#if TABULON_VECTOR_NUMBERS
        case NumberPath::vector: return vectorDigits(record, value, count);
#endif
        default: return false;
        }
    }

    bool wordDigits(const char* record, std::uint64_t& value, unsigned& count) const {
        return fieldnumber::wordDigits(loadWord(record), value, count);
    }
#if TABULON_VECTOR_NUMBERS
    TABULON_VECTOR_TARGET bool vectorDigits(const char* record, std::uint64_t& value, unsigned& count) const {
        return fieldnumber::vectorDigits(loadVector(record), value, count);
    }
#endif

    // The words path without a branch: the value of a field of blanks and
    // then digits up to its end, with how many digits it has in `count`, 0
    // for a text of any other shape. The loops over runs of records call it
    // for every record, so that the readings of a run overlap in the
    // processor. Only on the words path.
    std::uint64_t wordDigitsOf(const char* record, unsigned& count) const {
        using namespace fieldnumber;
        const std::uint64_t w = loadWord(record);
        const std::uint64_t nibbleHigh = (w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL;
        const std::uint64_t nibbleLow = ((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL;
        const std::uint64_t digitHighs = zeroBytes(nibbleHigh | nibbleLow);
        count = digitCountOf(byteBits(digitHighs), byteBits(zeroBytes(w ^ (byteOnes * ' '))));
        return eightDigits((w ^ (byteOnes * '0')) & ((digitHighs >> 7) * 0xFF));
    }

    // wordDigitsOf over a run of `count` records `length` bytes apart, into
    // values[k] and digitCounts[k]; the bytes `ahead` bytes past each record
    // and its field are asked for while it is read, for the records to come
    // (such a request never faults, whatever the address). Only on the words
    // path.
    void wordDigitsRun(const char* records, std::size_t length, std::uint32_t count, std::size_t ahead,
                       std::uint64_t* values, std::uint8_t* digitCounts) const {
        for (std::uint32_t k = 0; k < count; ++k) {
            const char* record = records + k * length;
            prefetch(record, ahead);
            unsigned digitCount;
            values[k] = wordDigitsOf(record, digitCount);
            digitCounts[k] = static_cast<std::uint8_t>(digitCount);
        }
    }
#if TABULON_VECTOR_NUMBERS
    // wordDigitsRun read two records at a time in one SSSE3 register: the
    // same values and digit counts. Only on the words path.
    TABULON_VECTOR_TARGET void vectorDigitsRun(const char* records, std::size_t length, std::uint32_t count,
                                               std::size_t ahead, std::uint64_t* values,
                                               std::uint8_t* digitCounts) const {
        std::uint32_t k = 0;
        for (; k + 2 <= count; k += 2) {
            const char* record = records + k * length;
            prefetch(record, ahead);
            prefetch(record + length, ahead);
            const __m128i text = _mm_set_epi64x(static_cast<long long>(loadWord(record + length)),
                                                static_cast<long long>(loadWord(record)));
            const __m128i digitValues = _mm_sub_epi8(text, _mm_set1_epi8('0'));
            const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digitValues, _mm_set1_epi8(9)), digitValues);
            const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
            const unsigned blanks =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8(' '))));
            // Each record's eight digits to a 32-bit number, as sixteenDigits
            // does for sixteen: [first, second, first, second].
            const __m128i v = _mm_and_si128(digitValues, isDigit);
            const __m128i pairs =
                _mm_maddubs_epi16(v, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
            const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
            const __m128i packed = _mm_packs_epi32(fours, fours);
            const __m128i eights =
                _mm_madd_epi16(packed, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
            values[k] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
            values[k + 1] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
            digitCounts[k] = digitCountOf(digits & 0xFF, blanks & 0xFF);
            digitCounts[k + 1] = digitCountOf(digits >> 8, blanks >> 8);
        }
        if (k < count) wordDigitsRun(records + k * length, length, count - k, ahead, values + k, digitCounts + k);
    }
#endif

    bool readPlain(const char* record, ScaledDecimal& number) const {
        return readScaledDecimal({record + address_, width_}, number);
    }

    // The loops over many records call these where they know the path.
    bool readWord(const char* record, ScaledDecimal& number) const {
        return wordFast(record, number) || readPlain(record, number);
    }
#if TABULON_VECTOR_NUMBERS
    TABULON_VECTOR_TARGET bool readVector(const char* record, ScaledDecimal& number) const {
        return vectorFast(record, number) || readPlain(record, number);
    }
#endif

private:
    // The digit count of eight bytes whose digits and blanks are the bits
    // of the two (byte i bit i), 0 unless they are blanks and then digits
    // up to the end, without a branch.
    static std::uint8_t digitCountOf(unsigned digits, unsigned blanks) {
        // Right-aligned digits plus their lowest bit carry out of the byte.
        const bool shaped = (digits | blanks) == 0xFF && ((digits + (digits & (0u - digits))) & 0xFF) == 0;
        // They are counted by the bits below the lowest (no popcount: the
        // words path does not ask for the instruction).
        return static_cast<std::uint8_t>((8 - std::countr_zero(digits | 0x100u)) * static_cast<int>(shaped));
    }

    void prefetch(const char* record, std::size_t ahead) const {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(record) + ahead;
        __builtin_prefetch(reinterpret_cast<const void*>(at));
        __builtin_prefetch(reinterpret_cast<const void*>(at + address_));
    }

    // The field's bytes at the end of a word or vector, blanks before them.
    std::uint64_t loadWord(const char* record) const {
        std::uint64_t w;
        std::memcpy(&w, record + loadAddress_, 8);
        return (w << beginShift_ & keep_) | blanks_;
    }
#if TABULON_VECTOR_NUMBERS
    TABULON_VECTOR_TARGET __m128i loadVector(const char* record) const {
        __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + loadAddress_));
        if (beginShift_ != 0) {
            text = _mm_shuffle_epi8(text, _mm_loadu_si128(reinterpret_cast<const __m128i*>(vectorShift_)));
        }
        return _mm_or_si128(_mm_and_si128(text, _mm_loadu_si128(reinterpret_cast<const __m128i*>(vectorKeep_))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(vectorBlanks_)));
    }
#endif

    bool wordFast(const char* record, ScaledDecimal& number) const {
        return fieldnumber::wordNumber(loadWord(record), number);
    }
#if TABULON_VECTOR_NUMBERS
    TABULON_VECTOR_TARGET bool vectorFast(const char* record, ScaledDecimal& number) const {
        return fieldnumber::vectorNumber(loadVector(record), number);
    }
#endif

    std::uint32_t address_;
    std::uint16_t width_;
    NumberPath path_ = NumberPath::plain;
    std::size_t loadAddress_ = 0;
    // words: the field moved to the word's last bytes, the bytes before it blanks
    unsigned beginShift_ = 0;
    std::uint64_t keep_ = ~std::uint64_t{0};
    std::uint64_t blanks_ = 0;
    // vector: the same as a shuffle and two masks
    std::int8_t vectorShift_[16] = {};
    std::int8_t vectorKeep_[16] = {};
    std::int8_t vectorBlanks_[16] = {};
};
