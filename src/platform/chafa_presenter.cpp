#include "platform/chafa_presenter.h"

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ncurses_console.h"
#include "screen/cp437.h"
#include "screen/unicode.h"
#include "table/file_io.h"

extern char** environ;

namespace {

constexpr const char* kClearScreen = "\x1b[0m\x1b[H\x1b[2J";
// Deletes every kitty image on the screen, and frees their data.
constexpr const char* kKittyDeleteAll = "\x1b_Ga=D\x1b\\";
// Cells of the commonest terminal fonts, for a terminal that does not say.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

bool sameWord(std::string_view value, std::string_view word) {
    if (value.size() != word.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// The value of NAME in "NAME=value" strings; null when it is not there.
const std::string* valueOf(const std::vector<std::string>& environment, std::string_view name, std::string& value) {
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
            value = entry.substr(name.size() + 1);
            return &value;
        }
    }
    return nullptr;
}

std::vector<std::string> processEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

// What chafa's terminal database knows of the terminal of that environment.
ChafaTermInfo* detectTerminal(const std::vector<std::string>& environment) {
    std::vector<gchar*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);
    return chafa_term_db_detect(chafa_term_db_get_default(), envp.data());
}

// The terminal's sequences, with those of the protocol added when the
// terminal was not found to have them (the protocol was chosen by hand).
ChafaTermInfo* termInfoFor(PictureProtocol protocol) {
    ChafaTermInfo* info = detectTerminal(processEnvironment());
    const char* speaker = protocol == PictureProtocol::kitty   ? "TERM=xterm-kitty"
                          : protocol == PictureProtocol::sixel ? "TERM=mlterm"
                                                               : nullptr;
    if (speaker != nullptr) {
        ChafaTermInfo* source = detectTerminal({speaker});
        chafa_term_info_supplement(info, source);
        chafa_term_info_unref(source);
    }
    return info;
}

ChafaCanvasMode symbolColours(ChafaTermInfo* info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) return CHAFA_CANVAS_MODE_INDEXED_240;
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

// The SGR parameters of a colour as foreground (30) or background (40): the
// colour itself where the terminal has direct colour, else the nearest of the
// 16 standard colours, which hold every colour of the graphs' palettes.
std::string sgrColour(const Rgb& colour, bool direct, int base) {
    if (direct) {
        return std::to_string(base + 8) + ";2;" + std::to_string(colour.red) + ";" + std::to_string(colour.green) + ";" +
               std::to_string(colour.blue);
    }
    // In the terminal's order: black, red, green, yellow, blue, magenta, cyan, white.
    static constexpr Rgb standard[16] = {
        {0, 0, 0},       {170, 0, 0},   {0, 170, 0},   {170, 85, 0},   {0, 0, 170},   {170, 0, 170},
        {0, 170, 170},   {170, 170, 170}, {85, 85, 85}, {255, 85, 85}, {85, 255, 85}, {255, 255, 85},
        {85, 85, 255},   {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = colour.red - standard[i].red;
        const long dg = colour.green - standard[i].green;
        const long db = colour.blue - standard[i].blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return std::to_string(best < 8 ? base + best : base + 60 + best - 8);
}

// The picture's texts written as terminal text over a symbols picture of
// `columns` x `rows` cells (from the top-left corner): coarse symbols blur
// small letters, so every text is given its cells on the row of its box's
// middle. Across, a text goes where its justification puts it (its box's
// left edge, middle or right edge); a text that begins inside or just after
// one placed before on the same line (the name typed after its prompt, the
// cursor mark in the name) keeps its place among that one's characters.
std::string textOverlay(const GraphPicture& picture, int columns, int rows, bool direct) {
    struct Placed {
        const GraphText* text;
        int column;
        int length;
    };
    std::vector<Placed> placed;
    std::string bytes;
    for (const GraphText& text : picture.texts) {
        const int length = static_cast<int>(text.text.size());
        if (length == 0 || columns <= 0 || rows <= 0) continue;
        const int middle = (text.top + text.bottom) / 2;
        if (middle < 0 || middle >= picture.height) continue;
        const int row = middle * rows / picture.height;
        int column = 0;
        bool follows = false;
        for (const Placed& before : placed) {
            const GraphText& b = *before.text;
            if (b.top != text.top || b.bottom != text.bottom || text.left < b.left || text.left > b.right + 1) continue;
            const int pixelWidth = std::max(1, b.right - b.left + 1);
            column = before.column + (text.left - b.left) * before.length / pixelWidth;
            follows = true;
        }
        if (!follows) {
            if (text.justify == 1) {
                column = ((text.left + text.right + 1) / 2) * columns / picture.width - length / 2;
            } else if (text.justify == 2) {
                column = (text.right + 1) * columns / picture.width - length;
            } else {
                column = text.left * columns / picture.width;
            }
        }
        column = std::clamp(column, 0, std::max(0, columns - length));
        const int shown = std::min(length, columns - column);
        placed.push_back({&text, column, length});
        const Rgb ink = text.color >= 0 && static_cast<std::size_t>(text.color) < picture.palette.size()
                            ? picture.palette[static_cast<std::size_t>(text.color)]
                            : Rgb{};
        const Rgb behind = text.background >= 0 && static_cast<std::size_t>(text.background) < picture.palette.size()
                               ? picture.palette[static_cast<std::size_t>(text.background)]
                               : Rgb{};
        bytes += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
        bytes += "\x1b[0;" + sgrColour(ink, direct, 30) + ";" + sgrColour(behind, direct, 40) + "m";
        for (int i = 0; i < shown; ++i) {
            appendUtf8(bytes, cp437ToUnicode(static_cast<std::uint8_t>(text.text[static_cast<std::size_t>(i)])));
        }
    }
    return bytes;
}

}  // namespace

PictureProtocol choosePictureProtocol(const std::vector<std::string>& environment) {
    std::string value;
    if (valueOf(environment, "TABULON_PICTURES", value) != nullptr) {
        if (sameWord(value, "sixel")) return PictureProtocol::sixel;
        if (sameWord(value, "kitty")) return PictureProtocol::kitty;
        if (sameWord(value, "symbols")) return PictureProtocol::symbols;
    }
    if (valueOf(environment, "TMUX", value) != nullptr && !value.empty()) return PictureProtocol::symbols;
    if (valueOf(environment, "TERM", value) != nullptr &&
        (value.rfind("screen", 0) == 0 || value.rfind("tmux", 0) == 0)) {
        return PictureProtocol::symbols;
    }
    ChafaTermInfo* info = detectTerminal(environment);
    PictureProtocol protocol = PictureProtocol::symbols;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        protocol = PictureProtocol::kitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        protocol = PictureProtocol::sixel;
    }
    chafa_term_info_unref(info);
    return protocol;
}

PictureProtocol choosePictureProtocol() { return choosePictureProtocol(processEnvironment()); }

const char* pictureProtocolName(PictureProtocol protocol) {
    switch (protocol) {
        case PictureProtocol::sixel: return "sixel";
        case PictureProtocol::kitty: return "kitty";
        case PictureProtocol::symbols: return "symbols";
    }
    return "symbols";
}

namespace {

// The picture's indexed pixels as RGBA bytes.
std::vector<std::uint8_t> rgbaOf(const GraphPicture& picture) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    for (std::size_t i = 0; i < picture.pixels.size() && i * 4 < rgba.size(); ++i) {
        const std::uint8_t index = picture.pixels[i];
        const Rgb colour = index < picture.palette.size() ? picture.palette[index] : Rgb{};
        rgba[i * 4] = colour.red;
        rgba[i * 4 + 1] = colour.green;
        rgba[i * 4 + 2] = colour.blue;
        rgba[i * 4 + 3] = 0xFF;
    }
    return rgba;
}

// What the canvas printed, placed at the top left of the screen, with the
// texts to read written over symbols (never over pixels), and the colours
// reset after it.
std::string placedOnScreen(std::string_view drawn, bool pixels, std::string_view overlay) {
    std::string bytes;
    if (pixels) {
        bytes = "\x1b[H";
        bytes += drawn;
    } else {
        // Each row placed by itself: no line feed is ever sent.
        int row = 1;
        std::size_t start = 0;
        while (start <= drawn.size()) {
            std::size_t end = drawn.find('\n', start);
            if (end == std::string_view::npos) end = drawn.size();
            bytes += "\x1b[" + std::to_string(row) + ";1H";
            bytes += drawn.substr(start, end - start);
            ++row;
            start = end + 1;
        }
        bytes += overlay;
    }
    bytes += "\x1b[0m";
    return bytes;
}

}  // namespace

std::string renderPicture(const GraphPicture& picture, PictureProtocol protocol, const TerminalSize& size) {
    if (picture.width <= 0 || picture.height <= 0 || size.columns <= 0 || size.rows <= 0) return {};
    const bool pixels = protocol != PictureProtocol::symbols;
    int cellWidth = kCellWidth;
    int cellHeight = kCellHeight;
    if (size.pixelWidth > 0 && size.pixelHeight > 0) {
        cellWidth = std::max(1, size.pixelWidth / size.columns);
        cellHeight = std::max(1, size.pixelHeight / size.rows);
    }

    // An image reaching the bottom row would scroll the terminal; symbols are
    // placed row by row and may use it.
    int columns = size.columns;
    int rows = pixels ? std::max(1, size.rows - 1) : size.rows;
    // The old display showed every mode's pixels on a 4:3 screen. Symbols
    // take the whole terminal instead: their texts are written as the
    // terminal's own, which need every cell they can get.
    if (pixels) {
        chafa_calc_canvas_geometry(picture.width, picture.width * 3 / 4, &columns, &rows,
                                   static_cast<float>(cellWidth) / static_cast<float>(cellHeight), TRUE, FALSE);
    }

    const std::vector<std::uint8_t> rgba = rgbaOf(picture);

    ChafaTermInfo* info = termInfoFor(protocol);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
    ChafaSymbolMap* symbols = nullptr;
    if (pixels) {
        chafa_canvas_config_set_pixel_mode(config, protocol == PictureProtocol::kitty ? CHAFA_PIXEL_MODE_KITTY
                                                                                      : CHAFA_PIXEL_MODE_SIXELS);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    } else {
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_canvas_mode(config, symbolColours(info));
        // Blocks and halves: thin lines and small text come out best in
        // shapes every terminal font has.
        symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                                                           CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF));
        chafa_symbol_map_remove_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
        chafa_canvas_config_set_symbol_map(config, symbols);
    }
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), picture.width, picture.height,
                                 picture.width * 4);
    GString* printed = chafa_canvas_print(canvas, info);
    const std::string_view drawn(printed->str, printed->len);

    const std::string bytes = placedOnScreen(
        drawn, pixels,
        pixels ? std::string() : textOverlay(picture, columns, rows, symbolColours(info) == CHAFA_CANVAS_MODE_TRUECOLOR));

    g_string_free(printed, TRUE);
    chafa_canvas_unref(canvas);
    if (symbols != nullptr) chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
    chafa_term_info_unref(info);
    return bytes;
}

ChafaPresenter::ChafaPresenter(NcursesConsole* console, int fd, PictureProtocol protocol)
    : console_(console), fd_(fd), protocol_(protocol) {}

ChafaPresenter::~ChafaPresenter() { end(); }

void ChafaPresenter::show(const GraphPicture& picture) {
    last_ = picture;
    bool fresh = false;
    if (!showing_) {
        showing_ = true;
        fresh = true;
        if (console_ != nullptr) console_->lendScreen([this] { draw(true); });
    }
    draw(fresh);
}

void ChafaPresenter::end() {
    if (!showing_) return;
    showing_ = false;
    std::string bytes;
    if (protocol_ == PictureProtocol::kitty) bytes += kKittyDeleteAll;
    bytes += kClearScreen;
    write(bytes);
    if (console_ != nullptr) console_->takeBackScreen();
}

void ChafaPresenter::draw(bool clear) {
    // A new picture covers the old one; only the image protocol that stacks
    // images needs the old one deleted. The screen is cleared when the
    // picture's place may have changed.
    std::string bytes;
    if (protocol_ == PictureProtocol::kitty) bytes += kKittyDeleteAll;
    if (clear) bytes += kClearScreen;
    bytes += renderPicture(last_, protocol_, terminalSize());
    write(bytes);
}

TerminalSize ChafaPresenter::terminalSize() const {
    TerminalSize size;
    winsize window{};
    if (ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
        size.pixelWidth = window.ws_xpixel;
        size.pixelHeight = window.ws_ypixel;
    }
    return size;
}

void ChafaPresenter::write(const std::string& bytes) const { writeAll(fd_, bytes.data(), bytes.size()); }
