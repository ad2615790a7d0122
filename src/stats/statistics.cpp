#include "stats/statistics.h"

#include <sys/mman.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "table/field_number.h"
#include "table/field_value.h"
#include "table/number_text.h"

namespace {

bool deleted(const char* record) { return record[0] == '*'; }

// A numeric field's bytes: the number ends at a NUL as at any other byte that
// cannot continue it, so they need not be cut there first.
std::string_view numberText(const char* record, const FieldDescriptor& field) {
    return {record + field.dataAddress, field.length};
}

// Counts equal texts in a hash table keyed by the text, in linear time. The
// texts are kept in the order of their first occurrence, so that among equally
// frequent texts the first to occur can be told. Each text is kept with its
// count and length in one entry, and each slot of the table holds part of
// the text's hash, so that a look-up mostly touches one slot and one entry.
class TextCounter {
public:
    explicit TextCounter(std::size_t width)
        : width_(width), stride_((headerBytes + width + 7) / 8 * 8), slots_(1024, 0) {}

    void add(std::string_view text) {
        const std::uint64_t hash = hashOf(text);
        const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) break;
            if (static_cast<std::uint32_t>(slot >> 32) != tag) continue;
            char* entry = entryAt(static_cast<std::uint32_t>(slot) - 1);
            if (lengthOf(entry) == text.size() && std::memcmp(entry + headerBytes, text.data(), text.size()) == 0) {
                setCount(entry, countOf(entry) + 1);
                return;
            }
        }
        // A new text: the table is kept at most half full.
        if ((entries_ + 1) * 2 > slots_.size()) {
            grow();
            mask = slots_.size() - 1;
            at = hash & mask;
            while (slots_[at] != 0) at = (at + 1) & mask;
        }
        arena_.resize((entries_ + 1) * stride_);
        char* entry = entryAt(entries_);
        setCount(entry, 1);
        const std::uint32_t length = static_cast<std::uint32_t>(text.size());
        std::memcpy(entry + 4, &length, 4);
        std::memcpy(entry + headerBytes, text.data(), text.size());
        ++entries_;
        slots_[at] = (static_cast<std::uint64_t>(tag) << 32) | entries_;
    }

    // The most frequent text and its count; a tie goes to the text that
    // occurred first. Count 0 when nothing was added.
    std::uint32_t best(std::string& text) const {
        const char* best = nullptr;
        std::uint32_t count = 0;
        for (std::size_t i = 0; i < entries_; ++i) {
            const char* entry = arena_.data() + i * stride_;
            if (countOf(entry) > count) {
                count = countOf(entry);
                best = entry;
            }
        }
        if (best != nullptr) text.assign(best + headerBytes, lengthOf(best));
        return count;
    }

private:
    static constexpr std::size_t headerBytes = 8;  // count and length, 32 bits each

    char* entryAt(std::size_t i) { return arena_.data() + i * stride_; }
    static std::uint32_t countOf(const char* entry) {
        std::uint32_t count;
        std::memcpy(&count, entry, 4);
        return count;
    }
    static void setCount(char* entry, std::uint32_t count) { std::memcpy(entry, &count, 4); }
    static std::uint32_t lengthOf(const char* entry) {
        std::uint32_t length;
        std::memcpy(&length, entry + 4, 4);
        return length;
    }

    static std::uint64_t hashOf(std::string_view text) {
        constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h = multiplier ^ text.size();
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            h = (h ^ word) * multiplier;
            h ^= h >> 29;
        }
        if (at < text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, text.size() - at);
            h = (h ^ word) * multiplier;
        }
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ULL;
        h ^= h >> 32;
        return h;
    }

    void grow() {
        std::vector<std::uint64_t> larger(slots_.size() * 2, 0);
        const std::size_t mask = larger.size() - 1;
        for (std::size_t i = 0; i < entries_; ++i) {
            const char* entry = arena_.data() + i * stride_;
            const std::uint64_t hash = hashOf({entry + headerBytes, lengthOf(entry)});
            std::size_t at = hash & mask;
            while (larger[at] != 0) at = (at + 1) & mask;
            larger[at] = ((hash >> 32) << 32) | (i + 1);
        }
        slots_.swap(larger);
    }

    std::size_t width_;
    std::size_t stride_;
    std::size_t entries_ = 0;
    std::vector<char> arena_;           // entries_ x stride_ bytes
    std::vector<std::uint64_t> slots_;  // the hash's top half and entry + 1; 0 when empty
};

class StatisticWalk {
public:
    StatisticWalk(TableFile& table, RecordCache& cache, std::uint32_t first, std::uint32_t last,
                  Interrupt& interrupt, const StatisticProgress& progress)
        : table_(table), cache_(cache), first_(first), interrupt_(interrupt), progress_(progress) {
        if (first > last) {
            to_ = first;  // nothing to walk
            return;
        }
        // A block that ends past the last record ends with the read of the
        // first missing record.
        const std::uint64_t end = static_cast<std::uint64_t>(last) + 1;
        const std::uint64_t beyond =
            std::max<std::uint64_t>(static_cast<std::uint64_t>(refreshTable(table)), first) + 1;
        to_ = static_cast<std::uint32_t>(std::min<std::uint64_t>({end, beyond, UINT32_MAX}));
        total_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - first, UINT32_MAX));
    }

    std::size_t recordLength() const { return table_.header.recordLength; }
    // The records of the block, and the index of its first.
    std::uint32_t total() const { return total_; }
    std::uint32_t first() const { return first_; }

    // Walks the block, handing every run of records of the cache to
    // use(records, firstIndex, count), deleted ones included. Returns 0, or
    // the status to return (stopped, read failure).
    template <class Use>
    StatisticStatus runs(Use&& use) {
        if (progress_) progress_(1, 0, total_);
        const WalkOutcome outcome = walkRecords(
            table_, cache_, first_, to_, interrupt_,
            [&](const char* records, std::uint32_t firstIndex, std::uint32_t count) {
                use(records, firstIndex, count);
                if (progress_) progress_(1, firstIndex + count - first_, total_);
                return count;
            });
        switch (outcome.status) {
        case WalkStatus::stopped: return StatisticStatus::stopped;
        case WalkStatus::readFailed: return statisticFailure(tableErrorCode(outcome.tableStatus, false));
        case WalkStatus::completed:
        case WalkStatus::found: break;
        }
        return StatisticStatus::ok;
    }

    // Walks the block, handing every live record to use(record, index).
    template <class Use>
    StatisticStatus run(Use&& use) {
        const std::size_t length = recordLength();
        return runs([&](const char* records, std::uint32_t firstIndex, std::uint32_t count) {
            for (std::uint32_t k = 0; k < count; ++k) {
                const char* record = records + k * length;
                if (!deleted(record)) use(record, firstIndex + k);
            }
        });
    }

private:
    TableFile& table_;
    RecordCache& cache_;
    std::uint32_t first_;
    std::uint32_t to_ = 0;
    std::uint32_t total_ = 0;
    Interrupt& interrupt_;
    const StatisticProgress& progress_;
};

StatisticStatus maximumMinimum(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    std::uint32_t counted = 0;
    const StatisticStatus status = walk.run([&](const char* record, std::uint32_t index) {
        const std::string_view text = fieldText(record, field);
        if (counted++ == 0) {
            result.largestText.assign(text);
            result.smallestText.assign(text);
            result.largestRecord = result.smallestRecord = index + 1;
            return;
        }
        if (std::string_view(result.largestText) < text) {
            result.largestText.assign(text);
            result.largestRecord = index + 1;
        }
        if (std::string_view(result.smallestText) > text) {
            result.smallestText.assign(text);
            result.smallestRecord = index + 1;
        }
    });
    result.counted = counted;
    return status;
}

// How far ahead of the record being read its followers are asked for, a
// whole number of records some kilobytes on: the processor's own fetching
// ahead does not keep up with loops that do this much for every record.
// (Asking for memory beyond the records is harmless: such a request never
// faults.) The sums do little for each record, so only memory can hold them
// up: they ask 16 KB on, as far as a slow memory needs to deliver in time
// (on a machine that streams at 8.5 GB/s, 6 KB left the sum 1.35 times the
// bare walk, 16 KB 1.15-1.2 times). The mode's counting also waits for its
// table's cells; asking that far ahead for records as well made it slower
// there (1.4-1.47 times the walk against 1.31-1.35 at 6 KB).
constexpr std::size_t sumsAhead = 16384;
constexpr std::size_t countsAhead = 6144;

inline std::size_t aheadBytes(std::size_t length, std::size_t distance) {
    return length * std::max<std::size_t>(1, distance / std::max<std::size_t>(length, 1));
}
inline const char* ahead(const char* record, std::size_t bytes) {
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(record) + bytes);
}

// The numbers of the field in every live record of a run, handed to
// add(number) as ScaledDecimals, or to addValue(value) for a number that
// `read` (one of the reader's paths) does not take. Each path has its own
// loop below, so that its reading is inlined into it, the vector one
// compiled for the processors that have its instructions.
template <class Numbers, class Read>
inline void readRunWith(Read read, const char* records, std::uint32_t count, std::size_t length,
                        const FieldDescriptor& field, Numbers& numbers) {
    Numbers local = numbers;  // kept in registers rather than written back for every record
    const std::size_t forward = aheadBytes(length, sumsAhead);
    for (std::uint32_t k = 0; k < count; ++k) {
        const char* record = records + k * length;
        __builtin_prefetch(ahead(record, forward));
        __builtin_prefetch(ahead(record, forward + field.dataAddress));
        if (deleted(record)) continue;
        ScaledDecimal number;
        if (read(record, number)) {
            local.add(number);
        } else {
            local.addValue(decimalValue(numberText(record, field)));
        }
    }
    numbers = local;
}

template <class Numbers>
void readRunPlain(const FieldNumberReader& reader, const char* records, std::uint32_t count, std::size_t length,
                  const FieldDescriptor& field, Numbers& numbers) {
    readRunWith([&](const char* record, ScaledDecimal& number) { return reader.readPlain(record, number); },
                records, count, length, field, numbers);
}

template <class Numbers>
void readRunWords(const FieldNumberReader& reader, const char* records, std::uint32_t count, std::size_t length,
                  const FieldDescriptor& field, Numbers& numbers) {
    readRunWith([&](const char* record, ScaledDecimal& number) { return reader.readWord(record, number); },
                records, count, length, field, numbers);
}

#if TABULON_VECTOR_NUMBERS
template <class Numbers>
TABULON_VECTOR_TARGET __attribute__((flatten)) void readRunVector(const FieldNumberReader& reader,
                                                                  const char* records, std::uint32_t count,
                                                                  std::size_t length, const FieldDescriptor& field,
                                                                  Numbers& numbers) {
    readRunWith([&](const char* record, ScaledDecimal& number)
                    TABULON_VECTOR_TARGET { return reader.readVector(record, number); },
                records, count, length, field, numbers);
}
#endif

// The numbers of a run read record after record, by the reader's path.
template <class Numbers>
void readRun(const FieldNumberReader& reader, const char* records, std::uint32_t count, std::size_t length,
             const FieldDescriptor& field, Numbers& numbers) {
    switch (reader.path()) {
#if TABULON_VECTOR_NUMBERS
    case NumberPath::vector: readRunVector(reader, records, count, length, field, numbers); break;
#endif
    case NumberPath::words: readRunWords(reader, records, count, length, field, numbers); break;
    default: readRunPlain(reader, records, count, length, field, numbers); break;
    }
}

// At most this many records are read in one batch.
constexpr std::uint32_t batchRecords = 128;

// The totals of a batch of records whose live ones are all blanks and then
// digits: how many are live, the sum of their values, and where asked for
// the sum of their squares and the largest value.
struct DigitBatch {
    std::uint32_t live = 0;
    std::uint64_t sum = 0;
    std::uint64_t squares = 0;
    std::uint64_t largest = 0;
};

// Reads a batch of at most batchRecords records of a field of at most 8
// bytes by the words path, all of them first and then their totals, without
// a branch for any record. False when a live record's text is of another
// shape (the batch is then to be read record after record).
// The digits of a batch of at most batchRecords records of a field of at
// most 8 bytes, read by the words path, two at a time in a vector register
// where the processor has the instructions.
struct DigitReading {
    std::uint64_t values[batchRecords];
    std::uint8_t digitCounts[batchRecords];

    // The records `distance` bytes on are asked for as each is read.
    void read(const FieldNumberReader& words, bool vector, const char* records, std::uint32_t count,
              std::size_t length, std::size_t distance) {
        const std::size_t forward = aheadBytes(length, distance);
#if TABULON_VECTOR_NUMBERS
        if (vector) {
            words.vectorDigitsRun(records, length, count, forward, values, digitCounts);
            return;
        }
#endif
        (void)vector;
        words.wordDigitsRun(records, length, count, forward, values, digitCounts);
    }
};

// Reads a batch and then takes its totals, without a branch for any
// record. False when a live record's text is of another shape (the batch is
// then to be read record after record).
template <bool Squares>
bool readDigitBatch(const FieldNumberReader& words, bool vector, const char* records, std::uint32_t count,
                    std::size_t length, DigitBatch& batch) {
    DigitReading reading;
    reading.read(words, vector, records, count, length, sumsAhead);
    bool shaped = true;
    DigitBatch totals;
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool live = !deleted(records + k * length);
        // Values of 8 digits are below 2^27: the squares of a batch add up to
        // less than 2^62.
        const std::uint64_t value = reading.values[k] * live;
        shaped &= reading.digitCounts[k] != 0 || !live;
        totals.live += live;
        totals.sum += value;
        if constexpr (Squares) {
            totals.squares += value * value;
            totals.largest = std::max(totals.largest, value);
        }
    }
    batch = totals;
    return shaped;
}

template <class Numbers>
StatisticStatus readNumbers(StatisticWalk& walk, const FieldDescriptor& field, Numbers& numbers) {
    const std::size_t length = walk.recordLength();
    const FieldNumberReader reader(field.dataAddress, field.length, length, fastestNumberPath(field.length));
    // Fields of at most a word are read a batch at a time where the batch is
    // of plain digits; the numbers take its totals when they can, else the
    // batch is read again record after record.
    const FieldNumberReader words(field.dataAddress, field.length, length, NumberPath::words);
    const bool batches = words.path() == NumberPath::words;
    const bool vector = fastestNumberPath(field.length) == NumberPath::vector;
    return walk.runs([&](const char* records, std::uint32_t, std::uint32_t count) {
        for (std::uint32_t done = 0; done < count;) {
            const std::uint32_t n = batches ? std::min(count - done, batchRecords) : count - done;
            const char* from = records + done * length;
            DigitBatch batch;
            if (!batches || !readDigitBatch<Numbers::squares>(words, vector, from, n, length, batch) ||
                !numbers.addBatch(batch)) {
                readRun(reader, from, n, length, field, numbers);
            }
            done += n;
        }
    });
}

// The running sum, added in record order as doubles. While every value is a
// whole number and their magnitudes add up to at most 2^53, every partial
// sum is a whole number a double holds exactly, so a 64-bit integer sum is
// the same sum; the first value that is not so hands it to the double one.
class RecordOrderSum {
public:
    void add(const ScaledDecimal& number) {
        if (whole_ && number.fraction == 0) {
            magnitudes_ += number.digits;  // each below 2^53: cannot wrap before the test
            if (magnitudes_ <= exactLimit) {
                const auto digits = static_cast<std::int64_t>(number.digits);
                wholeSum_ += number.negative ? -digits : digits;
                return;
            }
        }
        addValue(scaledDecimalValue(number));
    }
    void addValue(double value) {
        if (whole_) {
            sum_ = static_cast<double>(wholeSum_);
            whole_ = false;
        }
        sum_ += value;
    }
    double sum() const { return whole_ ? static_cast<double>(wholeSum_) : sum_; }

    // Adds whole, non-negative values whose sum is `total`, in one step: the
    // same sum as adding them one by one, where that sum stays exact. False,
    // with nothing added, where it does not.
    bool addWhole(std::uint64_t total) {
        if (!whole_ || total > exactLimit || magnitudes_ + total > exactLimit) return false;
        magnitudes_ += total;
        wholeSum_ += static_cast<std::int64_t>(total);
        return true;
    }

private:
    static constexpr std::uint64_t exactLimit = std::uint64_t{1} << 53;
    bool whole_ = true;
    std::uint64_t magnitudes_ = 0;
    std::int64_t wholeSum_ = 0;
    double sum_ = 0;
};

struct SumOfNumbers {
    static constexpr bool squares = false;  // DigitBatch::squares is not wanted

    std::uint32_t counted = 0;
    RecordOrderSum sum;

    bool addBatch(const DigitBatch& batch) {
        if (!sum.addWhole(batch.sum)) return false;
        counted += batch.live;
        return true;
    }

    void add(const ScaledDecimal& number) {
        sum.add(number);
        ++counted;
    }
    void addValue(double value) {
        sum.addValue(value);
        ++counted;
    }
};

StatisticStatus sumMean(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    SumOfNumbers numbers;
    const StatisticStatus status = readNumbers(walk, field, numbers);
    if (status != StatisticStatus::ok) return status;
    result.counted = numbers.counted;
    result.sum = numbers.sum.sum();
    if (numbers.counted > 0) result.mean = result.sum / numbers.counted;
    return StatisticStatus::ok;
}

// 10^0 to 10^16.
constexpr std::array<std::uint64_t, 17> powersOfTen = [] {
    std::array<std::uint64_t, 17> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The smallest value of each digit count (0 to 16) written without a leading
// zero: 0 for up to one digit, else 10^(count - 1).
constexpr std::array<std::uint64_t, 17> lowestWithout = [] {
    std::array<std::uint64_t, 17> lowest{};
    for (std::size_t count = 2; count < lowest.size(); ++count) lowest[count] = powersOfTen[count - 1];
    return lowest;
}();

// The sum, and the sum of squared deviations from the mean, in one pass.
// While every value is a whole number of units of 10^-scale below 2^46 of
// them, the sums of the units and of their squares are kept exactly (in 128
// bits they cannot overflow for 2^32 values); the variance is then computed
// from them and rounded once. The first value that is not so turns the sums
// into a count, mean and sum of squared deviations that Welford's updates
// carry on from.
class DeviationOfNumbers {
public:
    explicit DeviationOfNumbers(std::uint8_t decimals) : scale_(std::min<std::uint32_t>(decimals, 15)) {
        for (std::uint32_t e = 0; e <= 15; ++e) {
            unitLimits_[e] = e <= scale_ ? unitLimit / powersOfTen[scale_ - e] : 0;
        }
    }

    static constexpr bool squares = true;  // DigitBatch::squares is wanted

    std::uint32_t counted = 0;
    RecordOrderSum sum;

    // A batch of whole values taken into the exact sums at once: the sums
    // are the same in any order. False, with nothing added, when the sums
    // are no longer exact or a value is too large for them.
    bool addBatch(const DigitBatch& batch) {
        if (!exact_ || batch.largest >= unitLimits_[0] || !sum.addWhole(batch.sum)) return false;
        counted += batch.live;
        const std::uint64_t unit = powersOfTen[scale_];
        units_ += static_cast<__int128>(batch.sum) * unit;
        squares_ += static_cast<unsigned __int128>(batch.squares) * unit * unit;
        return true;
    }

    void add(const ScaledDecimal& number) {
        sum.add(number);
        ++counted;
        if (exact_ && number.fraction <= 15 && number.digits < unitLimits_[number.fraction]) {
            const std::uint64_t units = number.digits * powersOfTen[scale_ - number.fraction];
            const __int128 signedUnits = number.negative ? -static_cast<__int128>(units) : static_cast<__int128>(units);
            units_ += signedUnits;
            squares_ += static_cast<unsigned __int128>(units) * units;
            return;
        }
        welford(scaledDecimalValue(number));
    }
    void addValue(double value) {
        sum.addValue(value);
        ++counted;
        welford(value);
    }

    // The population variance of the values added (at least one).
    double variance() const {
        if (!exact_) return static_cast<double>(squaredDeviations_ / counted);
        return static_cast<double>(exactSquaredDeviations(counted) / counted / unitSquare());
    }

private:
    static constexpr std::uint64_t unitLimit = std::uint64_t{1} << 46;

    long double unitSquare() const {
        const long double unit = static_cast<long double>(powersOfTen[scale_]);
        return unit * unit;
    }

    // The sum of the squared deviations of the exact values, in squared
    // units: squares - units^2 / n, with units = q n + r (0 <= r < n), is
    // squares - q (units + r) - r^2 / n, the first two terms an exact integer.
    long double exactSquaredDeviations(std::uint32_t n) const {
        __int128 q = units_ / n;
        __int128 r = units_ % n;
        if (r < 0) {
            r += n;
            q -= 1;
        }
        const __int128 whole = static_cast<__int128>(squares_) - q * (units_ + r);
        const std::uint64_t remainder = static_cast<std::uint64_t>(r);
        return static_cast<long double>(whole) -
               static_cast<long double>(static_cast<unsigned __int128>(remainder) * remainder) / n;
    }

    void welford(double value) {
        if (exact_) {
            // counted includes this value; the exact sums hold the ones before it.
            const std::uint32_t before = counted - 1;
            if (before > 0) {
                mean_ = static_cast<long double>(units_) / before / static_cast<long double>(powersOfTen[scale_]);
                squaredDeviations_ = exactSquaredDeviations(before) / unitSquare();
            }
            exact_ = false;
        }
        const long double x = value;
        const long double delta = x - mean_;
        mean_ += delta / counted;
        squaredDeviations_ += delta * (x - mean_);
    }

    std::uint32_t scale_;
    std::uint64_t unitLimits_[16] = {};
    bool exact_ = true;
    __int128 units_ = 0;
    unsigned __int128 squares_ = 0;
    long double mean_ = 0;
    long double squaredDeviations_ = 0;
};

StatisticStatus standardDeviation(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    DeviationOfNumbers numbers(field.decimals);
    const StatisticStatus status = readNumbers(walk, field, numbers);
    if (status != StatisticStatus::ok) return status;
    result.counted = numbers.counted;
    result.sum = numbers.sum.sum();
    if (numbers.counted > 0) {
        result.mean = result.sum / numbers.counted;
        result.variance = numbers.variance();
        result.standardDeviation = std::sqrt(result.variance);
    }
    return StatisticStatus::ok;
}

// The texts of a field of at most 8 x Words bytes as keys of Words 64-bit
// words: the field's bytes up to its first NUL, at the end of the key's bytes
// (little-endian), zeros before them and in place of the NUL and what follows
// it. Two texts are equal when their keys are. The bytes are read in one load
// that stays inside the record, as FieldNumberReader reads them.
template <std::size_t Words>
class FieldKeys {
public:
    using Key = std::array<std::uint64_t, Words>;
    static constexpr std::size_t size = 8 * Words;

    FieldKeys(const FieldDescriptor& field, std::size_t recordLength) : width_(field.length) {
        if (std::endian::native != std::endian::little || width_ == 0 || width_ > size) return;
        if (field.dataAddress + width_ >= size) {
            loadAddress_ = field.dataAddress + width_ - size;
        } else if (field.dataAddress + size <= recordLength) {
            loadAddress_ = field.dataAddress;
            shift_ = static_cast<unsigned>(8 * (size - width_));
        } else {
            return;
        }
        usable_ = true;
        const unsigned before = static_cast<unsigned>(8 * (size - width_));
        keep_ = before == 0 ? ~Bytes{0} : ~((Bytes{1} << before) - 1);
    }

    // The first byte of the record that the load of a key takes.
    std::size_t address() const { return loadAddress_; }

    // Whether keys can be read so (else the texts are counted as texts).
    bool usable() const { return usable_; }

    Key key(const char* record) const {
        Bytes bytes;
        std::memcpy(&bytes, record + loadAddress_, size);
        bytes = (bytes << shift_) & keep_;
        // Cut at the first NUL of the field.
        Bytes nuls = 0;
        for (std::size_t w = 0; w < Words; ++w) {
            nuls |= static_cast<Bytes>(fieldnumber::zeroBytes(static_cast<std::uint64_t>(bytes >> (64 * w))))
                    << (64 * w);
        }
        nuls &= keep_;
        if (nuls != 0) bytes &= (Bytes{1} << (firstBit(nuls) / 8 * 8)) - 1;
        Key key;
        for (std::size_t w = 0; w < Words; ++w) key[w] = static_cast<std::uint64_t>(bytes >> (64 * w));
        return key;
    }

    // The text of a key.
    std::string text(const Key& key) const {
        char bytes[size];
        std::memcpy(bytes, key.data(), size);
        const std::string_view field(bytes + size - width_, width_);
        return std::string(field.substr(0, field.find('\0')));
    }

private:
    using Bytes = std::conditional_t<Words == 1, std::uint64_t, unsigned __int128>;

    static unsigned firstBit(Bytes bits) {
        if constexpr (Words == 1) {
            return static_cast<unsigned>(std::countr_zero(bits));
        } else {
            const std::uint64_t low = static_cast<std::uint64_t>(bits);
            return low != 0 ? static_cast<unsigned>(std::countr_zero(low))
                            : 64 + static_cast<unsigned>(std::countr_zero(static_cast<std::uint64_t>(bits >> 64)));
        }
    }

    std::size_t width_;
    bool usable_ = false;
    std::size_t loadAddress_ = 0;
    unsigned shift_ = 0;
    Bytes keep_ = 0;
};

// Every bit of a text's key moves the slot: the texts of numbers differ in
// their last bytes, the key's highest ones.
struct TextHash {
    template <std::size_t Words>
    static std::uint64_t of(const std::array<std::uint64_t, Words>& key) {
        std::uint64_t h = key[0];
        if constexpr (Words > 1) h ^= (key[1] ^ (key[1] >> 29)) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        return h ^ (h >> 33);
    }
};

// A number's key (its value, its count of digits above it): Fibonacci
// hashing spreads a run of nearby values evenly over the slots, so that
// their look-ups rarely probe further than the first.
struct NumberHash {
    static std::uint64_t of(const std::array<std::uint64_t, 1>& key) { return key[0] * 0x9E3779B97F4A7C15ULL; }
};

// Zeroed memory for the mode's counting tables. Below 2 MiB it comes from
// calloc; larger blocks are anonymous mappings, aligned to 2 MiB and asking
// for huge pages (where the system refuses, it gives small ones): a table of
// hundreds of megabytes, looked up at random, then costs a few hundred page
// faults rather than some ten thousand for each hundred megabytes, and its
// look-ups rarely miss in the page tables. Pages never touched take no
// memory either way.
class ZeroedMemory {
public:
    ZeroedMemory() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroedMemory(std::size_t bytes) {
        if (bytes == 0) return;
        if (bytes < hugePage) {
            data_ = std::calloc(bytes, 1);
            if (data_ == nullptr) throw std::bad_alloc();
            return;
        }
        const std::size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
        void* at = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) throw std::bad_alloc();
        mapping_ = at;
        mapped_ = length + hugePage;
        const auto address = reinterpret_cast<std::uintptr_t>(at);
        data_ = reinterpret_cast<void*>((address + hugePage - 1) / hugePage * hugePage);
#ifdef MADV_HUGEPAGE
        ::madvise(data_, length, MADV_HUGEPAGE);  // a hint only
#endif
    }
    ~ZeroedMemory() { release(); }
    ZeroedMemory(ZeroedMemory&& other) noexcept { swap(other); }
    ZeroedMemory& operator=(ZeroedMemory&& other) noexcept {
        ZeroedMemory gone(std::move(other));
        swap(gone);
        return *this;
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    void* data() const { return data_; }

private:
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    void swap(ZeroedMemory& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(mapping_, other.mapping_);
        std::swap(mapped_, other.mapped_);
    }
    void release() {
        if (mapping_ != nullptr) {
            ::munmap(mapping_, mapped_);
        } else {
            std::free(data_);
        }
        data_ = mapping_ = nullptr;
        mapped_ = 0;
    }

    void* data_ = nullptr;
    void* mapping_ = nullptr;  // the whole mapping, when mapped
    std::size_t mapped_ = 0;
};

// The most frequent key so far, kept up as the counts rise: a key whose count
// becomes greater than the leader's, or equal with an earlier first record,
// takes its place. Counts only rise, so the key that ends with the greatest
// count (of those, the one that occurred first) takes the place when it
// reaches that count and keeps it: no table is searched at the end.
template <class Key>
struct Leader {
    Key key{};
    std::uint32_t count = 0;  // 0: nothing counted yet
    std::uint32_t first = 0;

    void offer(const Key& candidate, std::uint32_t candidateCount, std::uint32_t candidateFirst) {
        if (candidateCount > count || (candidateCount == count && candidateFirst < first)) {
            key = candidate;
            count = candidateCount;
            first = candidateFirst;
        }
    }
};

// Counts equal keys in an open-addressing table (linear probing, kept at most
// three quarters full, doubled as it fills, or made large at once where
// nearly every key is new), each slot holding the key, its count and the
// index of its first record, so that a look-up touches one slot and the
// memory grows with the distinct keys only. The most frequent key is kept
// up as the keys are added.
template <std::size_t Words, class Hash>
class KeyCounter {
public:
    using Key = std::array<std::uint64_t, Words>;

    KeyCounter()
        : memory_(sizeof(Slot) << initialBits),
          slots_(static_cast<Slot*>(memory_.data())),
          size_(std::size_t{1} << initialBits),
          shift_(64 - initialBits) {}

    static std::uint64_t hashOf(const Key& key) { return Hash::of(key); }

    static bool sameKey(const Key& a, const Key& b) {
        bool same = a[0] == b[0];
        if constexpr (Words > 1) same = same && a[1] == b[1];
        return same;
    }

    // Where a key of this hash is first looked for. (Asked for ahead with
    // __builtin_prefetch at the place of use: GCC takes a function that does
    // nothing but prefetch for one without effect and drops its calls.)
    const void* slotFor(std::uint64_t hash) const { return slots_ + (hash >> shift_); }

    // How many different keys were added.
    std::size_t entries() const { return entries_; }

    // Once the table holds some thousands of keys: when nearly every key
    // added so far was new, the table is made as large as the walk's rate of
    // new keys says it will have to be by the end (`done` of `total`
    // records walked), so that it does not double its way there, each
    // doubling touching fresh memory and moving every key. Otherwise, or
    // when that much memory cannot be had, it goes on doubling as it fills.
    void foresee(std::uint64_t done, std::uint64_t total) {
        if (foreseen_ || entries_ < foresightEntries || done == 0) return;
        foreseen_ = true;
        if (entries_ * 8 < added_ * 7) return;
        const std::uint64_t expected = static_cast<std::uint64_t>(entries_) * total / done;
        std::size_t size = size_;
        while (expected * 4 > size * 3) size *= 2;
        if (size == size_) return;
        try {
            resize(size);
        } catch (const std::bad_alloc&) {
        }
    }

    void add(const Key& key, std::uint64_t hash, std::uint32_t index) { add(key, hash, 1, index); }

    // Adds `count` occurrences of a key, the first of them at record `index`
    // (from 0); a key already in the table keeps its own first record, so
    // the key's occurrences are to be added in record order.
    void add(const Key& key, std::uint64_t hash, std::uint32_t count, std::uint32_t index) {
        ++added_;
        std::size_t mask = size_ - 1;
        std::size_t at = hash >> shift_;
        for (;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.count == 0) break;
            if (sameKey(slot.key, key)) {
                slot.count += count;
                leader_.offer(slot.key, slot.count, slot.first);
                return;
            }
        }
        if ((entries_ + 1) * 4 > size_ * 3) {
            grow();
            mask = size_ - 1;
            for (at = hash >> shift_; slots_[at].count != 0; at = (at + 1) & mask) {
            }
        }
        slots_[at] = {key, count, index};
        ++entries_;
        leader_.offer(key, count, index);
    }

    // The most frequent key, its count and its first record; a tie goes to
    // the key whose first record comes first. Count 0 when nothing was added.
    std::uint32_t best(Key& key, std::uint32_t& first) const {
        key = leader_.key;
        first = leader_.first;
        return leader_.count;
    }

private:
    static constexpr unsigned initialBits = 10;
    static constexpr std::size_t foresightEntries = 16384;

    struct Slot {
        Key key{};
        std::uint32_t count = 0;  // 0: empty
        std::uint32_t first = 0;
    };

    void grow() { resize(size_ * 2); }

    void resize(std::size_t size) {
        ZeroedMemory memory(sizeof(Slot) * size);
        Slot* larger = static_cast<Slot*>(memory.data());
        shift_ = static_cast<unsigned>(64 - std::countr_zero(size));
        const std::size_t mask = size - 1;
        for (const Slot& slot : std::span<const Slot>(slots_, size_)) {
            if (slot.count == 0) continue;
            std::size_t at = hashOf(slot.key) >> shift_;
            while (larger[at].count != 0) at = (at + 1) & mask;
            larger[at] = slot;
        }
        memory_ = std::move(memory);
        slots_ = larger;
        size_ = size;
    }

    ZeroedMemory memory_;
    Slot* slots_ = nullptr;  // size_ of them, in memory_; all zero bytes is an empty slot
    std::size_t size_;
    unsigned shift_;
    std::size_t entries_ = 0;
    std::uint64_t added_ = 0;  // calls of add, moved cells one each
    bool foreseen_ = false;
    Leader<Key> leader_;
};

// A live record's key waiting for its count: a number's or a text's.
template <std::size_t Words>
struct PendingKey {
    std::array<std::uint64_t, Words> key;
    std::uint64_t hash;
    std::uint32_t index;
    bool number;
};

constexpr unsigned digitCountShift = 56;
constexpr std::uint64_t digitValueMask = (std::uint64_t{1} << digitCountShift) - 1;

// Counts the numbers keyed by value and digit count whose text is their
// digits alone, without a leading zero, in an array indexed by the value less
// a base, each cell holding the count and the first record: a look-up is one
// cell, found without hashing or probing, and the cells of nearby values
// share cache lines. It is used where the values lie in a range not much
// wider than the block has records (the range judged from the first batch
// of records that has such numbers), so that the array is at most 16 bytes a record, less
// than a hash table of as many different values, and pages of values that
// never occur are never touched. Values outside the range are counted in the
// hash table; should it come to hold many (the range was too narrow a guess),
// the cells move there too and the array is let go.
class DenseCounter {
public:
    // Sets up the array for a block of `records` records whose first batch has
    // such numbers from `low` to `high`. False, with nothing set up, when
    // they lie too far apart or the memory cannot be had.
    bool start(std::uint64_t low, std::uint64_t high, std::uint64_t records) {
        const std::uint64_t span = std::max<std::uint64_t>(2 * records, minimumSpan);
        if (high - low >= span) return false;
        const std::uint64_t spare = (span - (high - low + 1)) / 2;
        try {
            memory_ = ZeroedMemory(static_cast<std::size_t>(span) * sizeof(Cell));
        } catch (const std::bad_alloc&) {
            return false;  // the hash table counts them all
        }
        cells_ = static_cast<Cell*>(memory_.data());
        base_ = low - std::min(low, spare);
        span_ = span;
        usedLow_ = span;
        usedHigh_ = 0;
        return true;
    }

    bool active() const { return cells_ != nullptr; }
    std::uint64_t span() const { return span_; }

    struct Cell {
        std::uint32_t count;  // 0: the value has not occurred
        std::uint32_t first;
    };

    // Whether a number's key is of a text without a leading zero.
    static bool writtenPlainly(std::uint64_t key) {
        return (key & digitValueMask) >= lowestWithout[key >> digitCountShift];
    }

    // The cell of a number's key, or null when the array does not count it.
    Cell* cellOf(std::uint64_t key) const {
        if (!writtenPlainly(key)) return nullptr;
        const std::uint64_t offset = (key & digitValueMask) - base_;
        return offset < span_ ? cells_ + offset : nullptr;
    }

    void add(Cell* cell, std::uint32_t index) {
        if (cell->count++ == 0) {
            const std::uint64_t offset = static_cast<std::uint64_t>(cell - cells_);
            cell->first = index;
            usedLow_ = std::min(usedLow_, offset);
            usedHigh_ = std::max(usedHigh_, offset);
        }
    }

    // Counts a batch of at most batchRecords records of a field of at most
    // 8 bytes, read by the words path: the digits of the whole batch, then
    // the counts, a plain increment each (the first record is noted when a
    // count leaves 0). Returns the live records counted; nothing is counted,
    // and UINT32_MAX returned, when a live record's text is not of plain
    // digits without a leading zero in the array's range (the batch is then
    // counted record after record).
    std::uint32_t countBatch(const FieldNumberReader& words, bool vector, const char* records,
                             std::uint32_t firstIndex, std::uint32_t count, std::size_t length) {
        DigitReading reading;
        reading.read(words, vector, records, count, length, countsAhead);
        // The batch's cells are asked for before any is counted, so that
        // values far apart wait for memory together. (The address is
        // formed as a number: a value outside the range asks for memory
        // that is never used, which is harmless.)
        const auto cells = reinterpret_cast<std::uintptr_t>(cells_);
        for (std::uint32_t k = 0; k < count; ++k) {
            __builtin_prefetch(reinterpret_cast<const void*>(cells + (reading.values[k] - base_) * sizeof(Cell)), 1);
        }
        std::uint32_t live = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (deleted(records + k * length)) continue;
            const std::uint64_t value = reading.values[k];
            const unsigned digitCount = reading.digitCounts[k];
            if (digitCount == 0 || value < lowestWithout[digitCount] || value - base_ >= span_) {
                // The counts of the batch so far are taken back. A cell they
                // leave at 0 holds no value: its first record is set again
                // when it next counts one, and the range of cells ever
                // counted may be wider than needed, which costs only a
                // look at a few more cells.
                for (std::uint32_t j = 0; j < k; ++j) {
                    if (!deleted(records + j * length)) --cells_[reading.values[j] - base_].count;
                }
                return UINT32_MAX;
            }
            add(cells_ + (value - base_), firstIndex + k);
            ++live;
        }
        return live;
    }

    // The most frequent value's key, count and first record; a tie goes to
    // the value that occurred first. Count 0 when nothing was added.
    std::uint32_t best(std::uint64_t& key, std::uint32_t& first) const {
        Leader<std::uint64_t> leader;  // its key is the cell's offset
        for (std::uint64_t i = usedLow_; i <= usedHigh_ && i < span_; ++i) {
            if (cells_[i].count >= leader.count) leader.offer(i, cells_[i].count, cells_[i].first);
        }
        if (leader.count > 0) key = keyOf(base_ + leader.key);
        first = leader.first;
        return leader.count;
    }

    // Hands every value counted to the hash table, which holds none of
    // them, and lets the array go.
    template <class Numbers>
    void moveTo(Numbers& numbers) {
        for (std::uint64_t i = usedLow_; i <= usedHigh_ && i < span_; ++i) {
            const Cell& cell = cells_[i];
            if (cell.count == 0) continue;
            const std::uint64_t key = keyOf(base_ + i);
            numbers.add({key}, NumberHash::of({key}), cell.count, cell.first);
        }
        memory_ = ZeroedMemory();
        cells_ = nullptr;
        span_ = 0;
    }

private:
    static constexpr std::uint64_t minimumSpan = 4096;


    static std::uint64_t keyOf(std::uint64_t value) {
        std::uint64_t digitCount = 1;
        for (std::uint64_t rest = value / 10; rest != 0; rest /= 10) ++digitCount;
        return value | digitCount << digitCountShift;
    }

    ZeroedMemory memory_;
    Cell* cells_ = nullptr;
    std::uint64_t base_ = 0;
    std::uint64_t span_ = 0;
    std::uint64_t usedLow_ = 0;  // the cells that were ever counted lie from usedLow_ to usedHigh_
    std::uint64_t usedHigh_ = 0;
};

// The keys of the live records of a run. A text of blanks and digits up to the
// field's end, the commonest of numeric fields, is keyed by its value and
// digit count (which tell it); any other by its bytes. One loop per path, as
// for the sums. Returns the number of keys.
template <std::size_t Words, class Digits>
inline std::uint32_t gatherKeys(const FieldKeys<Words>& keys, const char* records, std::uint32_t firstIndex,
                                std::uint32_t count, std::size_t length, PendingKey<Words>* pending, Digits&& digits) {
    std::uint32_t live = 0;
    const std::size_t forward = aheadBytes(length, countsAhead);
    for (std::uint32_t k = 0; k < count; ++k) {
        const char* record = records + k * length;
        __builtin_prefetch(ahead(record, forward));
        __builtin_prefetch(ahead(record, forward + keys.address()));
        PendingKey<Words>& p = pending[live];
        std::uint64_t value;
        unsigned digitCount;
        p.number = digits(record, value, digitCount);
        if (p.number) {
            p.key = {};
            p.key[0] = value | static_cast<std::uint64_t>(digitCount) << digitCountShift;
            p.hash = NumberHash::of(std::array<std::uint64_t, 1>{p.key[0]});
        } else {
            p.key = keys.key(record);
            p.hash = TextHash::of(p.key);
        }
        p.index = firstIndex + k;
        live += deleted(record) ? 0 : 1;
    }
    return live;
}

template <std::size_t Words>
std::uint32_t gatherPlain(const FieldKeys<Words>& keys, const FieldNumberReader&, const char* records,
                          std::uint32_t firstIndex, std::uint32_t count, std::size_t length,
                          PendingKey<Words>* pending) {
    return gatherKeys(keys, records, firstIndex, count, length, pending,
                      [](const char*, std::uint64_t&, unsigned&) { return false; });
}

template <std::size_t Words>
std::uint32_t gatherWords(const FieldKeys<Words>& keys, const FieldNumberReader& reader, const char* records,
                          std::uint32_t firstIndex, std::uint32_t count, std::size_t length,
                          PendingKey<Words>* pending) {
    return gatherKeys(keys, records, firstIndex, count, length, pending,
                      [&](const char* record, std::uint64_t& value, unsigned& digitCount) {
                          return reader.wordDigits(record, value, digitCount);
                      });
}

#if TABULON_VECTOR_NUMBERS
// Flattened: the reading of the digits, compiled for the same processors, is
// inlined into the loop rather than called for every record.
template <std::size_t Words>
TABULON_VECTOR_TARGET __attribute__((flatten)) std::uint32_t
gatherVector(const FieldKeys<Words>& keys, const FieldNumberReader& reader, const char* records,
             std::uint32_t firstIndex, std::uint32_t count, std::size_t length, PendingKey<Words>* pending) {
    return gatherKeys(keys, records, firstIndex, count, length, pending,
                      [&](const char* record, std::uint64_t& value, unsigned& digitCount)
                          TABULON_VECTOR_TARGET { return reader.vectorDigits(record, value, digitCount); });
}
#endif

// The mode from the three counters of countKeys: the most frequent key of
// them all; of equally frequent ones, the one that occurred first.
template <std::size_t Words>
void takeMode(const KeyCounter<1, NumberHash>& numbers, const DenseCounter& dense,
              const KeyCounter<Words, TextHash>& texts, const FieldKeys<Words>& keys, std::uint16_t width,
              StatisticResult& result) {
    std::array<std::uint64_t, 1> number{};
    std::uint32_t numberFirst = 0;
    std::uint32_t numberCount = numbers.best(number, numberFirst);
    std::uint64_t denseKey = 0;
    std::uint32_t denseFirst = 0;
    const std::uint32_t denseCount = dense.active() ? dense.best(denseKey, denseFirst) : 0;
    if (denseCount > numberCount || (denseCount == numberCount && denseCount > 0 && denseFirst < numberFirst)) {
        number[0] = denseKey;
        numberCount = denseCount;
        numberFirst = denseFirst;
    }
    std::array<std::uint64_t, Words> text{};
    std::uint32_t textFirst = 0;
    const std::uint32_t textCount = texts.best(text, textFirst);
    if (numberCount > textCount || (numberCount == textCount && numberCount > 0 && numberFirst < textFirst)) {
        const unsigned digitCount = static_cast<unsigned>(number[0] >> digitCountShift);
        std::uint64_t value = number[0] & digitValueMask;
        std::string shown(width, ' ');
        for (unsigned i = 0; i < digitCount; ++i, value /= 10)
            shown[width - 1 - i] = static_cast<char>('0' + value % 10);
        result.modeText = shown;
        result.modeCount = numberCount;
    } else if (textCount > 0) {
        result.modeText = keys.text(text);
        result.modeCount = textCount;
    }
}

// The counting of countKeys: the keys of a run are gathered first, then
// counted, each slot or cell asked for a few look-ups before it is needed, so
// that the look-ups of a table larger than the processor's caches wait for
// memory together rather than one after another. Numbers go to the array by
// value once the first keys show them close enough together, else to the
// hash table of numbers; other texts to the hash table of texts.
template <std::size_t Words>
class KeyTally {
public:
    explicit KeyTally(std::uint32_t total) : total_(total) {}

    // Room for `count` more pending keys after those gathered so far.
    PendingKey<Words>* room(std::uint32_t count) {
        if (pending_.size() < live_ + count) pending_.resize(live_ + count);
        return pending_.data() + live_;
    }
    void gathered(std::uint32_t keys) { live_ += keys; }
    // Enough keys pending to count them together.
    bool full() const { return live_ >= batch; }

    void countPending() {
        if (!denseJudged_) judgeDense();
        for (std::uint32_t i = 0; i < std::min(live_, ahead); ++i) __builtin_prefetch(slotFor(pending_[i]));
        for (std::uint32_t i = 0; i < live_; ++i) {
            if (i + ahead < live_) __builtin_prefetch(slotFor(pending_[i + ahead]));
            const PendingKey<Words>& p = pending_[i];
            if (!p.number) {
                texts_.add(p.key, p.hash, p.index);
            } else if (DenseCounter::Cell* cell = dense_.cellOf(p.key[0])) {
                dense_.add(cell, p.index);
            } else {
                numbers_.add({p.key[0]}, p.hash, p.index);
            }
        }
        counted_ += live_;
        live_ = 0;
        // The range was too narrow a guess: the hash table takes them all.
        if (dense_.active() && numbers_.entries() > dense_.span() / 4) dense_.moveTo(numbers_);
    }

    // Where the array counts, runs of plain digits of a field at most a word
    // wide are counted there a batch at a time, the keys pending before them
    // counted first so that first records keep their order. Returns how many
    // of the `count` records were counted so (the rest are to be gathered).
    std::uint32_t countPlainBatches(const FieldNumberReader& words, bool vector, const char* records,
                                    std::uint32_t firstIndex, std::uint32_t count, std::size_t length) {
        std::uint32_t done = 0;
        while (done < count) {
            const std::uint32_t n = std::min(count - done, batchRecords);
            if (live_ > 0) countPending();
            if (!dense_.active()) break;
            const std::uint32_t batchLive =
                dense_.countBatch(words, vector, records + done * length, firstIndex + done, n, length);
            if (batchLive == UINT32_MAX) break;
            counted_ += batchLive;
            done += n;
        }
        return done;
    }

    bool denseActive() const { return dense_.active(); }

    // Sizes the hash tables for the whole walk once `done` of its records
    // have shown how fast new keys come.
    void foresee(std::uint64_t done) {
        numbers_.foresee(done, total_);
        texts_.foresee(done, total_);
    }

    // The records counted, and the mode into `result`.
    void finish(const FieldKeys<Words>& keys, std::uint16_t width, StatisticResult& result) {
        countPending();
        result.counted = counted_;
        takeMode(numbers_, dense_, texts_, keys, width, result);
    }

private:
    static constexpr std::uint32_t ahead = 32;
    // The keys are gathered over several runs and counted together, so that
    // the look-ups asked for ahead are not cut short at the end of every run.
    static constexpr std::uint32_t batch = 1024;

    const void* slotFor(const PendingKey<Words>& p) const {
        if (!p.number) return texts_.slotFor(p.hash);
        if (const DenseCounter::Cell* cell = dense_.cellOf(p.key[0])) return cell;
        return numbers_.slotFor(p.hash);
    }

    // Whether the numbers of the first keys that have some lie close enough
    // together for the array.
    void judgeDense() {
        std::uint64_t low = UINT64_MAX;
        std::uint64_t high = 0;
        for (std::uint32_t i = 0; i < live_; ++i) {
            const PendingKey<Words>& p = pending_[i];
            if (!p.number || !DenseCounter::writtenPlainly(p.key[0])) continue;
            const std::uint64_t value = p.key[0] & digitValueMask;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        if (low > high) return;  // none yet
        denseJudged_ = true;
        dense_.start(low, high, total_);
    }

    std::uint32_t total_;
    KeyCounter<1, NumberHash> numbers_;
    KeyCounter<Words, TextHash> texts_;
    DenseCounter dense_;
    bool denseJudged_ = false;
    std::uint32_t counted_ = 0;
    std::vector<PendingKey<Words>> pending_;
    std::uint32_t live_ = 0;
};

template <std::size_t Words>
StatisticStatus countKeys(StatisticWalk& walk, const FieldKeys<Words>& keys, const FieldNumberReader& reader,
                          std::uint16_t width, StatisticResult& result) {
    KeyTally<Words> tally(walk.total());
    const std::size_t length = walk.recordLength();
    const FieldNumberReader words(reader.address(), width, length, NumberPath::words);
    const bool batches = words.path() == NumberPath::words;
    const bool vector = fastestNumberPath(width) == NumberPath::vector;
    const StatisticStatus status = walk.runs([&](const char* records, std::uint32_t firstIndex, std::uint32_t count) {
        if (batches && tally.denseActive()) {
            const std::uint32_t done = tally.countPlainBatches(words, vector, records, firstIndex, count, length);
            if (done == count) return;
            records += done * length;
            firstIndex += done;
            count -= done;
        }
        PendingKey<Words>* to = tally.room(count);
        std::uint32_t gathered = 0;
        switch (reader.path()) {
#if TABULON_VECTOR_NUMBERS
        case NumberPath::vector: gathered = gatherVector(keys, reader, records, firstIndex, count, length, to); break;
#endif
        case NumberPath::words: gathered = gatherWords(keys, reader, records, firstIndex, count, length, to); break;
        default: gathered = gatherPlain(keys, reader, records, firstIndex, count, length, to); break;
        }
        tally.gathered(gathered);
        if (!tally.full()) return;
        tally.countPending();
        tally.foresee(firstIndex + count - walk.first());
    });
    if (status != StatisticStatus::ok) return status;
    tally.finish(keys, width, result);
    return StatisticStatus::ok;
}

StatisticStatus mode(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    const std::size_t length = walk.recordLength();
    const FieldNumberReader reader(field.dataAddress, field.length, length, fastestNumberPath(field.length));
    if (const FieldKeys<1> keys(field, length); keys.usable()) {
        return countKeys(walk, keys, reader, field.length, result);
    }
    if (const FieldKeys<2> keys(field, length); keys.usable()) {
        return countKeys(walk, keys, reader, field.length, result);
    }
    TextCounter counter(field.length);
    std::uint32_t counted = 0;
    const StatisticStatus status = walk.run([&](const char* record, std::uint32_t) {
        counter.add(fieldText(record, field));
        ++counted;
    });
    if (status != StatisticStatus::ok) return status;
    result.counted = counted;
    result.modeCount = counter.best(result.modeText);
    return StatisticStatus::ok;
}

std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, again);
    va_end(again);
    text.pop_back();
    return text;
}

}  // namespace

StatisticStatus computeStatistic(TableFile& table, RecordCache& cache, const StatisticRequest& request,
                                 StatisticResult& result) {
    const StatisticKind kind = request.kind;
    result = StatisticResult{};
    result.kind = kind;
    if (request.field < 0 || request.field >= table.fieldCount) return StatisticStatus::noSuchField;
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(request.field)];
    if ((kind == StatisticKind::sumMean || kind == StatisticKind::standardDeviation) && shownType(descriptor) != 'N') {
        return StatisticStatus::notNumeric;
    }
    Interrupt never;
    StatisticStatus status;
    try {
        StatisticWalk walk(table, cache, request.first, request.last,
                           request.interrupt != nullptr ? *request.interrupt : never, request.progress);
        switch (kind) {
        case StatisticKind::maximumMinimum: status = maximumMinimum(walk, descriptor, result); break;
        case StatisticKind::sumMean: status = sumMean(walk, descriptor, result); break;
        case StatisticKind::standardDeviation: status = standardDeviation(walk, descriptor, result); break;
        case StatisticKind::mode: status = mode(walk, descriptor, result); break;
        default: return StatisticStatus::noSuchField;
        }
    } catch (const std::bad_alloc&) {
        status = StatisticStatus::noMemory;
    }
    if (status == StatisticStatus::ok && result.counted == 0) status = StatisticStatus::noRecord;
    if (status != StatisticStatus::ok) {
        const StatisticKind keptKind = result.kind;
        result = StatisticResult{};
        result.kind = keptKind;
    }
    return status;
}

StatisticWindow statisticWindow(const StatisticResult& result) {
    StatisticWindow window;
    switch (result.kind) {
    case StatisticKind::maximumMinimum:
        window.title = " Max & Min ";
        window.bottom = 14;
        window.promptRow = 6;
        window.lines = {
            {1, 2, format("Max Rec No.: %-4lld", static_cast<long long>(result.largestRecord))},
            {2, 2, "Max Value  :"},
            {2, 14, result.largestText},
            {3, 2, format("Min Rec No.: %-4lld", static_cast<long long>(result.smallestRecord))},
            {4, 2, "Min Value  :"},
            {4, 14, result.smallestText},
        };
        break;
    case StatisticKind::sumMean:
        window.title = " Sum & Mean ";
        window.lines = {
            {1, 2, format("Sum  : %-20.2f", result.sum)},
            {2, 2, format("Mean : %-20.2f", result.mean)},
        };
        break;
    case StatisticKind::standardDeviation:
        window.title = " Standard Deviation & Variance ";
        window.lines = {
            {1, 2, format("Std. Deviation : %-20.2f", result.standardDeviation)},
            {2, 2, format("Variance       : %-20.2f", result.variance)},
        };
        break;
    case StatisticKind::mode:
        window.title = " Mode ";
        window.lines = {
            {1, 2, "Mode :"},
            {1, 9, result.modeText},
            {2, 2, format("No. of count : %-4lld", static_cast<long long>(result.modeCount))},
        };
        break;
    }
    return window;
}
