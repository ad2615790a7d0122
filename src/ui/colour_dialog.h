// The colour settings dialog: a list of the 15 colour roles; choosing one opens
// a grid of the 128 foreground and background combinations in which a check
// mark is moved to the wanted colour. The roles change in memory at once; the
// fixed screen bands are previewed as they change, and the menus and table
// windows take the new colours when the dialog closes.
#pragma once

#include <cstdint>

// Runs the dialog until Esc, changing colorScheme in place, then gives the
// menu bar its new colours and repaints the table windows. Nothing happens
// when the dialog's popup cannot be opened.
void runColourDialog();

// The grid of colours in a popup whose top-left frame corner is at (top,
// left), drawn in dialogAttr: background 0-7 down, foreground 0-15 across, the
// check mark on the attribute's colour. Returns 0 when the user chose a colour
// with Enter (attribute becomes foreground + 16 x background, never blinking),
// 1 when the user left with Esc or the popup could not be opened (attribute
// unchanged).
int pickColour(std::uint16_t& attribute, int top, int left, std::uint8_t dialogAttr);


