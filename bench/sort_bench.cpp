// Sorting a block into a new table against GNU sort: a generated table of
// 1,000,000 records of 100 bytes sorted on one character field, beside
// `LC_ALL=C sort -s` of the same records saved as fixed-width text lines, keyed
// on the same character positions. Both run in every iteration, so that one
// run reports their ratio; the engine alone (records fed and taken back, no
// table written) is timed too, to show what writing the new table costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "files/sort_engine.h"
#include "files/text_export.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/record_walk.h"
#include "table/table_file.h"

namespace {

constexpr std::uint32_t sortRecords = 1000000;

// 1 + 8 + 20 + 30 + 20 + 8 + 12 + 1 = 100 bytes a record; the sort key is KEY.
const std::vector<benchsupport::BenchField> sortFields = {
    {"ID", 'N', 8, 0},   {"KEY", 'C', 20, 0}, {"NAME", 'C', 30, 0},   {"CITY", 'C', 20, 0},
    {"QTY", 'N', 8, 0},  {"PRICE", 'N', 12, 2}, {"PAID", 'L', 1, 0},
};
// KEY in a saved text line: after ID (8 characters) and one blank.
constexpr int keyFirstColumn = 10;
constexpr int keyLastColumn = 29;

// Eight random capital letters, so that both sorts see the same order (no
// letter case for ours to fold) and some keys repeat (stability shows).
void writeSortRecord(std::uint32_t n, char* record, std::size_t size) {
    std::uint32_t seed = n * 2654435761u;
    char key[9];
    for (int i = 0; i < 8; ++i) {
        seed = seed * 1103515245u + 12345u;
        key[i] = static_cast<char>('A' + (seed >> 16) % 26);
    }
    key[8] = '\0';
    std::snprintf(record, size, " %8u%-20.20s%-30.30s%-20.20s%8u%12.2f%c", n, key,
                  ("Customer " + std::to_string(n % 9973)).c_str(), n % 3 ? "Springfield" : "Riverton", n % 100000,
                  n * 0.37, n % 2 ? 'T' : 'F');
}

class SortBenchFiles {
public:
    SortBenchFiles() : table_(dir_.path() + "/SOURCE.DBF"), text_(dir_.path() + "/SOURCE.TXT") {
        benchsupport::writeGeneratedTable(table_, sortFields, sortRecords, writeSortRecord);
        TableFile source;
        RecordCache cache;
        source.fileName = table_;
        if (openTable(source) != TableStatus::ok || setUpRecordCache(cache, source) != TableStatus::ok ||
            saveBlockAsText(source, cache, {0, sortRecords - 1}, text_) != 0) {
            std::fprintf(stderr, "cannot prepare %s\n", text_.c_str());
            std::exit(1);
        }
        (void)closeTable(source, LocalClock());  // only read: nothing to write back
    }

    const std::string& dir() const { return dir_.path(); }
    const std::string& table() const { return table_; }
    const std::string& text() const { return text_; }

private:
    benchsupport::ScratchFolder dir_{"tabulon-sort-bench"};
    std::string table_;
    std::string text_;
};

const SortBenchFiles& sortBenchFiles() {
    static SortBenchFiles files;
    return files;
}

bool gnuSort(const std::string& in, const std::string& out) {
    std::string command = "LC_ALL=C sort -s -t '\t' -k1." + std::to_string(keyFirstColumn) + ",1." +
                          std::to_string(keyLastColumn) + " '" + in + "' -o '" + out + "'";
    return std::system(command.c_str()) == 0;
}

// Whether the sorted table and GNU sort's lines hold the records in the same
// order (their ID columns agree line by line).
bool sameOrder(const std::string& table, const std::string& lines) {
    TableFile sorted;
    sorted.fileName = table;
    if (openTable(sorted) != TableStatus::ok || sorted.header.recordCount != sortRecords) {
        return false;
    }
    std::FILE* in = std::fopen(lines.c_str(), "rb");
    if (in == nullptr) {
        (void)closeTable(sorted, LocalClock());  // only read
        return false;
    }
    bool same = true;
    char line[256];
    for (std::uint32_t n = 1; same && n <= sortRecords; ++n) {
        same = std::fgets(line, sizeof line, in) != nullptr && readRecord(sorted, n) == TableStatus::ok &&
               std::memcmp(line, sorted.record.data() + 1, 8) == 0;
    }
    std::fclose(in);
    (void)closeTable(sorted, LocalClock());  // only read
    return same;
}

// The engine alone: every record fetched, sorted and taken back, in blocks
// and batches as the sort command feeds and empties it.
bool engineOnly(TableFile& source, RecordCache& cache, const std::vector<SortKey>& keys, std::size_t area,
                const std::string& folder) {
    SortState sort;
    if (beginSort(sort, source.header.recordLength, keys, area, folder) != 0) {
        return false;
    }
    bool added = true;
    Interrupt never;
    const WalkOutcome walk =
        walkRecords(source, cache, 0, sortRecords, never, [&](const char* records, std::uint32_t, std::uint32_t count) {
            added = added && addRecords(sort, records, count) == 0;
            return count;
        });
    if (!added || walk.status != WalkStatus::completed || finishRecords(sort) != 0) {
        return false;
    }
    const std::size_t batch = 10000;
    std::vector<char> records(batch * source.header.recordLength);
    std::uint64_t taken = 0;
    for (;;) {
        std::size_t count = 0;
        if (nextSortedRecords(sort, records.data(), batch, count) != 0) {
            return false;
        }
        if (count == 0) {
            break;
        }
        benchmark::DoNotOptimize(records.data());
        taken += count;
    }
    return taken == sortRecords;
}

// Argument: the work area in bytes.
void BM_SortAgainstGnuSort(benchmark::State& state) {
    const SortBenchFiles& files = sortBenchFiles();
    const std::size_t area = static_cast<std::size_t>(state.range(0));
    TableFile source;
    RecordCache cache;
    source.fileName = files.table();
    if (openTable(source) != TableStatus::ok || setUpRecordCache(cache, source) != TableStatus::ok) {
        state.SkipWithError("cannot open the table");
        return;
    }
    const std::vector<SortKey> keys = sortKeysForFields(source, {1});
    const std::string sortedTable = files.dir() + "/SORTED.DBF";
    const std::string sortedText = files.dir() + "/SORTED.TXT";
    const LocalClock clock;
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, engineSeconds = 0, gnuSeconds = 0;
    SortStatistics statistics;
    const SortRequest request{.blockEnd = sortRecords - 1,
                              .keys = keys,
                              .newName = sortedTable,
                              .workAreaBytes = area,
                              .placement = {Placement::replace, Placement::replace},
                              .statistics = &statistics};
    bool checked = false;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        int code = sortBlockIntoTable(source, cache, request, clock);
        Clock::time_point afterOurs = Clock::now();
        bool engineDone = engineOnly(source, cache, keys, area, files.dir());
        Clock::time_point afterEngine = Clock::now();
        bool gnuDone = gnuSort(files.text(), sortedText);
        Clock::time_point end = Clock::now();
        if (code != 0 || !engineDone || !gnuDone) {
            state.SkipWithError("a sort failed");
            break;
        }
        if (!checked) {
            state.PauseTiming();
            checked = true;
            if (!sameOrder(sortedTable, sortedText)) {
                state.SkipWithError("the two sorts disagree");
                break;
            }
            state.ResumeTiming();
        }
        oursSeconds += std::chrono::duration<double>(afterOurs - start).count();
        engineSeconds += std::chrono::duration<double>(afterEngine - afterOurs).count();
        gnuSeconds += std::chrono::duration<double>(end - afterEngine).count();
    }
    (void)closeTable(source, LocalClock());  // the sort only read it
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursSeconds / iterations;
    state.counters["engine_s"] = engineSeconds / iterations;
    state.counters["gnu_sort_s"] = gnuSeconds / iterations;
    state.counters["ratio"] = oursSeconds / gnuSeconds;  // goal: 0.35 or below with the 64 MiB area
    state.counters["engine_ratio"] = engineSeconds / gnuSeconds;
    state.counters["runs"] = static_cast<double>(statistics.runsWritten);
    state.counters["merge_passes"] = statistics.mergePasses;
}
BENCHMARK(BM_SortAgainstGnuSort)
    ->Arg(static_cast<std::int64_t>(commandWorkAreaBytes))
    ->Arg(static_cast<std::int64_t>(smallWorkAreaBytes))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
