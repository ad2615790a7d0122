#include "stats/statistics.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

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

    // Walks the block, handing every live record to use(record, index).
    // Returns 0, or the status to return (stopped, read failure).
    template <class Use>
    StatisticStatus run(int walk, Use&& use) {
        if (progress_) progress_(walk, 0, total_);
        const std::size_t recordLength = table_.header.recordLength;
        const WalkOutcome outcome = walkRecords(
            table_, cache_, first_, to_, interrupt_,
            [&](const char* records, std::uint32_t firstIndex, std::uint32_t count) {
                for (std::uint32_t k = 0; k < count; ++k) {
                    const char* record = records + k * recordLength;
                    if (!deleted(record)) use(record, firstIndex + k);
                }
                if (progress_) progress_(walk, firstIndex + count - first_, total_);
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
    const StatisticStatus status = walk.run(1, [&](const char* record, std::uint32_t index) {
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

StatisticStatus sumMean(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    std::uint32_t counted = 0;
    double sum = 0;
    const StatisticStatus status = walk.run(1, [&](const char* record, std::uint32_t) {
        sum += decimalValue(numberText(record, field));
        ++counted;
    });
    if (status != StatisticStatus::ok) return status;
    result.counted = counted;
    result.sum = sum;
    if (counted > 0) result.mean = sum / counted;
    return StatisticStatus::ok;
}

StatisticStatus standardDeviation(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    StatisticStatus status = sumMean(walk, field, result);
    if (status != StatisticStatus::ok || result.counted == 0) return status;
    std::uint32_t counted = 0;
    double squares = 0;
    const double mean = result.mean;
    status = walk.run(2, [&](const char* record, std::uint32_t) {
        const double deviation = decimalValue(numberText(record, field)) - mean;
        squares += deviation * deviation;
        ++counted;
    });
    if (status != StatisticStatus::ok) return status;
    result.counted = counted;
    if (counted > 0) {
        result.variance = squares / counted;
        result.standardDeviation = std::sqrt(result.variance);
    }
    return StatisticStatus::ok;
}

StatisticStatus mode(StatisticWalk& walk, const FieldDescriptor& field, StatisticResult& result) {
    TextCounter counter(field.length);
    std::uint32_t counted = 0;
    const StatisticStatus status = walk.run(1, [&](const char* record, std::uint32_t) {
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

StatisticStatus computeStatistic(TableFile& table, RecordCache& cache, StatisticKind kind, int field,
                                 std::uint32_t first, std::uint32_t last, Interrupt& interrupt,
                                 const StatisticProgress& progress, StatisticResult& result) {
    result = StatisticResult{};
    result.kind = kind;
    if (field < 0 || field >= table.fieldCount) return StatisticStatus::noSuchField;
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    if ((kind == StatisticKind::sumMean || kind == StatisticKind::standardDeviation) && shownType(descriptor) != 'N') {
        return StatisticStatus::notNumeric;
    }
    StatisticStatus status;
    try {
        StatisticWalk walk(table, cache, first, last, interrupt, progress);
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
