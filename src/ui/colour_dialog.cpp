/*
 * Lets the user recolour each screen role from a list, picking a colour from a 16 by 8 grid of
 * foreground and background combinations. runColourDialog keeps the list open; each choice calls
 * pickColour on the ColorScheme word that roleWords maps the selected row to, and pickColour
 * writes that attribute in place only when Enter is pressed. preview then repaints the roles that
 * have fixed screen areas. Once the list is closed, the menu style is rebuilt from the edited
 * scheme and the optional repaint callback redraws everything else.
 */
#include "ui/colour_dialog.h"

#include <string>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/menu_bar.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// The roles in the dialog's order, with the ColorScheme word each one edits.
const char* const roleLabels[] = {
    "Normal Text  ", "Marked Block ", "Current Line ", "Prompt Line  ", "Prompt Frame ",
    "Entry Line   ", "Error Message", "Menu Text    ", "Menu Select  ", "Menu Frame   ",
    "Logo Text    ", "Logo Frame   ", "Header Line  ", "Footer Line  ", "Help Line    ",
    nullptr,
};
// Indexed by the list selection, in step with the 15 labels of roleLabels; the order of the
// ColorScheme words differs from the order in the dialog.
constexpr int roleWords[] = {7, 8, 9, 4, 5, 6, 3, 12, 13, 14, 1, 2, 10, 11, 15};

namespace Item {
// These are positions in roleLabels: 4 is "Prompt Frame", and 10 to 14 run from "Logo Text" to
// "Help Line".
constexpr int promptFrame = 4;
constexpr int logoText = 10;
constexpr int logoFrame = 11;
constexpr int headerLine = 12;
constexpr int footerLine = 13;
constexpr int helpLine = 14;
}  // namespace Item

constexpr std::uint8_t dot = 0xF9;
constexpr std::uint8_t checkMark = 0xFB;

void putCell(Screen& screen, std::uint8_t character, std::uint8_t attribute, int row, int column) {
    putString(screen, std::string(1, static_cast<char>(character)), attribute, row, column);
}

// Shows the role's new colour where the screen has a fixed place for it;
// the attributes change, the characters stay.
void preview(Ui& ui, int item, std::uint8_t dialogTextAttr) {
    const ColorScheme& colors = ui.colors;
    switch (item) {
        case Item::promptFrame:
            // This rectangle is the dialog's own popup from runColourDialog, so the frame shows
            // the new colour at once while its interior is reset.
            fillAttributes(ui, attr(colors.promptFrame), 5, 15, 21, 31);
            // The list was drawn in the prompt colour of the dialog's start.
            fillAttributes(ui, dialogTextAttr, 6, 16, 20, 30);
            break;
        case Item::logoText:
            fillAttributes(ui, attr(colors.logoText), 1, 1, 2, 78);
            break;
        case Item::logoFrame:
            fillAttributes(ui, attr(colors.logoFrame), 0, 0, 3, 79);
            // The frame fill also covers the logo's inside, so the logo text colour is laid over
            // it again.
            fillAttributes(ui, attr(colors.logoText), 1, 1, 2, 78);
            break;
        case Item::headerLine:
            fillAttributes(ui, attr(colors.headerLine), 4, 0, 4, 79);
            break;
        case Item::footerLine:
            fillAttributes(ui, attr(colors.footerLine), 24, 0, 24, 79);
            break;
        case Item::helpLine:
            fillAttributes(ui, attr(colors.helpLine), 23, 0, 23, 79);
            break;
        default:
            break;  // shown when the dialog closes
    }
}

}  // namespace

// Returns 0 after storing the chosen attribute, or 1 on Esc or when the popup cannot open; in
// those two cases the attribute is left untouched.
int pickColour(Ui& ui, std::uint16_t& attribute, int top, int left, std::uint8_t dialogAttr) {
    PopupHandle window = openPopup(ui, {top, left, top + 9, left + 17}, messageStyle(dialogAttr));
    if (!window) return 1;
    setPopupTitle(ui, *window, "Colors");

    const int firstRow = top + 1;
    const int firstColumn = left + 1;
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            // Each dot is drawn in the colour it stands for: foreground 14 on background 1 gives
            // attribute 14 + 16 × 1 = 30.
            putCell(ui, dot, static_cast<std::uint8_t>(foreground + 16 * background), firstRow + background,
                    firstColumn + foreground);
        }
    }
    // Only three background bits give the starting row, so a blink bit does not move it: attribute
    // 0x9E starts at background 1, foreground 14.
    int background = (attribute >> 4) & 0x07;
    int foreground = attribute & 0x0F;
    // The first mark carries the whole attribute, so a blinking role blinks.
    putCell(ui, checkMark, static_cast<std::uint8_t>(attribute & 0xFF), firstRow + background,
            firstColumn + foreground);

    auto moveTo = [&](int newBackground, int newForeground) {
        // The cell being left is drawn as a dot again in its own colour before the mark moves, so
        // the grid stays whole; the moved mark has no blink bit.
        putCell(ui, dot, static_cast<std::uint8_t>(foreground + 16 * background), firstRow + background,
                firstColumn + foreground);
        background = newBackground;
        foreground = newForeground;
        putCell(ui, checkMark, static_cast<std::uint8_t>(foreground + 16 * background), firstRow + background,
                firstColumn + foreground);
    };

    const KeyWait wait(ui, "the colours of an item");
    for (;;) {
        switch (readKey(ui)) {
            case Key::Up:
                // Adding 7 rather than subtracting 1 keeps the row within 0 to 7, so Up from row 0
                // wraps around to row 7.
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
                // The stored value is at most 15 + 16 × 7 = 127, so a blink bit or any higher bits
                // of the old attribute are cleared.
                attribute = static_cast<std::uint16_t>(foreground + 16 * background);
                return 0;
            case Key::Esc:
                return 1;
            default:
                break;
        }
    }
}

void runColourDialog(Ui& ui, const std::function<void()>& repaint) {
    // This is captured before any edit so that preview can restore the list in the colour it was
    // drawn in, even after Prompt Line itself has been changed.
    const std::uint8_t dialogTextAttr = attr(ui.colors.promptLine);
    PopupHandle window = openPopup(ui, {5, 15, 21, 31}, listStyle(ui.colors));
    if (!window) return;
    setPopupTitle(ui, *window, " Colors ");
    fillList(ui, *window, roleLabels, 0);

    const KeyWait wait(ui, listWait(" Colors "));
    int selection = 0;
    // Enter, and also Left, Right and F10, act on the highlighted role.
    while (runList(ui, *window, selection) != listResult(ListExit::escape)) {
        // The returned result is not checked: after Esc the word is unchanged and preview simply
        // repaints the old colour. The grid takes the current prompt colour, so a changed Prompt
        // Line shows in the next grid.
        pickColour(ui, ui.colors.word(roleWords[selection]), 12, 42, attr(ui.colors.promptLine));
        preview(ui, selection, dialogTextAttr);
    }
    closePopup(window);

    // Roles without a fixed preview area show their new colours only from this point, through the
    // rebuilt menu style and the repaint callback.
    setMenuStyle(ui, 5, attr(ui.colors.menuText), attr(ui.colors.menuSelect), attr(ui.colors.menuFrame));
    if (repaint) repaint();
}
