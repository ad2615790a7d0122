/*
 * Gives TextScreen its out-of-line blanking; each cell becomes Cell's default.
 */
#include "screen/text_screen.h"

void TextScreen::blank() { cells.fill(Cell{}); }
