// Statistics over one field of a block of records: maximum and minimum, sum
// and mean, population standard deviation and variance, and mode. Records
// marked deleted take no part; the filter plays none either.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "table/record_walk.h"
#include "table/record_cache.h"
#include "table/table_file.h"

enum class StatisticKind {
    maximumMinimum = 1,
    sumMean = 2,
    standardDeviation = 3,  // with the variance
    mode = 4,
};

// What computeStatistic returns. The positive statuses are the numbers of the
// ErrorCodes they show; a read that failed may give any ErrorCode that
// tableErrorCode gives.
enum class StatisticStatus {
    ok = 0,
    stopped = -1,      // the user stopped it: nothing to show
    noSuchField = -2,  // the field index is not the table's: nothing to show
    noMemory = 5,      // "Not enough memory to allocate"
    readFailed = 7,    // "Error reading the database file" (a record missing, or unreadable)
    noRecord = 14,     // "No record in the specified range": no live record in the block
    notNumeric = 16,   // "A numeric field is required"
};

// A failure shown by an ErrorCode, as a status, and the ErrorCode of a
// positive status.
[[nodiscard]] constexpr StatisticStatus statisticFailure(ErrorCode code) {
    return static_cast<StatisticStatus>(errorNumber(code));
}
[[nodiscard]] constexpr ErrorCode statisticErrorCode(StatisticStatus status) {
    return errorCodeOf(static_cast<int>(status));
}

struct StatisticResult {
    StatisticKind kind = StatisticKind::maximumMinimum;
    std::uint32_t counted = 0;  // records that took part

    // Maximum and minimum: the texts (up to a NUL, blanks kept) ordered as
    // strcmp orders them; a tie keeps the earlier record. Record numbers from 1.
    std::string largestText;
    std::uint32_t largestRecord = 0;
    std::string smallestText;
    std::uint32_t smallestRecord = 0;

    // Sum and mean; standard deviation and variance (with n, not n - 1).
    double sum = 0;
    double mean = 0;
    double standardDeviation = 0;
    double variance = 0;

    // Mode: the most frequent text; of equally frequent ones, the one whose
    // first occurrence comes first.
    std::string modeText;
    std::uint32_t modeCount = 0;
};

// Told that walk `walk` over the block (1, the only one) has begun (done =
// 0), where it stands at the interrupt's check points, and that it has ended
// (done = total). A walk that stops early is not told its end.
using StatisticProgress = std::function<void(int walk, std::uint32_t done, std::uint32_t total)>;

// What to compute: the statistic `kind` of field `field` (from 0) over the
// records with indexes first..last (from 0, both included). The interrupt is
// asked between cache blocks (none: the walk is never stopped); progress is
// told how the walks go (may be empty).
struct StatisticRequest {
    StatisticKind kind = StatisticKind::maximumMinimum;
    int field = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    Interrupt* interrupt = nullptr;
    StatisticProgress progress;
};

// Computes the statistic asked for, reading the records through the cache.
// Returns 0 with the result; 16 for kinds 2 and 3 on a field whose type is
// not N (nothing read); 7 when a record of the block cannot be read (a block
// that ends past the last record); 14 when no record of the block is live
// (for the mode too); 5 when memory runs out; -1 when the interrupt stopped
// it; -2 for a field the table does not have.
// Numbers are read as atof reads them: a blank field is 0 and counts. The
// sum adds the values in record order; the standard deviation takes the
// block in one walk, from exact integer sums of the values where their
// digits allow (the variance then rounded once), else by Welford's updates.
[[nodiscard]] StatisticStatus computeStatistic(TableFile& table, RecordCache& cache, const StatisticRequest& request,
                                               StatisticResult& result);

// The progress line shown on the hint row during the walks.
inline constexpr const char* statisticProgressText = "Calculating . . .   Press any key to stop";

// A text at an interior (row, column) of the result window.
struct StatisticLine {
    int row;
    int column;
    std::string text;
};

// What the result window shows: its title, its bottom row (top 6, left 15,
// right 65), the lines in the prompt-line colour, and the row of the centred
// "Press any key to continue" in the prompt-frame colour.
struct StatisticWindow {
    std::string title;
    int bottom = 12;
    std::vector<StatisticLine> lines;
    int promptRow = 4;
};

StatisticWindow statisticWindow(const StatisticResult& result);
