// Graphs end to end: the real program in tmux draws a line graph of a block
// (as colour symbols: tmux keeps images from the terminal outside), gives the
// browse screen back unchanged on Escape, and saves the graph with F2.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../graph/graph_test_support.h"
#include "../table/table_test_support.h"
#include "graph/plot_setup.h"
#include "platform/freetype_font.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> sizeRecords(int n) {
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
        char record[32];
        std::snprintf(record, sizeof record, " CITY%-6d%5d", i, (i * 37) % 100);
        records.emplace_back(record);
    }
    return records;
}

// The RGB bytes Pillow decodes from a GIF87a file ("" when it is not one).
std::string pillowRgb(const std::string& path, const std::string& scratch) {
    std::string out;
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "assert im.info.get('version') == b'GIF87a'\n"
        "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\n";
    tabletest::writeBytes(scratch + ".py", script);
    if (!testfiles::runCommand("/usr/bin/python3 '" + scratch + ".py' '" + path + "' '" + scratch + "' 2>&1", out)) {
        return "";
    }
    return tabletest::readBytes(scratch);
}

// The cells of a screen read with its SGR attributes: each character with
// the colours and renditions it is shown in, a blank without its foreground
// (which nobody sees, and which a repaint may set differently).
std::vector<std::string> shownCells(const std::string& screen) {
    std::vector<std::string> cells;
    std::string foreground = "39";
    std::string background = "49";
    std::string rendition;
    std::size_t at = 0;
    while (at < screen.size()) {
        if (screen.compare(at, 2, "\x1b[") == 0) {
            const std::size_t end = screen.find('m', at);
            if (end == std::string::npos) break;
            std::string codes = screen.substr(at + 2, end - at - 2) + ";";
            at = end + 1;
            for (std::size_t from = 0; from < codes.size();) {
                const std::size_t semicolon = codes.find(';', from);
                const std::string code = codes.substr(from, semicolon - from);
                from = semicolon + 1;
                if (code == "38" || code == "48") {
                    // 38;5;n or 38;2;r;g;b: the rest of the sequence names the colour.
                    (code == "38" ? foreground : background) = codes.substr(from);
                    break;
                }
                const int n = code.empty() ? 0 : std::stoi(code);
                if (n == 0) {
                    foreground = "39";
                    background = "49";
                    rendition.clear();
                } else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) {
                    foreground = code;
                } else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) {
                    background = code;
                } else {
                    rendition += code + ",";
                }
            }
            continue;
        }
        std::size_t length = 1;
        const unsigned char lead = static_cast<unsigned char>(screen[at]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        const std::string character = screen.substr(at, length);
        at += length;
        cells.push_back(character + "|" + (character == " " ? "" : foreground) + "|" + background + "|" + rendition);
    }
    return cells;
}

bool waitForFile(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(GraphEndToEnd, LineGraphShownGivenBackAndSaved) {
    SKIP_WITHOUT_TMUX();
    tabletest::TempDir dir;
    const std::vector<std::string> records = sizeRecords(20);
    tabletest::writeBytes(dir.file("cities.dbf"), tabletest::tableBytes({{"CITY", 'C', 10}, {"SIZE", 'N', 5}}, records));

    TmuxOptions options;
    options.args = {"cities"};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Total : 20")) << session.screenText();

    // The block: records 1 to 6.
    session.sendKeys({"F4", "Down", "Down", "Down", "Down", "Down", "F5"});
    ASSERT_TRUE(session.waitFor("Current : 6")) << session.screenText();
    ASSERT_TRUE(session.waitForStable()) << session.screenText();
    const std::string browse = session.screenWithAttributes();
    const std::string browseText = session.screenText();

    // Alt-G, SIZE marked, =PLOT=: the picture covers the screen.
    session.sendKeys({"M-g"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Enter", "Down", "Enter"});
    ASSERT_TRUE(session.waitForGone("Total : 20")) << session.screenText();
    ASSERT_TRUE(session.waitForGone("CITY1 ")) << session.screenText();
    // Block elements (U+2580-U+259F) draw the picture.
    EXPECT_NE(session.screenText().find("\xe2\x96"), std::string::npos) << session.screenText();

    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("Total : 20")) << session.screenText();
    ASSERT_TRUE(session.waitForStable()) << session.screenText();
    EXPECT_EQ(session.screenText(), browseText);
    EXPECT_TRUE(shownCells(session.screenWithAttributes()) == shownCells(browse));

    // Again, saved as PLOT.GIF.
    session.sendKeys({"M-g"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Enter", "Down", "Enter"});
    ASSERT_TRUE(session.waitForGone("Total : 20")) << session.screenText();
    session.sendKeys({"F2"});
    session.sendText("plot");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Total : 20")) << session.screenText();
    ASSERT_TRUE(waitForFile(dir.file("PLOT.GIF")));
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);

    // The same graph drawn here with the same font, saved the same way.
    const std::unique_ptr<FreeTypeFont> font = FreeTypeFont::open();
    ASSERT_NE(font, nullptr);
    browsetest::KeepingConsole console(graphtest::pickFields(1, 1) + "<F2>ref<Enter>");
    Session here(console);
    HeadlessPresenter presenter;
    here.graphs.font = font.get();
    here.graphs.presenter = &presenter;
    TableWindow& window = here.tableWindows[0];
    window.table.fileName = dir.file("cities.dbf");
    ASSERT_EQ(openTable(window.table), TableStatus::ok);
    window.window = createTableWindowFrame(here);
    ASSERT_EQ(setUpWindow(here, 0), 0);
    window.blockBegin = 0;
    window.blockEnd = 5;
    window.blockValid = window.blockShown = 1;
    {
        graphtest::WorkingFolder inside(dir.path());
        graphCommand(here, GraphKind::line);
    }
    closeAllWindows(here);

    const std::string written = pillowRgb(dir.file("PLOT.GIF"), dir.file("plot.rgb"));
    const std::string expected = pillowRgb(dir.file("REF.GIF"), dir.file("ref.rgb"));
    ASSERT_EQ(written.size(), 640u * 350u * 3u);
    ASSERT_EQ(expected.size(), written.size());
    // The title changes colour every 5 seconds: rows from 40 down are compared.
    const std::size_t from = 40u * 640u * 3u;
    EXPECT_TRUE(written.compare(from, std::string::npos, expected, from, std::string::npos) == 0);
}

// Ctrl-Z while a graph is shown gives the shell its terminal; after fg the
// picture is back at once (the title's colour changes only every 5 seconds)
// and keys reach the program raw again: Escape, with no Enter after it, ends
// the graph.
TEST(GraphEndToEnd, CtrlZAndFgWhileAGraphIsShown) {
    SKIP_WITHOUT_TMUX();
    tabletest::TempDir dir;
    tabletest::writeBytes(dir.file("cities.dbf"),
                          tabletest::tableBytes({{"CITY", 'C', 10}, {"SIZE", 'N', 5}}, sizeRecords(20)));
    TmuxOptions options;
    options.program = "/bin/sh";
    options.args = {"-i"};
    options.env = {{"PS1", "shell$ "}, {"XDG_CONFIG_HOME", dir.file("config")}};
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("shell$")) << session.screenText();
    session.sendText(std::string(TABULON_BINARY) + " cities");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Total : 20")) << session.screenText();
    session.sendKeys({"F4", "Down", "Down", "Down", "F5"});
    ASSERT_TRUE(session.waitFor("Current : 4")) << session.screenText();
    session.sendKeys({"M-g"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Enter", "Down", "Enter"});
    ASSERT_TRUE(session.waitForGone("Total : 20")) << session.screenText();
    ASSERT_TRUE(session.waitFor("\xe2\x96")) << session.screenText();

    session.sendKeys({"C-z"});
    ASSERT_TRUE(session.waitForCount("shell$", 2)) << session.screenText();
    session.sendText("fg");
    session.sendKeys({"Enter"});
    // The picture, and nothing of the shell's, well before a title step.
    ASSERT_TRUE(session.waitForGone("shell$", std::chrono::milliseconds(2500))) << session.screenText();
    EXPECT_TRUE(session.waitFor("Press any key to continue", std::chrono::milliseconds(2500))) << session.screenText();
    EXPECT_EQ(session.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "1\n");

    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("Total : 20", std::chrono::milliseconds(4000))) << session.screenText();
    session.sendKeys({"F10"});
    ASSERT_TRUE(session.waitForGone("Total : 20")) << session.screenText();
    session.sendText("echo status $?");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("status 0")) << session.screenText();
}

// In a plain terminal (symbols) the graph's texts are written as the
// terminal's own text over the picture: the title, the y-axis title, the
// bottom prompt, the save dialog's prompt with the name typed into it, and
// the replace question.
TEST(GraphEndToEnd, TextsReadableOverASymbolsPicture) {
    SKIP_WITHOUT_TMUX();
    tabletest::TempDir dir;
    tabletest::writeBytes(dir.file("cities.dbf"),
                          tabletest::tableBytes({{"CITY", 'C', 10}, {"SIZE", 'N', 5}}, sizeRecords(20)));
    tabletest::writeBytes(dir.file("PLOT.GIF"), "old");
    TmuxOptions options;
    options.args = {"cities"};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Total : 20")) << session.screenText();
    session.sendKeys({"F4", "Down", "Down", "Down", "F5"});
    ASSERT_TRUE(session.waitFor("Current : 4")) << session.screenText();
    session.sendKeys({"M-g"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Enter", "Down", "Enter"});
    ASSERT_TRUE(session.waitFor("Press any key to continue or press <F2> to save the current graph"))
        << session.screenText();
    EXPECT_TRUE(session.waitFor("Tabulon Version 1.2")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Y-AXIS")) << session.screenText();

    session.sendKeys({"F2"});
    ASSERT_TRUE(session.waitFor("Enter the filename to save : ")) << session.screenText();
    EXPECT_EQ(session.screenText().find("Press any key to continue"), std::string::npos) << session.screenText();
    session.sendText("plot");
    ASSERT_TRUE(session.waitFor("Enter the filename to save : plot")) << session.screenText();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("PLOT.GIF is already exist. Replace it ?(Y/N)")) << session.screenText();
    EXPECT_EQ(session.screenText().find("Enter the filename to save"), std::string::npos) << session.screenText();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("Total : 20")) << session.screenText();
    EXPECT_EQ(tabletest::readBytes(dir.file("PLOT.GIF")), "old");
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
