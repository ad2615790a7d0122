// The menu bar and its pull-down menus: every command offered as an item of
// one of the registered menus. A run of the menu reports one number, the
// chosen item counted over all menus together (the first menu's items first),
// which the command loop turns into the command of that item.
//
// The bar is written on one screen row from column 7, the titles three blanks
// apart; each pull-down hangs from the row below the bar as a popup, two
// columns left of its title (moved left as far as needed to end by column
// 78). Inside a pull-down the list keys apply, Left and Right switch menus
// (wrapping round), an item's hot key chooses it at once, Esc and F10 leave.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Ui;

// At most this many menus can be registered.
inline constexpr int maxMenus = 10;

// One registered menu: its title, its items (hot characters already made
// upper case) and the item last selected in it.
struct Menu {
    std::string menuTitle;
    std::vector<std::string> menuItems;
    std::vector<std::int16_t> hotKeyPositions;
    int menuWidth = 0;  // longest item + 3
    int lastSelected = 0;
    int menuItemCount() const { return static_cast<int>(menuItems.size()); }
};

// The registered menus and the bar's style: the menu bar's part of the session.
struct MenuBar {
    std::vector<Menu> menus;
    int currentMenu = 0;
    int barRow = 5;
    std::uint8_t barAttr = 0x07;
    std::uint8_t barHighlightAttr = 0x70;
    std::uint8_t pullDownAttr = 0x07;
};

// Appends a menu to ui.menuBar with its title and its items and, for each
// item, the position of its hot-key character in the text. The menu keeps its
// own copies, each hot character made upper case; a position outside the text,
// or none given, leaves the item without a hot key. 0, or 1 (nothing stored)
// when 10 menus are registered already, there is no item, or the longest
// item + 3 exceeds 79.
int registerMenu(Ui& ui, std::string title, std::vector<std::string> items, std::vector<std::int16_t> hotKeyPositions);

// The bar's screen row and colours: bar text, the current title and the
// highlight bar of a pull-down, and a pull-down's text and frame.
void setMenuStyle(Ui& ui, int barRow, std::uint8_t barAttr, std::uint8_t barHighlightAttr,
                  std::uint8_t pullDownAttr);

// Runs the menu from the menu menuState names (the first one when it names
// none) until an item is chosen or the menu is left; menuState then names the
// menu last open, and each menu remembers the item last selected. Returns the
// chosen item's index over all menus, or -1 when the menu was left with Esc
// or F10, no menu is registered, or a pull-down could not be opened. The
// cursor is parked off the screen meanwhile and put back afterwards.
int runMenu(Ui& ui, std::int16_t& menuState);

// Forgets every registered menu (a fresh program state, or a test's start).
void clearMenus(Ui& ui);
// Number of registered menus.
int registeredMenuCount(const Ui& ui);
