// The colour settings dialog: a list of the 15 colour roles; choosing one opens
// a grid of the 128 foreground and background combinations in which a check
// mark is moved to the wanted colour. The roles change in memory at once; the
// fixed screen bands are previewed as they change, and the menus and whatever
// the caller repaints take the new colours when the dialog closes.
#pragma once

#include <cstdint>
#include <functional>

struct Ui;

// Runs the dialog until Esc, changing ui.colors in place, then gives the
// menu bar its new colours and calls repaint (when set) so that the caller's
// windows take them. Nothing happens when the dialog's popup cannot be opened.
void runColourDialog(Ui& ui, const std::function<void()>& repaint);

// The grid of colours in a popup whose top-left frame corner is at (top,
// left), drawn in dialogAttr: background 0-7 down, foreground 0-15 across, the
// check mark on the attribute's colour. Returns 0 when the user chose a colour
// with Enter (attribute becomes foreground + 16 x background, never blinking),
// 1 when the user left with Esc or the popup could not be opened (attribute
// unchanged).
int pickColour(Ui& ui, std::uint16_t& attribute, int top, int left, std::uint8_t dialogAttr);
