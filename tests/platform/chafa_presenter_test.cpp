#include "platform/chafa_presenter.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A VGA screen with a white background and a red bar in its middle.
GraphPicture testPicture() {
    GraphicsDevice device;
    EXPECT_EQ(device.initGraph(GraphDriver::vga, 1), GraphError::ok);
    device.setFillStyle(FillStyle::solid, 15);
    device.bar(0, 0, 639, 349);
    device.setFillStyle(FillStyle::solid, 4);
    device.bar(200, 100, 440, 250);
    return device.picture();
}

// What was written into the file since the last call.
std::string drain(int fd, off_t& consumed) {
    std::string bytes;
    char chunk[65536];
    ssize_t n;
    while ((n = pread(fd, chunk, sizeof chunk, consumed)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(n));
        consumed += n;
    }
    return bytes;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ChafaPresenter, ProtocolFromTheEnvironment) {
    struct Case {
        std::vector<std::string> environment;
        PictureProtocol expected;
    } cases[] = {
        {{"TERM=xterm-256color"}, PictureProtocol::symbols},
        {{"TERM=xterm-kitty"}, PictureProtocol::kitty},
        {{"TERM=foot"}, PictureProtocol::sixel},
        {{"TERM=foot", "TMUX=/tmp/tmux-0/default,1,0"}, PictureProtocol::symbols},  // tmux keeps images from the terminal
        {{"TERM=tmux-256color"}, PictureProtocol::symbols},
        {{"TERM=screen"}, PictureProtocol::symbols},
        {{"TERM=xterm-256color", "TABULON_PICTURES=sixel"}, PictureProtocol::sixel},
        {{"TERM=tmux-256color", "TMUX=/tmp/t,1,0", "TABULON_PICTURES=Kitty"}, PictureProtocol::kitty},
        {{"TERM=xterm-kitty", "TABULON_PICTURES=symbols"}, PictureProtocol::symbols},
        {{"TERM=foot", "TABULON_PICTURES=png"}, PictureProtocol::sixel},  // not a protocol: detection decides
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& entry : c.environment) shown += entry + " ";
        EXPECT_EQ(pictureProtocolName(choosePictureProtocol(c.environment)), pictureProtocolName(c.expected)) << shown;
    }
}

TEST(ChafaPresenter, PicturesFitTheTerminalWithoutScrolling) {
    const GraphPicture picture = testPicture();
    // 80 x 25 cells of 8 x 16 pixels: images get 24 rows (384 pixels), 4:3.
    const TerminalSize size{80, 25, 640, 400};

    const std::string sixel = renderPicture(picture, PictureProtocol::sixel, size);
    ASSERT_EQ(sixel.rfind("\x1b[H\x1bP", 0), 0u);
    const std::size_t raster = sixel.find("\"1;1;");
    ASSERT_NE(raster, std::string::npos);
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(sixel.c_str() + raster, "\"1;1;%d;%d", &width, &height), 2);
    EXPECT_LE(height, 384);
    EXPECT_GE(height, 368);
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.05);
    EXPECT_NE(sixel.find("\x1b\\"), std::string::npos);

    const std::string kitty = renderPicture(picture, PictureProtocol::kitty, size);
    int columns = 0;
    int rows = 0;
    const std::size_t cells = kitty.find(",c=");
    ASSERT_NE(cells, std::string::npos);
    ASSERT_EQ(std::sscanf(kitty.c_str() + cells, ",c=%d,r=%d", &columns, &rows), 2);
    EXPECT_LE(rows, 24);
    EXPECT_LE(columns, 80);

    // Symbols: each of at most 25 rows placed by itself, no line feed.
    const std::string symbols = renderPicture(picture, PictureProtocol::symbols, size);
    EXPECT_EQ(count(symbols, ";1H"), 25);
    EXPECT_EQ(symbols.find("\x1b[26;1H"), std::string::npos);
    EXPECT_EQ(symbols.find('\n'), std::string::npos);
    EXPECT_EQ(symbols.find("\x1bP"), std::string::npos);
}

TEST(ChafaPresenter, ShowsAgainAndCleansUpAtTheEnd) {
    struct Case {
        PictureProtocol protocol;
        const char* image;      // what marks the picture
        const char* cleanUp;    // written by end()
    } cases[] = {
        {PictureProtocol::symbols, "\x1b[1;1H", "\x1b[2J"},
        {PictureProtocol::sixel, "\x1bP", "\x1b[2J"},
        {PictureProtocol::kitty, "\x1b_Ga=T", "\x1b_Ga=D"},
    };
    const GraphPicture picture = testPicture();
    for (const Case& c : cases) {
        // A file, not a pipe: an image can be larger than a pipe holds.
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        const int fd = fileno(file);
        off_t consumed = 0;
        {
            ChafaPresenter presenter(nullptr, fd, c.protocol);
            presenter.show(picture);
            const std::string first = drain(fd, consumed);
            EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << pictureProtocolName(c.protocol);  // cleared first
            EXPECT_NE(first.find(c.image), std::string::npos) << pictureProtocolName(c.protocol);
            presenter.show(picture);
            const std::string again = drain(fd, consumed);
            EXPECT_EQ(again.find("\x1b[2J"), std::string::npos) << pictureProtocolName(c.protocol);
            EXPECT_NE(again.find(c.image), std::string::npos) << pictureProtocolName(c.protocol);
            presenter.end();
            EXPECT_NE(drain(fd, consumed).find(c.cleanUp), std::string::npos) << pictureProtocolName(c.protocol);
            presenter.end();
            EXPECT_EQ(drain(fd, consumed), "") << pictureProtocolName(c.protocol);
        }
        std::fclose(file);
    }
}

// The characters a run of terminal output shows, its escape sequences left out.
std::string shownText(const std::string& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\x1b') {
            at = bytes.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", at + 2);
            if (at == std::string::npos) break;
            ++at;
            continue;
        }
        text += bytes[at++];
    }
    return text;
}

int utf8Length(const std::string& text) {
    int n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Symbols take every cell of the terminal, and the picture's texts follow
// as the terminal's own text on the rows and columns of their boxes: a
// centred one around its middle, a left-justified one from its left edge,
// one that begins where another ends right after it.
TEST(ChafaPresenter, SymbolsTakeTheWholeTerminalAndWriteTheTexts) {
    GraphicsDevice device;
    ASSERT_EQ(device.initGraph(GraphDriver::vga, 1), GraphError::ok);
    device.setFillStyle(FillStyle::solid, 15);
    device.bar(0, 0, 639, 349);
    device.setColor(0);
    device.setTextJustify(TextJustify::center, TextJustify::center);
    device.outTextXY(320, 341, "Press any key");
    device.setTextJustify(TextJustify::left, TextJustify::bottom);
    device.outTextXY(106, 100, "Enter the filename to save : ");
    device.outTextXY(106 + 29 * 8, 100, "plot");
    const GraphPicture picture = device.picture();
    ASSERT_EQ(picture.texts.size(), 3u);

    struct Case {
        TerminalSize size;
        std::string centred;  // the cursor move before each text
        std::string prompt;
        std::string typed;
    } cases[] = {
        {{80, 25, 640, 400}, "\x1b[25;35H", "\x1b[7;14H", "\x1b[7;43H"},
        {{160, 50, 1280, 800}, "\x1b[49;75H", "\x1b[14;27H", "\x1b[14;56H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.columns);
        const std::string symbols = renderPicture(picture, PictureProtocol::symbols, c.size);
        // Every row of the picture is as wide as the terminal.
        const std::string first = "\x1b[1;1H";
        const std::string second = "\x1b[2;1H";
        const std::size_t from = symbols.find(first);
        const std::size_t to = symbols.find(second);
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(utf8Length(shownText(symbols.substr(from, to - from))), c.size.columns);
        EXPECT_EQ(count(symbols, ";1H"), c.size.rows);

        for (const auto& [move, text] : {std::pair{c.centred, std::string("Press any key")},
                                         std::pair{c.prompt, std::string("Enter the filename to save : ")},
                                         std::pair{c.typed, std::string("plot")}}) {
            const std::size_t at = symbols.find(move);
            ASSERT_NE(at, std::string::npos) << text;
            EXPECT_EQ(shownText(symbols.substr(at)).compare(0, text.size(), text), 0) << text;
        }
    }
    // Images keep the texts in their pixels.
    EXPECT_EQ(renderPicture(picture, PictureProtocol::sixel, {80, 25, 640, 400}).find("Press any key"),
              std::string::npos);
}

}  // namespace
