// Search and statistics over a large table: a whole-record search for a text
// that does not occur, beside grep on the same records as text lines; and
// sum and mean, standard deviation and mode of one numeric field, beside the
// bare walk over the table that they share. The table (1,000,000 records
// of 100 bytes) is generated once per run in a scratch folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "table/record_walk.h"
#include "query/search.h"
#include "stats/statistics.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace {

constexpr std::uint32_t queryRecords = 1000000;

// 1 + 30 + 20 + 15 + 8 + 12 + 8 + 1 + 5 = 100 bytes a record.
const std::vector<benchsupport::BenchField> queryFields = {
    {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"DEPT", 'C', 15, 0}, {"QTY", 'N', 8, 0}, {"PRICE", 'N', 12, 2},
    {"SOLD", 'D', 8, 0},  {"PAID", 'L', 1, 0},  {"NOTE", 'C', 5, 0},
};
constexpr int qtyField = 3;  // from 0

// Occurs nowhere in the table, in any case.
constexpr const char* absentText = "Shelbyville";

class QueryTable {
public:
    QueryTable() : path_(dir_.path() + "/QUERY.DBF"), lines_(dir_.path() + "/query.txt") {
        benchsupport::writeGeneratedTable(path_, queryFields, queryRecords,
                                          [](std::uint32_t n, char* record, std::size_t size) {
            std::snprintf(record, size, " %-30.30s%-20.20s%-15.15s%8u%12.2f%04u%02u%02u%c%-5.5s",
                          ("Customer " + std::to_string(n % 9973)).c_str(), n % 3 ? "Springfield" : "Riverton",
                          n % 5 ? "Sales" : "Support", (n * 7919u) % 50021u, n * 0.37, 1990 + n % 30,
                          1 + n % 12, 1 + n % 28, n % 2 ? 'T' : 'F', "note");
        });
        exportLines();
    }

    const std::string& path() const { return path_; }
    const std::string& lines() const { return lines_; }
    const std::string& dir() const { return dir_.path(); }

private:
    // Every record's bytes after its deletion flag, one line each.
    void exportLines() {
        TableFile table;
        table.fileName = path_;
        RecordCache cache;
        if (openTable(table) != TableStatus::ok) std::exit(1);
        std::FILE* out = std::fopen(lines_.c_str(), "wb");
        if (out == nullptr) std::exit(1);
        for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
            if (fetchRecord(table, cache, n) != TableStatus::ok) std::exit(1);
            std::fwrite(table.record.data() + 1, 1, table.record.size() - 1, out);
            std::fputc('\n', out);
        }
        if (std::fclose(out) != 0) std::exit(1);
    }

    benchsupport::ScratchFolder dir_{"tabulon-query-bench"};
    std::string path_;
    std::string lines_;
};

const QueryTable& queryTable() {
    static QueryTable table;
    return table;
}

// The table open for reading; only read, so dropping it writes nothing.
struct OpenQueryTable {
    TableFile table;
    RecordCache cache;
    OpenQueryTable() {
        table.fileName = queryTable().path();
        if (openTable(table) != TableStatus::ok || setUpRecordCache(cache, table) != TableStatus::ok) {
            std::fprintf(stderr, "cannot open %s\n", table.fileName.c_str());
            std::exit(1);
        }
    }
};

// The machine is shared: the ratios are taken from processor time (this
// thread's, and grep's and its shell's), which other programs running at the
// same time disturb far less than the elapsed time also reported, and from
// the fastest of the iterations, the one least disturbed.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double childSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The fastest elapsed and processor time of what runs between start() and
// stop(), in milliseconds.
struct Timing {
    bool child = false;  // time the child processes waited for, not this thread
    double wall = 1e300;
    double processor = 1e300;
    double wallStart = 0;
    double processorStart = 0;

    void start() {
        wallStart = wallSeconds();
        processorStart = child ? childSeconds() : threadSeconds();
    }
    void stop() {
        processor = std::min(processor, ((child ? childSeconds() : threadSeconds()) - processorStart) * 1e3);
        wall = std::min(wall, (wallSeconds() - wallStart) * 1e3);
    }
};

// Runs a command and returns its output.
std::string output(const std::string& command) {
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char chunk[256];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
    return text;
}

std::string grepCommand(const std::string& file) {
    return std::string("LC_ALL=C grep -c -i '") + absentText + "' '" + file + "'";
}

// The walk that search, filter and statistics share, over every record,
// looking at each one's deletion flag and nothing else.
void walkScan(OpenQueryTable& open) {
    Interrupt never([] { return false; });
    std::uint32_t deleted = 0;
    const std::size_t recordLength = open.table.header.recordLength;
    const WalkOutcome outcome = walkRecords(open.table, open.cache, 0, queryRecords, never,
                                            [&](const char* records, std::uint32_t, std::uint32_t count) {
                                                for (std::uint32_t k = 0; k < count; ++k) {
                                                    deleted += records[k * recordLength] == '*';
                                                }
                                                return count;
                                            });
    if (outcome.status != WalkStatus::completed) std::exit(1);
    benchmark::DoNotOptimize(deleted);
}

// The bytes of the records, deletion flags included, in gigabytes.
double tableGigabytes(const OpenQueryTable& open) {
    return static_cast<double>(queryRecords) * open.table.header.recordLength * 1e-9;
}

void BM_SearchAgainstGrep(benchmark::State& state) {
    OpenQueryTable open;
    const std::string emptyFile = queryTable().dir() + "/empty.txt";
    std::fclose(std::fopen(emptyFile.c_str(), "wb"));
    Timing search, grep, grepStart;
    grep.child = grepStart.child = true;
    for (auto _ : state) {
        Interrupt never([] { return false; });  // asked every 20 ms, as the keyboard would be
        search.start();
        const SearchOutcome outcome =
            findRecord(open.table, open.cache, {.from = 0, .to = queryRecords, .text = absentText}, never);
        search.stop();
        if (outcome.status != SearchStatus::notFound) {
            state.SkipWithError("the text was found");
            break;
        }
        grep.start();
        const std::string count = output(grepCommand(queryTable().lines()));
        grep.stop();
        if (count != "0\n") {
            state.SkipWithError("grep found the text");
            break;
        }
        // grep's start-up, on an empty file, is not part of its scan.
        grepStart.start();
        output(grepCommand(emptyFile));
        grepStart.stop();
    }
    state.counters["search_ms"] = search.wall;
    state.counters["grep_ms"] = grep.wall - grepStart.wall;
    state.counters["search_cpu_ms"] = search.processor;
    state.counters["grep_cpu_ms"] = grep.processor - grepStart.processor;
    state.counters["ratio"] = search.processor / (grep.processor - grepStart.processor);  // goal: at most 0.3
    state.counters["gbps"] = tableGigabytes(open) / (search.processor * 1e-3);          // goal: at least 10
    state.counters["wall_ratio"] = search.wall / (grep.wall - grepStart.wall);
}
BENCHMARK(BM_SearchAgainstGrep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_StatisticsAgainstScan(benchmark::State& state) {
    OpenQueryTable open;
    Timing scan, sum, deviation, mode;
    const auto run = [&](StatisticKind kind, Timing& timing, StatisticResult& result) {
        Interrupt never([] { return false; });
        timing.start();
        const StatisticRequest request{kind, qtyField, 0, queryRecords - 1, &never,
                                       [](int, std::uint32_t, std::uint32_t) {}};
        const StatisticStatus status = computeStatistic(open.table, open.cache, request, result);
        timing.stop();
        return status == StatisticStatus::ok;
    };
    for (auto _ : state) {
        scan.start();
        walkScan(open);
        scan.stop();
        StatisticResult sumResult, deviationResult, modeResult;
        if (!run(StatisticKind::sumMean, sum, sumResult) ||
            !run(StatisticKind::standardDeviation, deviation, deviationResult) ||
            !run(StatisticKind::mode, mode, modeResult)) {
            state.SkipWithError("a statistic failed");
            break;
        }
        benchmark::DoNotOptimize(sumResult.mean + deviationResult.variance + modeResult.modeCount);
    }
    state.counters["scan_ms"] = scan.wall;
    state.counters["sum_ms"] = sum.wall;
    state.counters["sd_ms"] = deviation.wall;
    state.counters["mode_ms"] = mode.wall;
    state.counters["scan_cpu_ms"] = scan.processor;
    state.counters["scan_gbps"] = tableGigabytes(open) / (scan.processor * 1e-3);  // goal: at least 10
    state.counters["sum_cpu_ms"] = sum.processor;
    state.counters["sd_cpu_ms"] = deviation.processor;
    state.counters["mode_cpu_ms"] = mode.processor;
    state.counters["sum_ratio"] = sum.processor / scan.processor;        // goal: at most 1.2
    state.counters["sd_ratio"] = deviation.processor / scan.processor;   // goal: at most 1.5 (one walk)
    state.counters["mode_ratio"] = mode.processor / scan.processor;      // goal: at most 1.5
    state.counters["sum_wall_ratio"] = sum.wall / scan.wall;
    state.counters["sd_wall_ratio"] = deviation.wall / scan.wall;
    state.counters["mode_wall_ratio"] = mode.wall / scan.wall;
}
BENCHMARK(BM_StatisticsAgainstScan)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
