#include "ui/colour_dialog.h"

#include <string>

#include "screen/color_scheme.h"
#include "app/config_file.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/menu_bar.h"
#include "ui/popup_window.h"


namespace {

// The roles in the dialog's order, with the ColorScheme word each one edits.
const char* const roleLabels[] = {
    "Normal Text  ", "Marked Block ", "Current Line ", "Prompt Line  ", "Prompt Frame ",
    "Entry Line   ", "Error Message", "Menu Text    ", "Menu Select  ", "Menu Frame   ",
    "Logo Text    ", "Logo Frame   ", "Header Line  ", "Footer Line  ", "Help Line    ",
    nullptr,
};
constexpr int roleWords[] = {7, 8, 9, 4, 5, 6, 3, 12, 13, 14, 1, 2, 10, 11, 15};

namespace Item {
constexpr int promptFrame = 4;
constexpr int logoText = 10;
constexpr int logoFrame = 11;
constexpr int headerLine = 12;
constexpr int footerLine = 13;
constexpr int helpLine = 14;
}  // namespace Item

constexpr std::uint8_t dot = 0xF9;
constexpr std::uint8_t checkMark = 0xFB;

void putCell(std::uint8_t character, std::uint8_t attribute, int row, int column) {
    putString(std::string(1, static_cast<char>(character)), attribute, row, column);
}

// Shows the role's new colour where the screen has a fixed place for it;
// the attributes change, the characters stay.
void preview(int item, std::uint8_t dialogTextAttr) {
    switch (item) {
        case Item::promptFrame:
            fillAttributes(attr(colorScheme.promptFrame), 5, 15, 21, 31);
            // The list was drawn in the prompt colour of the dialog's start.
            fillAttributes(dialogTextAttr, 6, 16, 20, 30);
            break;
        case Item::logoText:
            fillAttributes(attr(colorScheme.logoText), 1, 1, 2, 78);
            break;
        case Item::logoFrame:
            fillAttributes(attr(colorScheme.logoFrame), 0, 0, 3, 79);
            fillAttributes(attr(colorScheme.logoText), 1, 1, 2, 78);
            break;
        case Item::headerLine:
            fillAttributes(attr(colorScheme.headerLine), 4, 0, 4, 79);
            break;
        case Item::footerLine:
            fillAttributes(attr(colorScheme.footerLine), 24, 0, 24, 79);
            break;
        case Item::helpLine:
            fillAttributes(attr(colorScheme.helpLine), 23, 0, 23, 79);
            break;
        default:
            break;  // shown when the dialog closes
    }
}

}  // namespace

int pickColour(std::uint16_t& attribute, int top, int left, std::uint8_t dialogAttr) {
    PopupHandle window = openPopup(top, left, top + 9, left + 17, dialogAttr, dialogAttr, dialogAttr, 0, false);
    if (!window) return 1;
    setPopupTitle(*window, "Colors");

    const int firstRow = top + 1;
    const int firstColumn = left + 1;
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            putCell(dot, static_cast<std::uint8_t>(foreground + 16 * background), firstRow + background,
                    firstColumn + foreground);
        }
    }
    int background = (attribute >> 4) & 0x07;
    int foreground = attribute & 0x0F;
    // The first mark carries the whole attribute, so a blinking role blinks.
    putCell(checkMark, static_cast<std::uint8_t>(attribute & 0xFF), firstRow + background, firstColumn + foreground);

    auto moveTo = [&](int newBackground, int newForeground) {
        putCell(dot, static_cast<std::uint8_t>(foreground + 16 * background), firstRow + background,
                firstColumn + foreground);
        background = newBackground;
        foreground = newForeground;
        putCell(checkMark, static_cast<std::uint8_t>(foreground + 16 * background), firstRow + background,
                firstColumn + foreground);
    };

    for (;;) {
        switch (readKey()) {
            case Key::Up:
                moveTo((background + 7) % 8, foreground);
                break;
            case Key::Down:
                moveTo((background + 1) % 8, foreground);
                break;
            case Key::Left:
                moveTo(background, (foreground + 15) % 16);
                break;
            case Key::Right:
                moveTo(background, (foreground + 1) % 16);
                break;
            case Key::Enter:
                attribute = static_cast<std::uint16_t>(foreground + 16 * background);
                return 0;
            case Key::Esc:
                return 1;
            default:
                break;
        }
    }
}

void runColourDialog() {
    const std::uint8_t dialogTextAttr = attr(colorScheme.promptLine);
    PopupHandle window = openPopup(5, 15, 21, 31, dialogTextAttr, attr(colorScheme.promptFrame),
                                   attr(colorScheme.menuSelect), 0, false);
    if (!window) return;
    setPopupTitle(*window, " Colors ");
    fillList(*window, roleLabels, 0);

    int selection = 0;
    // Enter, and also Left, Right and F10, act on the highlighted role.
    while (runList(*window, selection) != ListExit::escape) {
        pickColour(colorScheme.word(roleWords[selection]), 12, 42, attr(colorScheme.promptLine));
        preview(selection, dialogTextAttr);
    }
    closePopup(window);

    setMenuStyle(5, attr(colorScheme.menuText), attr(colorScheme.menuSelect), attr(colorScheme.menuFrame));
    if (recolourTableWindows) recolourTableWindows();
}
