#include "ui/menu_bar.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

constexpr int kBarColumn = 7;
constexpr const char* kTitleGap = "   ";
constexpr int kTitleGapLength = 3;

// The hot-key character of item i, or 0 when it has none.
unsigned char hotCharacter(const Menu& menu, int i) {
    const std::string& item = menu.menuItems[static_cast<std::size_t>(i)];
    const int position = menu.hotKeyPositions[static_cast<std::size_t>(i)];
    if (position < 0 || static_cast<std::size_t>(position) >= item.size()) return 0;
    return asciiUpper(static_cast<unsigned char>(item[static_cast<std::size_t>(position)]));
}

int menuCount(const MenuBar& bar) { return static_cast<int>(bar.menus.size()); }

// Column of menu k's title in the bar, counted from the bar's start.
int titleOffset(const MenuBar& bar, int k) {
    int offset = 0;
    for (int j = 0; j < k; ++j) {
        offset += static_cast<int>(bar.menus[static_cast<std::size_t>(j)].menuTitle.size()) + kTitleGapLength;
    }
    return offset;
}

void drawBar(Ui& ui, bool highlight) {
    const MenuBar& bar = ui.menuBar;
    std::string line;
    for (int k = 0; k < menuCount(bar); ++k) {
        if (k > 0) line += kTitleGap;
        line += bar.menus[static_cast<std::size_t>(k)].menuTitle;
    }
    // A bar longer than the row is cut at its end rather than run on.
    const int room = TextScreen::columns - kBarColumn;
    if (static_cast<int>(line.size()) > room) line.resize(static_cast<std::size_t>(room));
    putString(ui, line, bar.barAttr, bar.barRow, kBarColumn);
    const int start = kBarColumn + titleOffset(bar, bar.currentMenu);
    const int titleLength = static_cast<int>(bar.menus[static_cast<std::size_t>(bar.currentMenu)].menuTitle.size());
    const int end = std::min(start + titleLength - 1, TextScreen::columns - 1);
    if (start <= end) {
        fillAttributes(ui, highlight ? bar.barHighlightAttr : bar.barAttr, bar.barRow, start, bar.barRow, end);
    }
}

// Index of the first item whose hot character is the key's character in
// upper case; -1 when none is (keys without a character match nothing).
int matchHotKey(const Menu& menu, KeyCode key) {
    const unsigned char character = asciiUpper(static_cast<unsigned char>(key & 0xFF));
    if (character == 0) return -1;
    for (int i = 0; i < menu.menuItemCount(); ++i) {
        if (hotCharacter(menu, i) == character) return i;
    }
    return -1;
}

// Opens the pull-downs in turn until an item is chosen (its index in the
// current menu) or the menu is left (-1).
int pullDownLoop(Ui& ui) {
    MenuBar& bar = ui.menuBar;
    for (;;) {
        drawBar(ui, true);
        Menu& menu = bar.menus[static_cast<std::size_t>(bar.currentMenu)];
        int x = 5 + titleOffset(bar, bar.currentMenu);
        while (x + menu.menuWidth + 1 > 78) --x;
        PopupHandle popup =
            openPopup(ui, {bar.barRow + 1, x - 1, bar.barRow + menu.menuItemCount() + 2, x + menu.menuWidth + 1},
                      {bar.pullDownAttr, bar.pullDownAttr, bar.barHighlightAttr, -1, false});
        if (!popup) {
            drawBar(ui, false);
            return -1;
        }
        // The list reads the items through a null-terminated array of their texts.
        std::vector<const char*> items;
        items.reserve(menu.menuItems.size() + 1);
        for (const std::string& item : menu.menuItems) items.push_back(item.c_str());
        items.push_back(nullptr);
        fillList(ui, *popup, items.data(), 0);
        int selection = menu.lastSelected;
        const int result =
            runList(ui, *popup, selection, [&menu](KeyCode key, int) { return matchHotKey(menu, key); });
        // A hot key moves the selection to its item, so the menu reopens there.
        menu.lastSelected = result >= 0 ? result : selection;
        drawBar(ui, false);
        closePopup(popup);
        if (result >= 0) return result;
        if (result == listResult(ListExit::right)) {
            bar.currentMenu = (bar.currentMenu + 1) % menuCount(bar);
        } else if (result == listResult(ListExit::left)) {
            bar.currentMenu = (bar.currentMenu + menuCount(bar) - 1) % menuCount(bar);
        } else {
            return -1;
        }
    }
}

}  // namespace

int registerMenu(Ui& ui, std::string title, std::vector<std::string> items, std::vector<std::int16_t> hotKeyPositions) {
    MenuBar& bar = ui.menuBar;
    if (menuCount(bar) >= maxMenus) return 1;
    // A position missing from the list leaves its item without a hot key.
    hotKeyPositions.resize(items.size(), -1);
    int longest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string& item = items[i];
        const int length = static_cast<int>(item.size());
        const int position = hotKeyPositions[i];
        if (position >= 0 && position < length) {
            item[static_cast<std::size_t>(position)] =
                static_cast<char>(asciiUpper(static_cast<unsigned char>(item[static_cast<std::size_t>(position)])));
        }
        longest = std::max(longest, length);
    }
    if (items.empty() || longest + 3 > 79) return 1;
    Menu menu;
    menu.menuTitle = std::move(title);
    menu.menuItems = std::move(items);
    menu.hotKeyPositions = std::move(hotKeyPositions);
    menu.menuWidth = longest + 3;
    menu.lastSelected = 0;
    bar.menus.push_back(std::move(menu));
    return 0;
}

void setMenuStyle(Ui& ui, int barRow, std::uint8_t barAttr, std::uint8_t barHighlightAttr,
                  std::uint8_t pullDownAttr) {
    MenuBar& bar = ui.menuBar;
    bar.barRow = barRow;
    bar.barAttr = barAttr;
    bar.barHighlightAttr = barHighlightAttr;
    bar.pullDownAttr = pullDownAttr;
}

int runMenu(Ui& ui, std::int16_t& menuState) {
    MenuBar& bar = ui.menuBar;
    if (menuCount(bar) == 0) return -1;
    bar.currentMenu = menuState >= 0 && menuState < menuCount(bar) ? menuState : 0;
    const CursorPosition saved = getCursorPosition(ui, 0);
    setCursorPosition(ui, 24, 80, 0);
    const int item = pullDownLoop(ui);
    setCursorPosition(ui, saved.row, saved.column, 0);
    menuState = static_cast<std::int16_t>(bar.currentMenu);
    if (item < 0) return -1;
    int result = item;
    for (int j = 0; j < bar.currentMenu; ++j) result += bar.menus[static_cast<std::size_t>(j)].menuItemCount();
    return result;
}

void clearMenus(Ui& ui) {
    ui.menuBar.menus.clear();
    ui.menuBar.currentMenu = 0;
}

int registeredMenuCount(const Ui& ui) { return menuCount(ui.menuBar); }
