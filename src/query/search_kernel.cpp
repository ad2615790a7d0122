#include "query/search_kernel.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TABULON_X86_KERNELS 1
#endif

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;

// The eight bytes with a to z turned into A to Z, all at once: a byte is a
// lower-case letter when its low seven bits lie in 0x61..0x7A and its top bit
// is clear; its 0x20 bit is then cleared.
std::uint64_t upperWord(std::uint64_t x) {
    const std::uint64_t low7 = x & (0x7F * ones);
    const std::uint64_t fromA = low7 + (0x80 - 'a') * ones;      // top bit set from 'a' on
    const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * ones;  // top bit set after 'z'
    const std::uint64_t lower = (fromA ^ pastZ) & ~x & (0x80 * ones);
    return x ^ (lower >> 2);
}

// Copies size bytes into `to` in upper case: eight ASCII bytes at a time
// (every code page writes ASCII letters as ASCII), bytes beyond ASCII
// through the code page's table.
void copyUpper(char* to, const char* from, std::size_t size, const UpperBytes& upper) {
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + at, 8);
        if ((word & (0x80 * ones)) == 0) {
            word = upperWord(word);
            std::memcpy(to + at, &word, 8);
            continue;
        }
        for (std::size_t i = at; i < at + 8; ++i) {
            to[i] = static_cast<char>(upper[static_cast<unsigned char>(from[i])]);
        }
    }
    for (; at < size; ++at) {
        to[at] = static_cast<char>(upper[static_cast<unsigned char>(from[at])]);
    }
}

// The first of `count` upper-cased records that holds the upper-case key
// inside its window; count when none does. One substring search runs over
// all the records: a hit that begins before a record's window goes on from
// the window's start, one that runs past its end from the next record's
// window.
std::uint32_t firstUpperMatch(const char* records, std::uint32_t count, std::size_t recordLength,
                              MatchWindow window, std::string_view key) {
    const std::size_t total = static_cast<std::size_t>(count) * recordLength;
    std::size_t at = window.first;
    while (at < total && total - at >= key.size()) {
        const void* hit = memmem(records + at, total - at, key.data(), key.size());
        if (hit == nullptr) return count;
        const std::size_t place = static_cast<std::size_t>(static_cast<const char*>(hit) - records);
        const std::size_t record = place / recordLength;
        const std::size_t offset = place % recordLength;
        if (offset < window.first) {
            at = record * recordLength + window.first;
        } else if (offset + key.size() > window.end) {
            at = (record + 1) * recordLength + window.first;
        } else {
            return static_cast<std::uint32_t>(record);
        }
    }
    return count;
}

// The tests that tell the bytes whose upper case is `key`: a pair that
// differs in the 0x20 bit only (a and A) takes one test, any other byte one
// of its own. False when more than two tests would be needed.
bool letterTest(const UpperBytes& upper, std::uint8_t key, RecordScanner::LetterTest& test) {
    bool taken[256] = {};
    test = {};
    for (int byte = 0; byte < 256; ++byte) {
        if (upper[static_cast<std::size_t>(byte)] != key || taken[byte]) continue;
        const int pair = byte ^ 0x20;
        std::uint8_t mask = 0;
        if (upper[static_cast<std::size_t>(pair)] == key) {
            mask = 0x20;
            taken[pair] = true;
        }
        taken[byte] = true;
        if (test.tests == 2) return false;
        test.orMask[test.tests] = mask;
        test.value[test.tests] = static_cast<std::uint8_t>(byte | mask);
        ++test.tests;
    }
    if (test.tests == 1) {  // the second test repeats the first
        test.orMask[1] = test.orMask[0];
        test.value[1] = test.value[0];
    }
    return true;
}

// What a vector kernel needs to know.
struct ScanPlan {
    const char* records;
    std::size_t total;  // bytes
    std::size_t recordLength;
    MatchWindow window;
    const std::uint8_t* key;
    std::size_t keyLength;
    const UpperBytes* upper;
    const RecordScanner::LetterTest* first;
    const RecordScanner::LetterTest* last;
};

// Whether the key, found by its first and last letters at byte `at` of the
// run, lies inside its record's window and matches there in full.
inline bool acceptMatch(const ScanPlan& plan, std::size_t at) {
    const std::size_t offset = at % plan.recordLength;
    if (offset < plan.window.first || offset + plan.keyLength > plan.window.end) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(plan.records + at);
    for (std::size_t i = 0; i < plan.keyLength; ++i) {
        if ((*plan.upper)[bytes[i]] != plan.key[i]) return false;
    }
    return true;
}

// The places from `from` below `end` where both letters match, one bit each
// from bit 0, handed to acceptMatch in order; the first record that holds a
// match, or SIZE_MAX.
[[maybe_unused]] inline std::size_t acceptFirst(const ScanPlan& plan, std::size_t from, std::uint32_t bits) {
    while (bits != 0) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(bits));
        if (acceptMatch(plan, at)) return at / plan.recordLength;
        bits &= bits - 1;
    }
    return SIZE_MAX;
}

// The places where the key could start, one at a time: the plain loop the
// vector kernels end with on runs shorter than a vector.
std::size_t scalarScan(const ScanPlan& plan, std::size_t from, std::size_t end) {
    for (std::size_t at = from; at < end; ++at) {
        if (acceptMatch(plan, at)) return at / plan.recordLength;
    }
    return SIZE_MAX;
}

#ifdef TABULON_X86_KERNELS

// How far ahead of the scan the records are asked into the cache: the
// hardware's own prefetching alone leaves a scan of records in memory
// waiting. A prefetch never faults, so it may point past the records.
constexpr std::size_t prefetchAhead = 2048;

// One letter's tests, each byte of a vector.
struct Sse2Letter {
    __m128i orMask[2];
    __m128i value[2];
    explicit Sse2Letter(const RecordScanner::LetterTest& test) {
        for (int i = 0; i < 2; ++i) {
            orMask[i] = _mm_set1_epi8(static_cast<char>(test.orMask[i]));
            value[i] = _mm_set1_epi8(static_cast<char>(test.value[i]));
        }
    }
};

template <bool Two>
inline __m128i sse2Matches(const char* at, const Sse2Letter& letter) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i found = _mm_cmpeq_epi8(_mm_or_si128(bytes, letter.orMask[0]), letter.value[0]);
    if (Two) found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_or_si128(bytes, letter.orMask[1]), letter.value[1]));
    return found;
}

template <bool Two>
inline std::uint32_t sse2Candidates(const char* at, std::size_t lastOffset, const Sse2Letter& first,
                                    const Sse2Letter& last) {
    const __m128i both = _mm_and_si128(sse2Matches<Two>(at, first), sse2Matches<Two>(at + lastOffset, last));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(both));
}

// Places `from` up to `end` (where a key may start), 16 at a time; a last
// partial vector is taken from end - 16, its places already looked at masked.
template <bool Two>
std::size_t sse2Scan(const ScanPlan& plan, std::size_t from, std::size_t end) {
    constexpr std::size_t width = 16;
    const Sse2Letter first(*plan.first);
    const Sse2Letter last(*plan.last);
    const std::size_t lastOffset = plan.keyLength - 1;
    std::size_t at = from;
    for (; at + width <= end; at += width) {
        _mm_prefetch(plan.records + at + prefetchAhead, _MM_HINT_T0);
        const std::uint32_t bits = sse2Candidates<Two>(plan.records + at, lastOffset, first, last);
        if (bits != 0) {
            const std::size_t record = acceptFirst(plan, at, bits);
            if (record != SIZE_MAX) return record;
        }
    }
    if (at >= end) return SIZE_MAX;
    if (end < width) return scalarScan(plan, at, end);
    const std::size_t back = end - width;
    const std::uint32_t bits = sse2Candidates<Two>(plan.records + back, lastOffset, first, last) >> (at - back);
    return acceptFirst(plan, at, bits);
}

struct Avx2Letter {
    __m256i orMask[2];
    __m256i value[2];
};

template <bool Two>
__attribute__((target("avx2"))) inline __m256i avx2Matches(const char* at, const Avx2Letter& letter) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i found = _mm256_cmpeq_epi8(_mm256_or_si256(bytes, letter.orMask[0]), letter.value[0]);
    if (Two) {
        found = _mm256_or_si256(found, _mm256_cmpeq_epi8(_mm256_or_si256(bytes, letter.orMask[1]), letter.value[1]));
    }
    return found;
}

template <bool Two>
__attribute__((target("avx2"))) inline std::uint32_t avx2Candidates(const char* at, std::size_t lastOffset,
                                                                    const Avx2Letter& first, const Avx2Letter& last) {
    const __m256i both = _mm256_and_si256(avx2Matches<Two>(at, first), avx2Matches<Two>(at + lastOffset, last));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
}

__attribute__((target("avx2"))) inline Avx2Letter avx2Letter(const RecordScanner::LetterTest& test) {
    Avx2Letter letter;
    for (int i = 0; i < 2; ++i) {
        letter.orMask[i] = _mm256_set1_epi8(static_cast<char>(test.orMask[i]));
        letter.value[i] = _mm256_set1_epi8(static_cast<char>(test.value[i]));
    }
    return letter;
}

// As sse2Scan, 32 places at a time.
template <bool Two>
__attribute__((target("avx2"))) std::size_t avx2Scan(const ScanPlan& plan, std::size_t from, std::size_t end) {
    constexpr std::size_t width = 32;
    const Avx2Letter first = avx2Letter(*plan.first);
    const Avx2Letter last = avx2Letter(*plan.last);
    const std::size_t lastOffset = plan.keyLength - 1;
    std::size_t at = from;
    for (; at + width <= end; at += width) {
        _mm_prefetch(plan.records + at + prefetchAhead, _MM_HINT_T0);
        const std::uint32_t bits = avx2Candidates<Two>(plan.records + at, lastOffset, first, last);
        if (bits != 0) {
            const std::size_t record = acceptFirst(plan, at, bits);
            if (record != SIZE_MAX) return record;
        }
    }
    if (at >= end) return SIZE_MAX;
    if (end < width) return scalarScan(plan, at, end);
    const std::size_t back = end - width;
    const std::uint32_t bits = avx2Candidates<Two>(plan.records + back, lastOffset, first, last) >> (at - back);
    return acceptFirst(plan, at, bits);
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif

}  // namespace

std::vector<ScanKernel> availableScanKernels() {
    std::vector<ScanKernel> kernels{ScanKernel::plain};
#ifdef TABULON_X86_KERNELS
    kernels.push_back(ScanKernel::sse2);
    if (haveAvx2()) kernels.push_back(ScanKernel::avx2);
#endif
    return kernels;
}

ScanKernel fastestScanKernel() {
    static const ScanKernel fastest = availableScanKernels().back();
    return fastest;
}

std::string upperCaseText(std::string_view text, const UpperBytes& upper) {
    std::string result(text.size(), ' ');
    copyUpper(result.data(), text.data(), text.size(), upper);
    return result;
}

RecordScanner::RecordScanner(const UpperBytes& upper, std::string_view key, std::size_t recordLength,
                             MatchWindow window, ScanKernel kernel)
    : upper_(upper), key_(key), recordLength_(recordLength), window_(window), kernel_(ScanKernel::plain) {
    if (window_.end > recordLength_) window_.end = recordLength_;
    if (key_.empty()) return;
    if (!letterTest(upper_, static_cast<std::uint8_t>(key_.front()), first_) ||
        !letterTest(upper_, static_cast<std::uint8_t>(key_.back()), last_)) {
        return;  // plainly
    }
    possible_ = first_.tests > 0 && last_.tests > 0;
    for (ScanKernel available : availableScanKernels()) {
        if (available == kernel) kernel_ = kernel;
    }
}

std::uint32_t RecordScanner::plainMatch(const char* records, std::uint32_t count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * recordLength_;
    if (upperRecords_.size() < bytes) upperRecords_.resize(bytes);
    copyUpper(upperRecords_.data(), records, bytes, upper_);
    return firstUpperMatch(upperRecords_.data(), count, recordLength_, window_, key_);
}

std::uint32_t RecordScanner::firstMatch(const char* records, std::uint32_t count) {
    if (count == 0 || window_.end < window_.first || window_.end - window_.first < key_.size()) return count;
    if (key_.empty()) return 0;
    if (!possible_) return count;
    if (kernel_ == ScanKernel::plain) return plainMatch(records, count);
    const std::size_t total = static_cast<std::size_t>(count) * recordLength_;
    const ScanPlan plan{records,
                        total,
                        recordLength_,
                        window_,
                        reinterpret_cast<const std::uint8_t*>(key_.data()),
                        key_.size(),
                        &upper_,
                        &first_,
                        &last_};
    // Every place a key may start at without running past the run.
    const std::size_t end = total - key_.size() + 1;
    std::size_t record = SIZE_MAX;
#ifdef TABULON_X86_KERNELS
    const bool two = first_.tests == 2 || last_.tests == 2;
    if (kernel_ == ScanKernel::avx2) {
        record = two ? avx2Scan<true>(plan, window_.first, end) : avx2Scan<false>(plan, window_.first, end);
    } else {
        record = two ? sse2Scan<true>(plan, window_.first, end) : sse2Scan<false>(plan, window_.first, end);
    }
#else
    record = scalarScan(plan, window_.first, end);
#endif
    return record == SIZE_MAX ? count : static_cast<std::uint32_t>(record);
}
