// The editor on a table of 10,000,000 records of 100 bytes (about 1 GB)
// beside one of 100 records of the same layout: opening it into a browse
// window (first screen drawn), reaching its last record (Ctrl-PgDn), a
// whole-record search for a text that does not occur, the sum and the mode of
// a numeric field that holds 10,000,000 different values, and sorting it on
// that field into a new table with the sort command's work area. Opening and
// reaching the last record are timed on the small table too: neither should
// cost more on the large one (open_ratio, bottom_ratio: goal at most 1.2).
//
// Each step runs in a child process of its own, forked after the tables are
// made: it sets up what the step needs, resets its resident high-water mark
// (writing 5 to /proc/self/clear_refs; where that is refused the mark since
// the fork stands, which the small set-up barely raises), runs the step, and
// reports the step's time and how far the mark rose above the resident set it
// had before the step. A step thus starts from the same heap every time, not
// from one that earlier steps grew and left in the allocator's free lists, and
// what it leaves behind does not hide the next step's growth. Opening and
// reaching the last record, a matter of microseconds, are repeated and their
// fastest run kept; the other steps run once.
//
// The tables are written in 1 MB blocks into a scratch folder, removed when
// the benchmark ends; it is skipped, with a message, when the folder's disk
// lacks the room for the table, its sorted copy and the sort's work files.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browse/browse_view.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "files/sort_engine.h"
#include "query/search.h"
#include "screen/headless_console.h"
#include "stats/statistics.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/record_walk.h"
#include "table/table_file.h"
#include "ui/stacked_window.h"

namespace {

constexpr std::uint32_t bigRecords = 10000000;
constexpr std::uint32_t smallRecords = 100;

// 1 + 30 + 20 + 15 + 8 + 12 + 8 + 1 + 5 = 100 bytes a record, as in the
// search and statistics benchmark.
const std::vector<benchsupport::BenchField> tableFields = {
    {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"DEPT", 'C', 15, 0}, {"QTY", 'N', 8, 0}, {"PRICE", 'N', 12, 2},
    {"SOLD", 'D', 8, 0},  {"PAID", 'L', 1, 0},  {"NOTE", 'C', 5, 0},
};
constexpr int recordBytes = 100;
constexpr int qtyField = 3;  // from 0
// QTY of record n is n x 7919 modulo this prime, above the record count: a
// different value in every record, in no order.
constexpr std::uint64_t qtyModulus = 10000019;

// Occurs nowhere in the tables, in any case.
constexpr const char* absentText = "Shelbyville";

// value right-aligned in width characters, blank-filled on the left.
void putNumber(char* at, int width, std::uint64_t value) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = value != 0 || i == width - 1 ? static_cast<char>('0' + value % 10) : ' ';
        value /= 10;
    }
}

void putText(char* at, int width, const char* text) {
    const std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(width));
    std::memcpy(at, text, length);
    std::memset(at + length, ' ', static_cast<std::size_t>(width) - length);
}

// Record n, formatted by hand: ten million snprintf calls would make writing
// the table take far longer than the steps it is there for.
void writeRecord(std::uint32_t n, char* record, std::size_t) {
    char* at = record;
    *at++ = ' ';
    char name[32];
    std::memcpy(name, "Customer ", 9);
    std::snprintf(name + 9, sizeof name - 9, "%u", n % 9973);  // short: no width to pad to
    putText(at, 30, name);
    at += 30;
    putText(at, 20, n % 3 != 0 ? "Springfield" : "Riverton");
    at += 20;
    putText(at, 15, n % 5 != 0 ? "Sales" : "Support");
    at += 15;
    putNumber(at, 8, std::uint64_t{n} * 7919 % qtyModulus);
    at += 8;
    // PRICE N(12,2): n x 0.37 from whole cents.
    const std::uint64_t cents = std::uint64_t{n} * 37;
    putNumber(at, 9, cents / 100);
    at[9] = '.';
    at[10] = static_cast<char>('0' + cents / 10 % 10);
    at[11] = static_cast<char>('0' + cents % 10);
    at += 12;
    putNumber(at, 4, 1990 + n % 30);
    at[4] = static_cast<char>('0' + (1 + n % 12) / 10);
    at[5] = static_cast<char>('0' + (1 + n % 12) % 10);
    at[6] = static_cast<char>('0' + (1 + n % 28) / 10);
    at[7] = static_cast<char>('0' + (1 + n % 28) % 10);
    at += 8;
    *at++ = n % 2 != 0 ? 'T' : 'F';
    putText(at, 5, "note");
}

// Room the large table needs on its disk: itself, the sorted copy, and the
// sort's work files (at most one more copy), with a tenth to spare.
std::uint64_t bytesNeeded() {
    const std::uint64_t table = std::uint64_t{bigRecords} * recordBytes;
    return table * 3 + table / 10;
}

std::uint64_t bytesFree(const std::string& folder) {
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return 0;
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

class TenMillionTables {
public:
    TenMillionTables() : big_(dir_.path() + "/BIG.DBF"), small_(dir_.path() + "/SMALL.DBF") {}

    void write() const {
        benchsupport::writeGeneratedTable(small_, tableFields, smallRecords, writeRecord);
        benchsupport::writeGeneratedTable(big_, tableFields, bigRecords, writeRecord);
    }

    const std::string& dir() const { return dir_.path(); }
    const std::string& big() const { return big_; }
    const std::string& small() const { return small_; }

private:
    benchsupport::ScratchFolder dir_{"tabulon-ten-million-bench"};
    std::string big_;
    std::string small_;
};

// The calls measured, one small function each.

// Opens the table into window 0 and draws its first screen, as the command
// loop's start-up does. False when it cannot be opened.
bool openIntoWindow(Session& session, const std::string& path) {
    TableWindow& window = session.tableWindows[0];
    window.table.fileName = path;
    if (openTable(window.table) != TableStatus::ok) return false;
    window.window = createTableWindowFrame(session);
    if (window.window == nullptr || setUpWindow(session, 0) != 0) return false;
    showWindow(session, window.window, false);
    drawWindowRows(session);
    showStatus(session);
    showFileName(session);
    return true;
}

// Ctrl-PgDn: the last record, with its page drawn.
bool lastRecord(Session& session) {
    fileBottom(session);
    const TableWindow& window = session.currentTableWindow();
    return window.bottomRecord == static_cast<std::int64_t>(window.table.header.recordCount) - 1;
}

bool searchAbsent(TableFile& table, RecordCache& cache) {
    Interrupt never([] { return false; });
    const SearchOutcome outcome = findRecord(table, cache, {.from = 0, .to = table.header.recordCount, .text = absentText}, never);
    return outcome.status == SearchStatus::notFound;
}

bool statistic(TableFile& table, RecordCache& cache, StatisticKind kind, StatisticResult& result) {
    StatisticRequest request;
    request.kind = kind;
    request.field = qtyField;
    request.last = table.header.recordCount - 1;
    return computeStatistic(table, cache, request, result) == StatisticStatus::ok;
}

// The whole table sorted on QTY into `newName`, as the sort command sorts.
bool sortIntoTable(TableFile& table, RecordCache& cache, const std::string& newName) {
    SortRequest request;
    request.blockEnd = table.header.recordCount - 1;
    request.keys = sortKeysForFields(table, {static_cast<std::int16_t>(qtyField)});
    request.newName = newName;
    request.placement = {Placement::replace, Placement::replace};
    return sortBlockIntoTable(table, cache, request, LocalClock()) == 0;
}

// Measuring a step in a child process.

using Clock = std::chrono::steady_clock;

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
long statusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

bool resetHighWaterMark() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr) return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

// What the child passes back through its pipe.
struct StepReport {
    bool ok = false;
    bool markReset = false;  // the high-water mark was reset before the step
    double fastestMs = 0;
    long residentKb = 0;     // the resident set just before the step's first run
    long highWaterKb = 0;    // the mark after its last run
    // The pages of files mapped into the resident set, before the first run
    // and the most right after a run: the table's own pages that a walk reads through
    // its mapping, held in the page cache and shared, not allocated.
    long fileKbBefore = 0;
    long fileKbAfter = 0;
};

// Times the step, in the child; the first run first takes the resident set
// and resets the high-water mark, so that the set-up before it is not counted.
class StepTimer {
public:
    template <typename Step>
    bool run(Step step) {
        if (runs_ == 0) {
            report_.markReset = resetHighWaterMark();
            report_.residentKb = statusKb("VmRSS");
            report_.fileKbBefore = statusKb("RssFile");
        }
        const Clock::time_point start = Clock::now();
        const bool ok = step();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        report_.fastestMs = runs_ == 0 ? ms : std::min(report_.fastestMs, ms);
        // Asked while the step's table is still open, its mapping in place.
        report_.fileKbAfter = std::max(report_.fileKbAfter, statusKb("RssFile"));
        ++runs_;
        return ok;
    }

    StepReport finish(bool ok) {
        report_.ok = ok && runs_ > 0;
        report_.highWaterKb = statusKb("VmHWM");
        return report_;
    }

private:
    StepReport report_;
    int runs_ = 0;
};

struct StepFigures {
    bool ok = false;
    bool markReset = false;
    double ms = 0;
    double peakMb = 0;
    double mappedMb = 0;  // of peakMb, the table's pages mapped from the page cache
};

// Runs body(timer) in a forked child, which sets up its step and runs it
// through the timer. The child leaves with _exit: nothing of the parent's
// (the scratch folder least of all) is cleaned up twice.
StepFigures inChild(const std::function<bool(StepTimer&)>& body) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return {};
    }
    if (child == 0) {
        close(ends[0]);
        StepTimer timer;
        bool ok = false;
        try {
            ok = body(timer);
        } catch (...) {
            ok = false;
        }
        const StepReport report = timer.finish(ok);
        const bool sent = write(ends[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    StepReport report;
    const bool got = read(ends[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(ends[0]);
    int status = 0;
    rusage usage{};
    const bool waited = wait4(child, &status, 0, &usage) == child;
    StepFigures figures;
    figures.ok = got && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.ok;
    figures.markReset = report.markReset;
    figures.ms = report.fastestMs;
    // The child's own mark; the kernel's maximum (ru_maxrss) bounds it when
    // the mark could not be read.
    const long highWater = report.highWaterKb >= 0 ? report.highWaterKb : usage.ru_maxrss;
    figures.peakMb = static_cast<double>(std::max(0L, highWater - report.residentKb)) / 1024.0;
    figures.mappedMb = static_cast<double>(std::max(0L, report.fileKbAfter - report.fileKbBefore)) / 1024.0;
    return figures;
}

// A session on a headless console; its windows are closed when it goes.
struct BrowseRun {
    HeadlessConsole console;
    Session session{console};
    ~BrowseRun() { closeAllWindows(session); }
};

StepFigures measureOpen(const std::string& path, int repeats) {
    return inChild([&](StepTimer& timer) {
        BrowseRun run;
        for (int i = 0; i < repeats; ++i) {
            closeAllWindows(run.session);
            if (!timer.run([&] { return openIntoWindow(run.session, path); })) return false;
        }
        return true;
    });
}

StepFigures measureBottom(const std::string& path, int repeats) {
    return inChild([&](StepTimer& timer) {
        BrowseRun run;
        if (!openIntoWindow(run.session, path)) return false;
        for (int i = 0; i < repeats; ++i) {
            fileTop(run.session);
            if (!timer.run([&] { return lastRecord(run.session); })) return false;
        }
        return true;
    });
}

// A step on the table opened for reading with its record cache.
StepFigures measureOnTable(const std::string& path, const std::function<bool(TableFile&, RecordCache&)>& step) {
    return inChild([&](StepTimer& timer) {
        TableFile table;
        RecordCache cache;
        table.fileName = path;
        if (openTable(table, OpenMode::readOnly) != TableStatus::ok || setUpRecordCache(cache, table) != TableStatus::ok) {
            return false;
        }
        return timer.run([&] { return step(table, cache); });
    });
}

// Whether the sorted table holds every record, in ascending QTY.
bool sortedOnQty(const std::string& path) {
    TableFile table;
    RecordCache cache;
    table.fileName = path;
    if (openTable(table, OpenMode::readOnly) != TableStatus::ok || table.header.recordCount != bigRecords ||
        setUpRecordCache(cache, table) != TableStatus::ok) {
        return false;
    }
    const std::uint32_t at = table.fields[qtyField].dataAddress;
    std::string previous;
    for (std::uint32_t n = 1; n <= bigRecords; ++n) {
        if (fetchRecord(table, cache, n) != TableStatus::ok) return false;
        std::string qty(table.record.data() + at, 8);
        if (qty <= previous) return false;
        previous = std::move(qty);
    }
    return true;
}

constexpr int quickRepeats = 30;  // open and last record: each well under a second

void BM_TenMillion(benchmark::State& state) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::uint64_t available = bytesFree(folder);
    if (available < bytesNeeded()) {
        const std::string message = "skipped: " + std::to_string(available >> 20) + " MiB free in " + folder + ", " +
                                    std::to_string(bytesNeeded() >> 20) + " MiB needed";
        std::fprintf(stderr, "BM_TenMillion %s\n", message.c_str());
        state.SkipWithError(message.c_str());
        return;
    }
    const TenMillionTables tables;
    const Clock::time_point writeStart = Clock::now();
    tables.write();
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - writeStart).count();
    const std::string sorted = tables.dir() + "/SORTED.DBF";

    StepFigures open, bottom, smallOpen, smallBottom, search, sum, mode, sort;
    for (auto _ : state) {
        open = measureOpen(tables.big(), quickRepeats);
        smallOpen = measureOpen(tables.small(), quickRepeats);
        bottom = measureBottom(tables.big(), quickRepeats);
        smallBottom = measureBottom(tables.small(), quickRepeats);
        search = measureOnTable(tables.big(), searchAbsent);
        sum = measureOnTable(tables.big(), [](TableFile& table, RecordCache& cache) {
            StatisticResult result;
            return statistic(table, cache, StatisticKind::sumMean, result);
        });
        mode = measureOnTable(tables.big(), [](TableFile& table, RecordCache& cache) {
            StatisticResult result;
            // Every value occurs once: the mode's count is 1.
            return statistic(table, cache, StatisticKind::mode, result) && result.modeCount == 1;
        });
        sort = measureOnTable(tables.big(), [&](TableFile& table, RecordCache& cache) {
            return sortIntoTable(table, cache, sorted);
        });
    }
    for (const StepFigures* figures : {&open, &bottom, &smallOpen, &smallBottom, &search, &sum, &mode, &sort}) {
        if (!figures->ok) {
            state.SkipWithError("a step failed");
            return;
        }
    }
    if (!sortedOnQty(sorted)) {
        state.SkipWithError("the sorted table is not in QTY order");
        return;
    }
    const std::pair<const char*, const StepFigures*> steps[] = {
        {"open", &open}, {"bottom", &bottom}, {"search", &search}, {"sum", &sum}, {"mode", &mode}, {"sort", &sort},
        {"small_open", &smallOpen}, {"small_bottom", &smallBottom},
    };
    bool markReset = true;
    for (const auto& [name, figures] : steps) {
        state.counters[std::string(name) + "_ms"] = figures->ms;
        state.counters[std::string(name) + "_peak_mb"] = figures->peakMb;
        state.counters[std::string(name) + "_mapped_mb"] = figures->mappedMb;
        markReset = markReset && figures->markReset;
    }
    state.counters["open_ratio"] = open.ms / smallOpen.ms;        // goal: at most 1.2
    state.counters["bottom_ratio"] = bottom.ms / smallBottom.ms;  // goal: at most 1.2
    state.counters["write_s"] = writeSeconds;
    // 1 when every step's high-water mark was reset before it ran; 0 when
    // some marks count from the fork instead.
    state.counters["mark_reset"] = markReset ? 1 : 0;
}
BENCHMARK(BM_TenMillion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
