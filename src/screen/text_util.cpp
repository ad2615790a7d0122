/*
 * Thin wrappers route the keyboard, sound and delays through the session's Console, and small
 * helpers pad, trim and centre the texts of prompts.
 */
#include "screen/text_util.h"

#include <cstring>

#include "screen/screen.h"

// The console is given the video buffer first, so whatever was drawn since the last read is on the
// terminal before the wait begins.
KeyCode readKey(Screen& screen) {
    screen.console.present(screen.video());
    return screen.console.readKey();
}

KeyCode peekKey(Screen& screen) { return screen.console.peekKey(); }

void tone(Screen& screen, int hertz, int milliseconds) { screen.console.tone(hertz, milliseconds); }

void delay(Screen& screen, int milliseconds) { screen.console.delay(milliseconds); }

void refusalBeep(Screen& screen) { screen.console.tone(880, 60); }

void trimRight(char* text) {
    const std::size_t length = std::strlen(text);
    if (length == 0) return;
    // Stopping the scan at index 0 is what keeps the first character: "   " becomes " ", not an
    // empty string.
    std::size_t position = length - 1;
    while (position > 0 && (text[position] == ' ' || text[position] == '\0')) --position;
    text[position + 1] = '\0';
}

void trimRight(std::string& text) {
    if (text.empty()) return;
    std::size_t position = text.size() - 1;
    while (position > 0 && (text[position] == ' ' || text[position] == '\0')) --position;
    text.resize(position + 1);
}

std::string centreText(std::string_view text) {
    // Example: a 10-character text gets 35 blanks on each side, 80 in all; with 11 characters 40 -
    // 11 / 2 is also 35, giving 81.
    const std::string margin = repeatChar(' ', 40 - static_cast<int>(text.size()) / 2);
    return margin + std::string(text) + margin;
}

int fillBlanks(char* buffer, int n) {
    if (n <= 0) return n - 1;
    std::memset(buffer, ' ', static_cast<std::size_t>(n - 1));
    buffer[n - 1] = '\0';
    return n - 1;
}

std::string repeatChar(char character, int count) {
    if (count < 0 || count > 255) count = 255;
    return std::string(static_cast<std::size_t>(count), character);
}
