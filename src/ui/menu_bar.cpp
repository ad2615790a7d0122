#include "ui/menu_bar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/popup_window.h"

namespace {

struct Menu {
    const char* menuTitle = nullptr;
    char* const* menuItems = nullptr;
    const std::int16_t* hotKeyPositions = nullptr;
    int menuItemCount = 0;
    int menuWidth = 0;  // longest item + 3
    int lastSelected = 0;
};

std::array<Menu, maxMenus> menus;
int menuCount = 0;
int currentMenu = 0;

int barRow = 5;
std::uint8_t barAttr = 0x07;
std::uint8_t barHighlightAttr = 0x70;
std::uint8_t pullDownAttr = 0x07;

constexpr int kBarColumn = 7;
constexpr const char* kTitleGap = "   ";
constexpr int kTitleGapLength = 3;

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// The hot-key character of item i, or 0 when it has none.
unsigned char hotCharacter(const Menu& menu, int i) {
    const char* item = menu.menuItems[i];
    const int position = menu.hotKeyPositions[i];
    if (position < 0 || static_cast<std::size_t>(position) >= std::strlen(item)) return 0;
    return upper(static_cast<unsigned char>(item[position]));
}

// Column of menu k's title in the bar, counted from the bar's start.
int titleOffset(int k) {
    int offset = 0;
    for (int j = 0; j < k; ++j) offset += static_cast<int>(std::strlen(menus[j].menuTitle)) + kTitleGapLength;
    return offset;
}

void drawBar(bool highlight) {
    std::string line;
    for (int k = 0; k < menuCount; ++k) {
        if (k > 0) line += kTitleGap;
        line += menus[k].menuTitle;
    }
    // A bar longer than the row is cut at its end rather than run on.
    const int room = TextScreen::columns - kBarColumn;
    if (static_cast<int>(line.size()) > room) line.resize(static_cast<std::size_t>(room));
    putString(line, barAttr, barRow, kBarColumn);
    const int start = kBarColumn + titleOffset(currentMenu);
    const int end = std::min(start + static_cast<int>(std::strlen(menus[currentMenu].menuTitle)) - 1,
                             TextScreen::columns - 1);
    if (start <= end) fillAttributes(highlight ? barHighlightAttr : barAttr, barRow, start, barRow, end);
}

// Index of the first item whose hot character is the key's character in
// upper case; -1 when none is (keys without a character match nothing).
int matchHotKey(const Menu& menu, KeyCode key) {
    const unsigned char character = upper(static_cast<unsigned char>(key & 0xFF));
    if (character == 0) return -1;
    for (int i = 0; i < menu.menuItemCount; ++i) {
        if (hotCharacter(menu, i) == character) return i;
    }
    return -1;
}

// Opens the pull-downs in turn until an item is chosen (its index in
// currentMenu) or the menu is left (-1).
int pullDownLoop() {
    for (;;) {
        drawBar(true);
        Menu& menu = menus[currentMenu];
        int x = 5 + titleOffset(currentMenu);
        while (x + menu.menuWidth + 1 > 78) --x;
        PopupHandle popup = openPopup(barRow + 1, x - 1, barRow + menu.menuItemCount + 2, x + menu.menuWidth + 1,
                                      pullDownAttr, pullDownAttr, barHighlightAttr, -1, false);
        if (!popup) {
            drawBar(false);
            return -1;
        }
        fillList(*popup, menu.menuItems, 0);
        int selection = menu.lastSelected;
        const int result = runList(*popup, selection, [&menu](KeyCode key, int) { return matchHotKey(menu, key); });
        // A hot key moves the selection to its item, so the menu reopens there.
        menu.lastSelected = result >= 0 ? result : selection;
        drawBar(false);
        closePopup(popup);
        if (result >= 0) return result;
        if (result == ListExit::right) {
            currentMenu = (currentMenu + 1) % menuCount;
        } else if (result == ListExit::left) {
            currentMenu = (currentMenu + menuCount - 1) % menuCount;
        } else {
            return -1;
        }
    }
}

struct ProgramItem {
    const char* text;
    std::int16_t hotKey;
};

struct ProgramMenu {
    const char* title;
    std::vector<ProgramItem> items;
};

// The item texts are stored as shown, trailing blanks included; registration
// makes each hot character upper case.
const std::vector<ProgramMenu>& programMenuTexts() {
    static const std::vector<ProgramMenu> texts = {
        {"File",
         {{"open File   ", 0},
          {"close File  ", 0},
          {"save as text", 0},
          {"view Index  ", 0},
          {"help        ", 0},
          {"shell       ", 1},
          {"quit        ", 0}}},
        {"Window", {{"previous", 0}, {"next    ", 0}, {"goto    ", 0}, {"resize  ", 0}, {"move    ", 0}}},
        {"Edit",
         {{"cut field           ", 0},
          {"paste field         ", 0},
          {"edit current record ", 0},
          {"append record       ", 0},
          {"change order        ", 7},
          {"delete/recall record", 0}}},
        {"Goto",
         {{"goto any record ", 0},
          {"top of file     ", 0},
          {"bottom of file  ", 0},
          {"top of screen   ", 2},
          {"bottom of screen", 5}}},
        {"Block",
         {{"mark beginning block", 5},
          {"mark ending block   ", 5},
          {"mark all records    ", 5},
          {"hide/display block  ", 0},
          {"delete marked block ", 0},
          {"recall marked block ", 0},
          {"copy marked block   ", 0},
          {"print marked block  ", 0}}},
        {"Search",
         {{"sort file      ", 0},
          {"search file    ", 1},
          {"search next    ", 2},
          {"filter file    ", 0},
          {"filter next    ", 1},
          {"show expression", 1}}},
        {"Options",
         {{"get info      ", 0},
          {"print info    ", 0},
          {"copy structure", 0},
          {"change color  ", 1},
          {"load config   ", 0},
          {"save config   ", 0}}},
        {"Math",
         {{"calculator          ", 0},
          {"max & min           ", 0},
          {"sum & mean          ", 0},
          {"std. dev. & variance", 1},
          {"mode                ", 0},
          {"change graph title  ", 1},
          {"draw line graph     ", 5},
          {"draw bar graph      ", 5},
          {"draw stack graph    ", 7},
          {"draw HILO graph     ", 6},
          {"draw cubic spline  ", 12}}},
    };
    return texts;
}

// The program's menus in writable storage that lives for the whole run (the
// menu table points into it): item strings, their null-terminated pointer
// arrays and the hot-key positions.
struct ProgramMenuStorage {
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<char*>> pointers;
    std::vector<std::vector<std::int16_t>> hotKeys;

    ProgramMenuStorage() {
        const std::vector<ProgramMenu>& source = programMenuTexts();
        texts.resize(source.size());
        pointers.resize(source.size());
        hotKeys.resize(source.size());
        for (std::size_t m = 0; m < source.size(); ++m) {
            for (const ProgramItem& item : source[m].items) {
                texts[m].emplace_back(item.text);
                hotKeys[m].push_back(item.hotKey);
            }
            for (std::string& text : texts[m]) pointers[m].push_back(text.data());
            pointers[m].push_back(nullptr);
        }
    }
};

}  // namespace

int registerMenu(const char* title, char* const* items, const std::int16_t* hotKeyPositions) {
    if (menuCount >= maxMenus || title == nullptr || items == nullptr || hotKeyPositions == nullptr) return 1;
    int count = 0;
    int longest = 0;
    for (; items[count] != nullptr; ++count) {
        char* item = items[count];
        const int length = static_cast<int>(std::strlen(item));
        const int position = hotKeyPositions[count];
        if (position >= 0 && position < length) {
            item[position] = static_cast<char>(upper(static_cast<unsigned char>(item[position])));
        }
        longest = std::max(longest, length);
    }
    if (count == 0 || longest + 3 > 79) return 1;
    Menu& menu = menus[static_cast<std::size_t>(menuCount)];
    menu.menuTitle = title;
    menu.menuItems = items;
    menu.hotKeyPositions = hotKeyPositions;
    menu.menuItemCount = count;
    menu.menuWidth = longest + 3;
    menu.lastSelected = 0;
    ++menuCount;
    return 0;
}

void setMenuStyle(int row, std::uint8_t textAttr, std::uint8_t highlightAttr, std::uint8_t menuAttr) {
    barRow = row;
    barAttr = textAttr;
    barHighlightAttr = highlightAttr;
    pullDownAttr = menuAttr;
}

int runMenu(std::int16_t& menuState) {
    if (menuCount == 0) return -1;
    currentMenu = menuState >= 0 && menuState < menuCount ? menuState : 0;
    const CursorPosition saved = getCursorPosition(0);
    setCursorPosition(24, 80, 0);
    const int item = pullDownLoop();
    setCursorPosition(saved.row, saved.column, 0);
    menuState = static_cast<std::int16_t>(currentMenu);
    if (item < 0) return -1;
    int result = item;
    for (int j = 0; j < currentMenu; ++j) result += menus[j].menuItemCount;
    return result;
}

int registerProgramMenus() {
    static ProgramMenuStorage storage;
    const std::vector<ProgramMenu>& source = programMenuTexts();
    if (menuCount + static_cast<int>(source.size()) > maxMenus) return 1;
    for (std::size_t m = 0; m < source.size(); ++m) {
        if (registerMenu(source[m].title, storage.pointers[m].data(), storage.hotKeys[m].data()) != 0) return 1;
    }
    return 0;
}

void clearMenus() {
    menus = {};
    menuCount = 0;
    currentMenu = 0;
}

int registeredMenuCount() { return menuCount; }
