// The 80x25 text screen every part of the program draws into: a buffer of
// cells, each a character (a Unicode code point) and a PC attribute byte, row
// after row, plus the cursor. A Console shows it on a terminal or keeps it for
// tests.
#pragma once

#include <array>
#include <cstdint>

struct Cell {
    char32_t character = U' ';
    std::uint8_t attribute = 0x07;

    bool operator==(const Cell&) const = default;
};

struct TextScreen {
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr int cellCount = rows * columns;
    using Cells = std::array<Cell, cellCount>;

    Cells cells{};
    // Row 25 / column 80 (or row 24 / column 80) lie just off the screen: a
    // cursor parked there is hidden.
    int cursorRow = 25;
    int cursorColumn = 80;
    // Scan lines of the cursor, 0-7 as on a colour adapter: a start of 0-2 is a
    // block (insert mode), anything else an underline.
    int cursorStart = 6;
    int cursorEnd = 7;

    Cell& cell(int row, int column) { return cells[static_cast<std::size_t>(row * columns + column)]; }
    const Cell& cell(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
    char32_t& character(int row, int column) { return cell(row, column).character; }
    std::uint8_t& attribute(int row, int column) { return cell(row, column).attribute; }
    char32_t character(int row, int column) const { return cell(row, column).character; }
    std::uint8_t attribute(int row, int column) const { return cell(row, column).attribute; }
    bool cursorVisible() const { return cursorRow >= 0 && cursorRow < rows && cursorColumn >= 0 && cursorColumn < columns; }
    // Every cell a blank in light grey on black.
    void blank();
};

// Video modes as the program tells them apart.
namespace VideoMode {
inline constexpr int colourText = 3;
inline constexpr int monochromeText = 7;
}  // namespace VideoMode
