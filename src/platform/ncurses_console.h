// The terminal console: the 80x25 cell buffer shown on the user's terminal
// with ncursesw (on its alternate screen: centred on a larger terminal, without
// the title block's blank row on a 24-row one), keys read from the terminal in
// raw mode and decoded into KeyCodes, the bell for tones, the session signals
// turned into the program's own ending, and Ctrl-Z stopping the program for
// the shell.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/screen_placement.h"
#include "platform/terminal_input.h"
#include "screen/console.h"

// How a terminal without colours shows a PC attribute byte. The monochrome
// adapter's own attributes keep their meaning: 0x07 normal, 0x0F bright (bold),
// 0x70 reverse, 0x01 underlined, bit 7 blinking, black on black nothing. Any
// other colours are told apart as far as three renditions allow: a light
// background (green, cyan, brown, light grey) or black text on a colour is
// reverse video; a middle background (red, magenta) or a coloured foreground
// (not black, grey or white) on a dark or middle one is underlined; a bright
// foreground is bold. So a colour set shown without colours still keeps its
// normal rows, marked block and current row apart, and its prompt text, entry
// fields, menu items and selected item.
struct MonochromeRendition {
    bool hidden = false;  // shown as a blank
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const MonochromeRendition&) const = default;
};
MonochromeRendition monochromeRendition(std::uint8_t attribute);

// Gives the user's terminal back when the program ends by exit() anywhere
// (the quit path, the termination handler): main registers it with atexit.
void restoreTerminalAtExit();

class NcursesConsole : public Console {
public:
    // Takes over the terminal on standard input and output; ok() tells
    // whether that worked. Only one can exist at a time.
    NcursesConsole();
    ~NcursesConsole() override;
    NcursesConsole(const NcursesConsole&) = delete;
    NcursesConsole& operator=(const NcursesConsole&) = delete;

    bool ok() const { return active_; }

    void present(const TextScreen& screen) override;
    KeyCode readKey() override;
    KeyCode peekKey() override;
    void tone(int hertz, int milliseconds) override;
    void delay(int milliseconds) override;
    int videoMode() const override { return mode_; }
    void suspend() override;
    void resume() override;
    int runProgram(const char* path) override;

    // Gives the terminal back as it was found: normal screen, cursor, modes.
    // The destructor and exit() do it too.
    void shutdown();

    // Lends the screen to the graphics presenter, which writes to the
    // terminal itself: the cursor is hidden and nothing of the text screen is
    // drawn until takeBackScreen(), which repaints every cell. Keys are read
    // as usual meanwhile; a resize calls onResize instead of drawing.
    void lendScreen(std::function<void()> onResize);
    void takeBackScreen();
    bool screenLent() const { return lent_; }

private:
    void setUpRenditions();
    void draw();
    void drawCell(int row, int column, char32_t character, std::uint8_t attribute);
    void placeCursor();
    void setCursorState(int state);
    void resized();
    void waitForRoom();
    // Ctrl-Z: gives the terminal back, stops the process group as the
    // terminal's own Ctrl-Z would, and repaints everything on SIGCONT.
    void stopForShell();
    // Handles a key the console keeps for itself (Ctrl-Z); false for the
    // program's keys.
    bool consoleKey(KeyCode key);
    void handleEvent(const TerminalInput::Event& event);
    // Runs the program's ending when a signal asked for it or the terminal
    // went away.
    void endIfAsked();
    void endSession();
    void sendKeyboardModes(bool on);

    struct Rendition {
        unsigned long attributes;  // curses attr_t
        short pair;
        bool hidden;  // shown as a blank
    };

    bool active_ = false;
    bool suspended_ = false;
    bool utf8_ = true;
    bool repaintAll_ = true;
    bool terminationPending_ = false;
    bool ending_ = false;
    bool inputClosed_ = false;
    bool hasPending_ = false;
    bool modifyOtherKeys_ = false;
    bool lent_ = false;
    std::function<void()> lentResize_;
    KeyCode pending_ = 0;
    int mode_ = VideoMode::colourText;
    int cursorState_ = -1;  // 0 hidden, 1 underline, 2 block; -1 not known
    void* screen_ = nullptr;  // the curses SCREEN
    std::string cursorStyle_;  // terminfo Ss, when the terminal has it
    std::string cursorReset_;  // terminfo Se
    ScreenPlacement placement_;  // where the screen stands on the terminal
    Rendition renditions_[256] = {};
    TextScreen last_;   // what the program presented last
    TextScreen shown_;  // what the terminal shows
    TerminalInput input_;
    std::chrono::steady_clock::time_point lastToneEnd_{};
};

// The terminal console, or nullptr when there is no text terminal
// (haveTextTerminal() is false) or the terminal cannot be set up.
std::unique_ptr<NcursesConsole> openTerminalConsole();
