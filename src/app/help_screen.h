// The paged help window of the browse keys (F1, Alt-H, the "help" menu item).
#pragma once

#include <array>
#include <string_view>

struct Ui;

inline constexpr int helpLinesPerPage = 8;
inline constexpr int helpPageCount = 6;

// The 48 help lines, 8 a page; empty entries show as blank rows.
extern const std::array<std::string_view, helpLinesPerPage * helpPageCount> helpLines;

// The paging hint below the lines of page (0-5).
std::string_view helpPageHint(int page);

// Shows the help window on page 1 until Escape; Up/PgUp and Down/PgDn turn the
// pages, staying put at the first and last. Does nothing when the window
// cannot be opened.
void showHelp(Ui& ui);
