#include "app/title_screen.h"

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/status_row.h"
#include "ui/ui.h"

void drawTitle(Ui& ui) {
    const ColorScheme& colors = ui.colors;
    // The centred line is one cell longer than the row; its last blank lands
    // on row 2, column 0, where the frame goes next.
    putString(ui, centreText(titleText), attr(colors.logoText), 1, 0);
    drawFrame(ui, 0, 0, 3, 79, 2);
    fillAttributes(ui, attr(colors.logoFrame), 0, 0, 3, 79);
    fillAttributes(ui, attr(colors.logoText), 1, 1, 2, 78);
    putString(ui, "Current :", attr(colors.headerLine), 4, 4);
    putString(ui, "Total :", attr(colors.headerLine), 4, 65);
    fillAttributes(ui, attr(colors.headerLine), 4, 0, 4, 79);
    showKeyHelp(ui, keyHelpNormal);
}
