/*
 * Places the 80x25 screen on a terminal: centred vertically and horizontally, or, on a 24-row
 * terminal, top-aligned with the left-out row dropped and later rows moved up one.
 */
#include "platform/screen_placement.h"

#include "screen/text_screen.h"

ScreenPlacement placeScreen(int terminalRows, int terminalColumns) {
    ScreenPlacement placement;
    if (terminalRows < kLeastTerminalRows || terminalColumns < kLeastTerminalColumns) return placement;
    placement.fits = true;
    placement.shortTerminal = terminalRows < TextScreen::rows;
    // For example, 30 rows gives top (30-25)/2 = 2.
    placement.top = placement.shortTerminal ? 0 : (terminalRows - TextScreen::rows) / 2;
    placement.left = (terminalColumns - TextScreen::columns) / 2;
    return placement;
}

int terminalRowOf(const ScreenPlacement& placement, int row) {
    if (!placement.shortTerminal) return placement.top + row;
    if (row == kLeftOutRow) return -1;
    // On a 24-row terminal, screen row 24 lands on terminal row 23.
    return placement.top + (row > kLeftOutRow ? row - 1 : row);
}
