// Screen checks shared by the suites that run dialogs on the headless
// console: a console that keeps every screen the user saw before a key (and
// before another program ran), text
// read back from a kept screen, and a recognisable screen to draw over.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "screen/cp437.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"

namespace screentest {

// A character as the CP437 byte that shows it ('?' for one code page 437
// lacks): frames and the program's texts compare as the bytes they were
// written as.
inline std::uint8_t cp437Of(char32_t character) {
    const int byte = unicodeToCp437(character);
    return static_cast<std::uint8_t>(byte < 0 ? '?' : byte);
}
inline std::uint8_t cp437At(const TextScreen& screen, int row, int column) {
    return cp437Of(screen.character(row, column));
}
inline std::uint8_t cp437At(const TextScreen::Cells& cells, int row, int column) {
    return cp437Of(cells[static_cast<std::size_t>(row * TextScreen::columns + column)].character);
}

// n characters of the row from column, cut at the right edge of the screen.
inline std::string textAt(const TextScreen& screen, int row, int column, int n) {
    std::string text;
    for (int i = 0; i < n && column + i < TextScreen::columns; ++i) {
        text += static_cast<char>(cp437At(screen, row, column + i));
    }
    return text;
}

// The screen as it was at one moment.
struct Snapshot {
    TextScreen screen;

    std::string text(int row, int column, int n) const { return textAt(screen, row, column, n); }
    std::string row(int r) const { return text(r, 0, 80); }
    std::uint8_t attribute(int row, int column) const { return screen.attribute(row, column); }
    std::uint8_t character(int row, int column) const { return cp437At(screen, row, column); }
    // True when the whole screen holds text somewhere.
    bool contains(const std::string& text) const {
        for (int r = 0; r < TextScreen::rows; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Row and column of the first place text stands, {-1, -1} when nowhere.
    std::pair<int, int> find(const std::string& text) const {
        for (int r = 0; r < TextScreen::rows; ++r) {
            const std::size_t at = row(r).find(text);
            if (at != std::string::npos) return {r, static_cast<int>(at)};
        }
        return {-1, -1};
    }
};

// Keeps the screen (cells and cursor) as it is each time the program waits for
// a key: seen[i] is what the user saw before typing key i; and each time it
// runs another program: programScreens[i] is what was left on the screen for
// program i. Kept is TextScreen, or Snapshot to read the screens as text.
template <class Kept>
class WatchingConsoleOf : public HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    KeyCode readKey() override {
        seen.push_back(Kept{videoMemory()});
        return HeadlessConsole::readKey();
    }
    int runProgram(const char* path) override {
        programScreens.push_back(Kept{videoMemory()});
        return HeadlessConsole::runProgram(path);
    }
    std::vector<Kept> seen;
    std::vector<Kept> programScreens;
};
using WatchingConsole = WatchingConsoleOf<TextScreen>;

// Whether any row of any of the screens holds the text.
inline bool anyScreenShows(const std::vector<TextScreen>& screens, const std::string& text) {
    for (const TextScreen& screen : screens) {
        for (int row = 0; row < TextScreen::rows; ++row) {
            if (textAt(screen, row, 0, TextScreen::columns).find(text) != std::string::npos) return true;
        }
    }
    return false;
}

// Every cell a different character/attribute pair, so that a cell restored
// from the wrong place, or not restored, shows.
inline void paintPattern(TextScreen& screen) {
    for (int row = 0; row < TextScreen::rows; ++row) {
        for (int column = 0; column < TextScreen::columns; ++column) {
            screen.character(row, column) = static_cast<char32_t>('!' + (row * 7 + column) % 90);
            screen.attribute(row, column) = static_cast<std::uint8_t>((row * 13 + column * 3) & 0x7F);
        }
    }
}
inline void paintPattern(Screen& screen) { paintPattern(screen.video()); }

}  // namespace screentest
