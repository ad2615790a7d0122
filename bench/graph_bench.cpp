// Graphs: the time from the key that draws a line graph of 399 records (the
// most a line graph takes) to the picture handed to the presenter, with one
// and with seven fields; and the time chafa takes to turn the picture into
// what the terminal is sent, for each protocol. Key to shown graph is the sum
// of the first figure and one of the second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/font.h"
#include "screen/graphics_presenter.h"
#include "graph/plot_setup.h"
#include "platform/chafa_presenter.h"
#include "platform/freetype_font.h"
#include "screen/headless_console.h"
#include "table/table_file.h"

namespace {

constexpr std::uint32_t records = 399;

// Seven numeric fields F1..F7 of varied values.
class GraphTable {
public:
    GraphTable() {
        std::vector<benchsupport::BenchField> fields;
        for (const char* name : {"F1", "F2", "F3", "F4", "F5", "F6", "F7"}) fields.push_back({name, 'N', 8, 1});
        benchsupport::writeGeneratedTable(path(), fields, records, [](std::uint32_t n, char* record, std::size_t size) {
            std::string text = " ";
            for (int f = 1; f <= 7; ++f) {
                char value[16];
                std::snprintf(value, sizeof value, "%8.1f", static_cast<double>((n * 37 * f) % 1000) - 250.0);
                text += value;
            }
            std::snprintf(record, size, "%s", text.c_str());
        });
    }
    std::string path() const { return dir_.path() + "/GRAPH.DBF"; }

private:
    benchsupport::ScratchFolder dir_{"tabulon-graph-bench"};
};

const GraphTable& table() {
    static const GraphTable made;
    return made;
}

// Notes when the first picture arrives.
class TimingPresenter : public GraphicsPresenter {
public:
    void show(const GraphPicture& picture) override {
        if (!shown) {
            shownAt = std::chrono::steady_clock::now();
            shown = true;
            last = picture;
        }
    }
    void end() override {}
    bool shown = false;
    std::chrono::steady_clock::time_point shownAt;
    GraphPicture last;
};

std::string fieldKeys(int fields) {
    std::string keys;
    for (int i = 0; i < fields; ++i) keys += "<Enter><Down>";
    for (int i = fields; i < 7; ++i) keys += "<Down>";
    return keys + "<Enter><Esc>";
}

void BM_LineGraphKeyToPicture(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    const std::unique_ptr<FreeTypeFont> font = FreeTypeFont::open();
    if (!font) {
        state.SkipWithError("no sans-serif font");
        return;
    }
    for (auto _ : state) {
        HeadlessConsole console;
        Session session(console);
        TimingPresenter presenter;
        session.graphs.presenter = &presenter;
        session.graphs.font = font.get();
        TableWindow& window = session.tableWindows[0];
        window.table.fileName = table().path();
        if (openTable(window.table) != TableStatus::ok) {
            state.SkipWithError("cannot open the table");
            return;
        }
        window.window = createTableWindowFrame(session);
        setUpWindow(session, 0);
        window.blockBegin = 0;
        window.blockEnd = records - 1;
        window.blockValid = window.blockShown = 1;
        console.addKeys(fieldKeys(fields));
        // The field list's keys are waiting already: from here to the picture
        // is what the user waits for after =PLOT=.
        const auto start = std::chrono::steady_clock::now();
        graphCommand(session, GraphKind::line);
        if (!presenter.shown) {
            state.SkipWithError("no graph was shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(presenter.shownAt - start).count());
        closeAllWindows(session);
    }
}
BENCHMARK(BM_LineGraphKeyToPicture)->Arg(1)->Arg(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RenderPicture(benchmark::State& state) {
    const auto protocol = static_cast<PictureProtocol>(state.range(0));
    GraphicsDevice device;
    if (device.initGraph(GraphDriver::vga, 1) != GraphError::ok) {
        state.SkipWithError("the VGA mode would not start");
        return;
    }
    device.setFillStyle(FillStyle::solid, 11);
    device.bar(80, 40, 560, 300);
    device.setColor(4);
    for (int x = 80; x < 560; x += 4) device.line(x, 300 - (x * 7) % 260, x + 4, 300 - ((x + 4) * 7) % 260);
    const GraphPicture picture = device.picture();
    // Symbols on an 80 x 25 terminal; images on one of 10 x 20 pixel cells.
    const TerminalSize size = protocol == PictureProtocol::symbols ? TerminalSize{80, 25, 0, 0}
                                                                   : TerminalSize{80, 25, 800, 500};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string drawn = renderPicture(picture, protocol, size);
        bytes = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(pictureProtocolName(protocol));
}
BENCHMARK(BM_RenderPicture)
    ->Arg(static_cast<int>(PictureProtocol::symbols))
    ->Arg(static_cast<int>(PictureProtocol::sixel))
    ->Arg(static_cast<int>(PictureProtocol::kitty))
    ->Unit(benchmark::kMillisecond);

}  // namespace
