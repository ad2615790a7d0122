// The terminal console: the 80x25 cell buffer shown at the top-left of the
// user's terminal with ncursesw (on its alternate screen), keys read from the
// terminal in raw mode and decoded into KeyCodes, the bell for tones, and the
// session signals turned into the program's own ending.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/terminal_input.h"
#include "screen/console.h"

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

private:
    void setUpRenditions();
    void draw();
    void drawCell(int row, int column, char32_t character, std::uint8_t attribute);
    void placeCursor();
    void setCursorState(int state);
    void resized();
    void waitForRoom();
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
    bool tooSmall_ = false;
    bool repaintAll_ = true;
    bool terminationPending_ = false;
    bool ending_ = false;
    bool inputClosed_ = false;
    bool hasPending_ = false;
    bool modifyOtherKeys_ = false;
    KeyCode pending_ = 0;
    int mode_ = VideoMode::colourText;
    int cursorState_ = -1;  // 0 hidden, 1 underline, 2 block; -1 not known
    void* screen_ = nullptr;  // the curses SCREEN
    std::string cursorStyle_;  // terminfo Ss, when the terminal has it
    std::string cursorReset_;  // terminfo Se
    Rendition renditions_[256] = {};
    TextScreen last_;   // what the program presented last
    TextScreen shown_;  // what the terminal shows
    TerminalInput input_;
    std::chrono::steady_clock::time_point lastToneEnd_{};
};

// The terminal console, or nullptr when there is no text terminal
// (haveTextTerminal() is false) or the terminal cannot be set up.
std::unique_ptr<Console> openTerminalConsole();
