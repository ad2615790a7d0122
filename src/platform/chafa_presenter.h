// The graphics screen in the user's terminal, drawn with libchafa: as a sixel
// or kitty image where the terminal shows those, as coloured block symbols
// everywhere else. The picture keeps the 4:3 shape of the old display and
// fills as much of the terminal as it can from the top-left corner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "screen/graphics_presenter.h"

class NcursesConsole;

enum class PictureProtocol {
    symbols,
    sixel,
    kitty,
};

// The protocol for a terminal with this environment ("NAME=value" strings):
// TABULON_PICTURES=sixel, kitty or symbols (any case) when set to one of them;
// otherwise symbols inside tmux or screen, which keep images from the terminal
// outside; otherwise sixel or kitty when chafa's terminal detection says the
// terminal speaks it, and symbols everywhere else.
PictureProtocol choosePictureProtocol(const std::vector<std::string>& environment);
// The same for this process's environment.
PictureProtocol choosePictureProtocol();

// The name of a protocol as TABULON_PICTURES spells it.
const char* pictureProtocolName(PictureProtocol protocol);

// A terminal's size in cells, and in pixels when it tells them (0 otherwise).
struct TerminalSize {
    int columns = 80;
    int rows = 25;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// The bytes that draw the picture in a terminal of that size: the picture
// from the top-left corner, nothing scrolled. Symbols use the colours the
// terminal has (direct colour, 256 or 16, as chafa's detection says of this
// process's terminal).
std::string renderPicture(const GraphPicture& picture, PictureProtocol protocol, const TerminalSize& size);

class ChafaPresenter : public GraphicsPresenter {
public:
    // Draws on the terminal behind file descriptor `fd`, borrowing the screen
    // from `console` while a picture is shown (a null console: the descriptor
    // is the presenter's alone).
    ChafaPresenter(NcursesConsole* console, int fd, PictureProtocol protocol);
    ~ChafaPresenter() override;
    ChafaPresenter(const ChafaPresenter&) = delete;
    ChafaPresenter& operator=(const ChafaPresenter&) = delete;

    void show(const GraphPicture& picture) override;
    void end() override;

    PictureProtocol protocol() const { return protocol_; }

private:
    // The last picture again; clear: the terminal is cleared first.
    void draw(bool clear);
    TerminalSize terminalSize() const;
    void write(const std::string& bytes) const;

    NcursesConsole* console_;
    int fd_;
    PictureProtocol protocol_;
    bool showing_ = false;
    GraphPicture last_;
};
