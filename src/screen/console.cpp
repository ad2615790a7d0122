/*
 * Keeps the one installed Console behind a global pointer, next to a plain handler function and a
 * blank text screen that are kept apart from any Console.
 */
#include "screen/console.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Only installConsole sets or swaps this pointer, and console() aborts while it is null.
Console* installed = nullptr;
void (*terminationHandler)() = nullptr;
}  // namespace

void setTerminationHandler(void (*handler)()) { terminationHandler = handler; }

void runTerminationHandler() {
    if (terminationHandler) terminationHandler();
}

TextScreen& videoMemory() {
    static TextScreen screen = [] {
        TextScreen s;
        // Blanked once, on first use.
        s.blank();
        return s;
    }();
    return screen;
}

void TextScreen::blank() {
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        // Even bytes hold the character and odd bytes the attribute: 0x07 is foreground 7 on
        // background 0.
        cells[i + 1] = 0x07;
    }
}

Console& console() {
    if (!installed) {
        std::fputs("tabulon: no console installed\n", stderr);
        std::abort();
    }
    return *installed;
}

Console* installConsole(Console* console) {
    // The previous console is returned so that a caller can put it back.
    Console* previous = installed;
    installed = console;
    return previous;
}
