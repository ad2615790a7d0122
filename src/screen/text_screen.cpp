#include "screen/text_screen.h"

void TextScreen::blank() {
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
}
