// The browse window on a table of 1,000,000 records against one of 100: time
// to the first complete screen (table opened, window set up, rows drawn), a
// page down, a jump to the last record (Ctrl-PgDn) and a goto to the middle
// record (Ctrl-J). Everything draws into the headless console. Argument 0 is
// the small table, 1 the large one; the tables are generated once per run in
// a scratch folder and removed when the run ends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/color_scheme.h"
#include "bench_support.h"
#include "browse/browse_view.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/headless_console.h"
#include "table/table_file.h"
#include "ui/stacked_window.h"

namespace {

constexpr std::uint32_t smallRecords = 100;
constexpr std::uint32_t largeRecords = 1000000;

// NUMBER C 8, NAME C 20, AMOUNT N 10: 39 bytes a record with the flag.
void writeTable(const std::string& path, std::uint32_t records) {
    benchsupport::writeGeneratedTable(
        path, {{"NUMBER", 'C', 8}, {"NAME", 'C', 20}, {"AMOUNT", 'N', 10}}, records,
        [](std::uint32_t n, char* record, std::size_t size) {
            std::snprintf(record, size, " %-8u%-20.20s%10.2f", n, ("Customer " + std::to_string(n % 9973)).c_str(),
                          n * 0.37);
        });
}

class BrowseTables {
public:
    BrowseTables() {
        writeTable(path(0), smallRecords);
        writeTable(path(1), largeRecords);
    }
    std::string path(std::int64_t large) const { return dir_.path() + (large != 0 ? "/LARGE.DBF" : "/SMALL.DBF"); }

private:
    benchsupport::ScratchFolder dir_{"tabulon-browse-bench"};
};

const BrowseTables& tables() {
    static BrowseTables instance;
    return instance;
}

// Opens the table into window 0 and draws its first screen, as the command
// loop's start-up does.
void openFirstWindow(const std::string& path) {
    TableWindow& window = tableWindows[0];
    window.table.fileName = path;
    if (openTable(window.table) != TableStatus::ok) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    window.window = createTableWindowFrame();
    if (window.window == nullptr || setUpWindow(0) != 0) {
        std::fprintf(stderr, "cannot set up %s\n", path.c_str());
        std::exit(1);
    }
    showWindow(window.window, false);
    drawRows(working.topRecord, working.bottomRecord);
    showStatus();
    showFileName();
}

using Clock = std::chrono::steady_clock;

template <typename Untimed, typename Timed>
void timeEach(benchmark::State& state, Untimed before, Timed operation) {
    for (auto _ : state) {
        before();
        const Clock::time_point start = Clock::now();
        operation();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

struct Session {
    HeadlessConsole console;
    explicit Session(const std::string& path, bool open = true) {
        colorScheme = ColorScheme::colourDefaults();
        closeAllWindows();
        if (open) openFirstWindow(path);
    }
    ~Session() { closeAllWindows(); }
};

void BM_FirstScreen(benchmark::State& state) {
    const std::string path = tables().path(state.range(0));
    Session session(path, false);
    timeEach(state, [] { closeAllWindows(); }, [&] { openFirstWindow(path); });
}
BENCHMARK(BM_FirstScreen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
    Session session(tables().path(state.range(0)));
    const std::int64_t last = static_cast<std::int64_t>(currentTableWindow().table.header.recordCount) - 1;
    // Onward through the table, page after page, back to the top at its end.
    timeEach(
        state,
        [&] {
            if (working.bottomRecord >= last) fileTop();
        },
        [] { pageDown(); });
}
BENCHMARK(BM_PageDown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BottomOfFile(benchmark::State& state) {
    Session session(tables().path(state.range(0)));
    timeEach(state, [] { fileTop(); }, [] { fileBottom(); });
}
BENCHMARK(BM_BottomOfFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GotoMiddle(benchmark::State& state) {
    Session session(tables().path(state.range(0)));
    const std::string keys = std::to_string(currentTableWindow().table.header.recordCount / 2) + "<Enter>";
    timeEach(
        state,
        [&] {
            fileTop();
            session.console.addKeys(keys);
        },
        [] { gotoRecord(); });
}
BENCHMARK(BM_GotoMiddle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
