// The mode of a field whose every value differs, beside the sum of the same
// field: 10,000,000 records of 32 bytes, a 10-digit number in each, generated
// once per run in a scratch folder. The mode's table then holds as many keys
// as there are records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bench_support.h"
#include "stats/statistics.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace {

constexpr std::uint32_t distinctRecords = 10000000;

// 1 + 10 + 21 = 32 bytes a record.
const std::vector<benchsupport::BenchField> distinctFields = {{"VALUE", 'N', 10, 0}, {"NOTE", 'C', 21, 0}};

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ModeOfDistinctValues(benchmark::State& state) {
    benchsupport::ScratchFolder dir("tabulon-distinct-bench");
    const std::string path = dir.path() + "/DISTINCT.DBF";
    // n * 2654435761 is a different 32-bit number for every n below 2^32.
    benchsupport::writeGeneratedTable(path, distinctFields, distinctRecords,
                                      [](std::uint32_t n, char* record, std::size_t size) {
        std::snprintf(record, size, " %10u%-21.21s", static_cast<unsigned>(n * 2654435761u), "note");
    });
    TableFile table;
    table.fileName = path;
    RecordCache cache;
    if (openTable(table) != TableStatus::ok || setUpRecordCache(cache, table) != TableStatus::ok) {
        state.SkipWithError("cannot open the table");
        return;
    }
    double sumBest = 1e300;
    double modeBest = 1e300;
    const double peakBefore = peakMegabytes();
    for (auto _ : state) {
        StatisticResult sum, mode;
        double start = processorSeconds();
        const StatisticStatus sumStatus =
            computeStatistic(table, cache, {StatisticKind::sumMean, 0, 0, distinctRecords - 1, nullptr, {}}, sum);
        sumBest = std::min(sumBest, (processorSeconds() - start) * 1e3);
        start = processorSeconds();
        const StatisticStatus modeStatus =
            computeStatistic(table, cache, {StatisticKind::mode, 0, 0, distinctRecords - 1, nullptr, {}}, mode);
        modeBest = std::min(modeBest, (processorSeconds() - start) * 1e3);
        if (sumStatus != StatisticStatus::ok || modeStatus != StatisticStatus::ok || mode.modeCount != 1) {
            state.SkipWithError("a statistic failed");
            break;
        }
        benchmark::DoNotOptimize(sum.sum + mode.modeCount);
    }
    state.counters["sum_cpu_ms"] = sumBest;
    state.counters["mode_cpu_ms"] = modeBest;
    state.counters["mode_to_sum"] = modeBest / sumBest;  // goal: at most 2
    // What the mode's table took, as the process's peak grew while it ran.
    state.counters["mode_peak_mb"] = peakMegabytes() - peakBefore;
}
BENCHMARK(BM_ModeOfDistinctValues)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
