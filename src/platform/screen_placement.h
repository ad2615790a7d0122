// Where the program's 80x25 screen stands on a terminal of any size: centred
// on a larger terminal, and on a terminal of exactly 24 rows without screen
// row 2 (the blank inner row of the title block, where nothing else draws).
#pragma once

struct ScreenPlacement {
    bool fits = false;  // false: smaller than 80x24, the size notice is shown
    int top = 0;        // terminal row of screen row 0
    int left = 0;       // terminal column of screen column 0
    bool shortTerminal = false;  // 24 rows: screen row 2 is left out
};

// The fewest rows and columns the screen can be shown in.
constexpr int kLeastTerminalRows = 24;
constexpr int kLeastTerminalColumns = 80;
// The screen row a 24-row terminal leaves out.
constexpr int kLeftOutRow = 2;

ScreenPlacement placeScreen(int terminalRows, int terminalColumns);

// The terminal row that shows screen row `row`; -1 for the row left out.
int terminalRowOf(const ScreenPlacement& placement, int row);
