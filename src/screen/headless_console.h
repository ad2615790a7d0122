// A console without a terminal, for tests: the same cells, keys taken from a
// scripted queue written in the key notation ("ab<BS>x<F10>"), tones and delays
// recorded instead of played. Its video memory starts blank, the cursor hidden.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console.h"

// Thrown when the program waits for a key after the script ran out, so that a
// test fails with the screen in its message instead of hanging. `wait` is the
// console's keyWait at that moment: the question or prompt the keys ran out
// at, empty when any key would have done.
class KeyScriptExhausted : public std::runtime_error {
public:
    explicit KeyScriptExhausted(const std::string& message, std::string wait = {})
        : std::runtime_error(message), wait(std::move(wait)) {}
    std::string wait;
};

class HeadlessConsole : public Console {
public:
    explicit HeadlessConsole(std::string_view keys = "", int videoMode = VideoMode::colourText);

    void present(const TextScreen& screen) override;
    KeyCode readKey() override;
    KeyCode peekKey() override;
    void tone(int hertz, int milliseconds) override;
    void delay(int milliseconds) override;
    int videoMode() const override { return mode_; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    // Records the program and answers with programResult (-1: cannot start).
    int runProgram(const char* path) override;

    // Appends keys in the notation; a bad name throws std::invalid_argument.
    void addKeys(std::string_view keys);
    void addKey(KeyCode key) { keys_.push_back(key); }
    std::size_t keysLeft() const { return keys_.size(); }
    void setVideoMode(int mode) { mode_ = mode; }

    // n characters from (row, column) on, each as the CP437 byte that shows
    // it ('?' for a character code page 437 lacks), so that the program's
    // own texts and frames compare as the bytes they were written as.
    std::string text(int row, int column, int n) const;
    std::string row(int row) const { return text(row, 0, 80); }
    std::uint8_t attribute(int row, int column) const;
    // The cell's character as its CP437 byte ('?' when there is none).
    std::uint8_t character(int row, int column) const;
    // The cell's character itself, and n characters as UTF-8 text.
    char32_t codePoint(int row, int column) const { return videoMemory().character(row, column); }
    std::string utf8Text(int row, int column, int n) const;
    // The whole screen, one line a row, in UTF-8, for failure messages.
    std::string dump() const;

    std::vector<std::pair<int, int>> tones;  // hertz, milliseconds
    std::vector<int> delays;
    int presents = 0;
    int suspends = 0;
    int resumes = 0;
    std::vector<std::string> programsRun;
    int programResult = 0;

private:
    std::deque<KeyCode> keys_;
    int mode_;
};
