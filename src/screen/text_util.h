// Keyboard access and the small text helpers of the prompts and screens.
#pragma once

#include <string>
#include <string_view>

#include "screen/key_codes.h"

struct Screen;

// Brings the terminal up to date, waits for a key and takes it.
KeyCode readKey(Screen& screen);
// The waiting key, left waiting; 0 when none waits.
KeyCode peekKey(Screen& screen);
// A tone on the terminal (a bell) and a delay that first shows the screen.
void tone(Screen& screen, int hertz, int milliseconds);
void delay(Screen& screen, int milliseconds);
// The short tone of a key refused (a character a field cannot hold).
void refusalBeep(Screen& screen);

// Removes trailing blanks (and NULs) in place; the first character always stays.
void trimRight(char* text);
void trimRight(std::string& text);
// Text centred in 80 columns: k = 40 - length / 2 blanks, the text, k blanks.
std::string centreText(std::string_view text);
// n - 1 blanks and a terminator; returns n - 1. Writes nothing for n <= 0.
int fillBlanks(char* buffer, int n);
// count copies of character, at most 255; a negative count gives 255.
std::string repeatChar(char character, int count);
