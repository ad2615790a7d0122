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

#include "bench_support.h"
#include "browse/browse_view.h"
#include "browse/session.h"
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
void openFirstWindow(Session& session, const std::string& path) {
    TableWindow& window = session.tableWindows[0];
    window.table.fileName = path;
    if (openTable(window.table) != TableStatus::ok) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    window.window = createTableWindowFrame(session);
    if (window.window == nullptr || setUpWindow(session, 0) != 0) {
        std::fprintf(stderr, "cannot set up %s\n", path.c_str());
        std::exit(1);
    }
    showWindow(session, window.window, false);
    drawWindowRows(session);
    showStatus(session);
    showFileName(session);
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

// A fresh session on a headless console, with the table open in window 0
// unless told otherwise.
struct BrowseRun {
    HeadlessConsole console;
    Session session{console};
    explicit BrowseRun(const std::string& path, bool open = true) {
        if (open) openFirstWindow(session, path);
    }
    ~BrowseRun() { closeAllWindows(session); }
};

void BM_FirstScreen(benchmark::State& state) {
    const std::string path = tables().path(state.range(0));
    BrowseRun run(path, false);
    Session& session = run.session;
    timeEach(state, [&] { closeAllWindows(session); }, [&] { openFirstWindow(session, path); });
}
BENCHMARK(BM_FirstScreen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
    BrowseRun run(tables().path(state.range(0)));
    Session& session = run.session;
    const std::int64_t last = static_cast<std::int64_t>(session.currentTableWindow().table.header.recordCount) - 1;
    // Onward through the table, page after page, back to the top at its end.
    timeEach(
        state,
        [&] {
            if (session.currentTableWindow().bottomRecord >= last) fileTop(session);
        },
        [&] { pageDown(session); });
}
BENCHMARK(BM_PageDown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BottomOfFile(benchmark::State& state) {
    BrowseRun run(tables().path(state.range(0)));
    Session& session = run.session;
    timeEach(state, [&] { fileTop(session); }, [&] { fileBottom(session); });
}
BENCHMARK(BM_BottomOfFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GotoMiddle(benchmark::State& state) {
    BrowseRun run(tables().path(state.range(0)));
    Session& session = run.session;
    const std::string keys = std::to_string(session.currentTableWindow().table.header.recordCount / 2) + "<Enter>";
    timeEach(
        state,
        [&] {
            fileTop(session);
            run.console.addKeys(keys);
        },
        [&] { gotoRecord(session); });
}
BENCHMARK(BM_GotoMiddle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
