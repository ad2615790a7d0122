#include "screen/text_util.h"

#include <cstring>

#include "screen/console.h"

KeyCode readKey() {
    console().present(videoMemory());
    return console().readKey();
}

KeyCode peekKey() { return console().peekKey(); }

void tone(int hertz, int milliseconds) { console().tone(hertz, milliseconds); }

void delay(int milliseconds) { console().delay(milliseconds); }

void trimRight(char* text) {
    const std::size_t length = std::strlen(text);
    if (length == 0) return;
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
