#include "app/title_screen.h"

#include <algorithm>
#include <string>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/text_util.h"

void drawTitle() {
    // The centred line is one cell longer than the row; its last blank lands
    // on row 2, column 0, where the frame goes next.
    putString(centreText(titleText), attr(colorScheme.logoText), 1, 0);
    drawFrame(0, 0, 3, 79, 2);
    fillAttributes(attr(colorScheme.logoFrame), 0, 0, 3, 79);
    fillAttributes(attr(colorScheme.logoText), 1, 1, 2, 78);
    putString("Current :", attr(colorScheme.headerLine), 4, 4);
    putString("Total :", attr(colorScheme.headerLine), 4, 65);
    fillAttributes(attr(colorScheme.headerLine), 4, 0, 4, 79);
    showKeyHelp(keyHelpNormal);
}

void showKeyHelp(std::string_view text) { putString(text, attr(colorScheme.footerLine), 24, 0); }

void writeStatusNumber(int column, std::int64_t number) {
    std::string text = std::to_string(number);
    // At least four columns; the current record number's place ends before
    // the file name, the record count's at the row's end.
    const int end = column < StatusColumn::fileName ? StatusColumn::fileName - 1 : 79;
    const std::size_t width = static_cast<std::size_t>(std::max(end - column + 1, 4));
    text.resize(std::max(text.size(), width), ' ');
    // Never run on into the window area below.
    if (column + text.size() > 80) text.resize(static_cast<std::size_t>(80 - column));
    putString(text, attr(colorScheme.headerLine), 4, column);
}

void writeStatusFileName(std::string_view name) {
    putString(std::string(39, ' '), attr(colorScheme.headerLine), 4, StatusColumn::fileName);
    putString(name.substr(0, 38), attr(colorScheme.headerLine), 4, StatusColumn::fileName);
}
