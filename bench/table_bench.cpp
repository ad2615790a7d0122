// Table file throughput: a full scan through the record cache against a plain
// sequential read of the same file, random record fetches, and appends.
// The table (1,000,000 records of 100 bytes) is generated once per run in a
// scratch folder, and removed when the run ends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "table/clock.h"
#include "bench_support.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace {

// Random fetches pick record numbers from 1 to this count, so it must match the number of records
// the table is generated with.
constexpr std::uint32_t benchRecords = 1000000;

// 1 + 30 + 20 + 15 + 8 + 12 + 8 + 1 + 5 = 100 bytes a record.
const std::vector<benchsupport::BenchField> benchFields = {
    {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"DEPT", 'C', 15, 0}, {"QTY", 'N', 8, 0}, {"PRICE", 'N', 12, 2},
    {"SOLD", 'D', 8, 0},  {"PAID", 'L', 1, 0},  {"NOTE", 'C', 5, 0},
};

// Writes the benchmark table in its constructor. dir_ is declared before path_, so the scratch
// folder exists before path_ is built from it; keep that order.
class BenchTable {
public:
    BenchTable() : path_(dir_.path() + "/BENCH.DBF") {
        benchsupport::writeGeneratedTable(path_, benchFields, benchRecords,
                                          [](std::uint32_t n, char* record, std::size_t size) {
            // The leading blank fills the record's first byte, and each field is padded or cut to
            // its width. For example, n = 7 gives "Customer 7", Springfield, Sales, QTY 7, PRICE
            // 2.59, SOLD 19970808 and PAID 'T'.
            std::snprintf(record, size, " %-30.30s%-20.20s%-15.15s%8u%12.2f%04u%02u%02u%c%-5.5s",
                          ("Customer " + std::to_string(n % 9973)).c_str(), n % 3 ? "Springfield" : "Riverton",
                          n % 5 ? "Sales" : "Support", n % 100000, n * 0.37, 1990 + n % 30, 1 + n % 12,
                          1 + n % 28, n % 2 ? 'T' : 'F', "note");
        });
    }

    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_.path(); }
    std::uint64_t fileBytes() const { return std::filesystem::file_size(path_); }

private:
    benchsupport::ScratchFolder dir_{"tabulon-bench"};
    std::string path_;
};

// Built on first use and kept for the rest of the process, so every benchmark reads the same
// generated file and it is written only once.
const BenchTable& benchTable() {
    static BenchTable table;
    return table;
}

struct OpenBench {
    TableFile table;
    RecordCache cache;
    // On failure the whole process exits rather than skipping one benchmark, because no benchmark
    // that uses this can run without the table.
    OpenBench() {
        table.fileName = benchTable().path();
        if (openTable(table) != TableStatus::ok || setUpRecordCache(cache, table) != TableStatus::ok) {
            std::fprintf(stderr, "cannot open %s\n", table.fileName.c_str());
            std::exit(1);
        }
    }
    ~OpenBench() { (void)closeTable(table, LocalClock()); }  // only read
};

// Reads the whole file with fread in blocks of 1 MB; returns the bytes read.
std::uint64_t plainRead(const std::string& path) {
    // Allocated once and reused, so the timed loop does not pay for a 1 MB allocation on each
    // call.
    static std::vector<char> block(1u << 20);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return 0;
    }
    std::uint64_t total = 0;
    std::size_t got;
    // The loop stops when fread returns 0, at end of file or on a read error; total then holds
    // what was read so far. If the file cannot be opened, the function returns 0 and no bytes are
    // counted.
    while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
        benchmark::DoNotOptimize(block.data());
        total += got;
    }
    std::fclose(in);
    return total;
}

// Fetches every record in order; returns the bytes of records delivered.
std::uint64_t fetchScan(OpenBench& open) {
    // Record numbers run from 1 to count inclusive. The result is 1,000,000 × 100 = 100,000,000
    // bytes per scan of the generated table.
    std::uint32_t count = open.table.header.recordCount;
    for (std::uint32_t n = 1; n <= count; ++n) {
        if (fetchRecord(open.table, open.cache, n) != TableStatus::ok) {
            std::fprintf(stderr, "fetchRecord %u failed\n", n);
            std::exit(1);
        }
        benchmark::DoNotOptimize(open.table.record.data());
    }
    return static_cast<std::uint64_t>(count) * open.table.header.recordLength;
}

void BM_PlainSequentialRead(benchmark::State& state) {
    const std::string& path = benchTable().path();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += plainRead(path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchRecordScan(benchmark::State& state) {
    OpenBench open;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += fetchScan(open);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // Each iteration delivers every record once.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * benchRecords);
}
BENCHMARK(BM_FetchRecordScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both reads in turn in every iteration, so that one run reports their ratio.
void BM_ScanAgainstPlainRead(benchmark::State& state) {
    OpenBench open;
    using Clock = std::chrono::steady_clock;
    // Times and bytes add up over all five iterations, so each rate is a mean for the run, in
    // millions of bytes per second. For example, plain 2000 and scan 1000 give plain/scan = 2.
    double scanSeconds = 0, plainSeconds = 0;
    std::uint64_t scanBytes = 0, plainBytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        scanBytes += fetchScan(open);
        Clock::time_point middle = Clock::now();
        plainBytes += plainRead(benchTable().path());
        Clock::time_point end = Clock::now();
        scanSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    double scanRate = static_cast<double>(scanBytes) / scanSeconds / 1e6;
    double plainRate = static_cast<double>(plainBytes) / plainSeconds / 1e6;
    state.counters["scan_MB/s"] = scanRate;
    state.counters["plain_MB/s"] = plainRate;
    state.counters["plain/scan"] = plainRate / scanRate;  // goal: at most 2
}
BENCHMARK(BM_ScanAgainstPlainRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FetchRecordRandom(benchmark::State& state) {
    OpenBench open;
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        // A linear congruential step with the same seed as BM_ReadRecordRandom, so both benchmarks
        // visit the same sequence of records. The shift drops the generator's weakest low bits,
        // and the modulo plus one keeps n within 1 to 1,000,000.
        seed = seed * 1103515245u + 12345u;
        std::uint32_t n = 1 + (seed >> 4) % benchRecords;
        if (fetchRecord(open.table, open.cache, n) != TableStatus::ok) {
            state.SkipWithError("fetchRecord failed");
            break;
        }
        benchmark::DoNotOptimize(open.table.record.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FetchRecordRandom)->UseRealTime();

void BM_ReadRecordRandom(benchmark::State& state) {
    OpenBench open;
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        std::uint32_t n = 1 + (seed >> 4) % benchRecords;
        // Reads through the table alone, without the record cache, to set beside
        // BM_FetchRecordRandom.
        if (readRecord(open.table, n) != TableStatus::ok) {
            state.SkipWithError("readRecord failed");
            break;
        }
        benchmark::DoNotOptimize(open.table.record.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadRecordRandom)->UseRealTime();

// Appending, as sorting and copying do: 100,000 records into a new table.
void BM_AppendRecord(benchmark::State& state) {
    OpenBench open;
    constexpr std::uint32_t appended = 100000;
    for (auto _ : state) {
        TableFile created;
        // Each iteration creates the same file name, with its fields taken from the source table.
        created.fileName = benchTable().dir() + "/APPEND.DBF";
        if (createTable(open.table, created) != TableStatus::ok) {
            state.SkipWithError("createTable failed");
            break;
        }
        // Copies the source's first 100,000 records in order. memcpy takes as many bytes as the
        // new table's record holds.
        for (std::uint32_t n = 1; n <= appended; ++n) {
            if (fetchRecord(open.table, open.cache, n) != TableStatus::ok) {
                state.SkipWithError("fetchRecord failed");
                break;
            }
            std::memcpy(created.record.data(), open.table.record.data(), created.record.size());
            if (appendRecord(created) != TableStatus::ok) {
                state.SkipWithError("appendRecord failed");
                break;
            }
        }
        // Both placements are given as replace, so each iteration commits over the file that the
        // last one left.
        if (commitNewTable(created, LocalClock(), {Placement::replace, Placement::replace}) != TableStatus::ok) {
            state.SkipWithError("commitNewTable failed");
        }
    }
    // Counts 100,000 appended records for every iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * appended);
}
BENCHMARK(BM_AppendRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Supplies main for the benchmark program, which runs every registered benchmark.
BENCHMARK_MAIN();
