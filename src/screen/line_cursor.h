// The plain models behind the line editors: a line of text, a cursor in it,
// and what a key does to them. The screen code only draws what the model
// holds. Shared here by every editor: the shifts of a fixed-length line
// (a delete pulls the rest left and a blank enters at its end; an insert
// pushes the rest right and the last character falls off), and the word
// moves and word delete (Ctrl-Left, Ctrl-Right, Ctrl-T) over runs of
// non-blanks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "screen/key_codes.h"

namespace lineText {

template <typename Text>
bool blankAt(const Text& text, std::size_t at) {
    return text[at] == ' ';
}

// Deletes the character at `at` of the first `end` characters: those after
// it move one place left and a blank enters at end - 1.
template <typename Text>
void deleteAt(Text& text, std::size_t at, std::size_t end) {
    text.erase(at, 1);
    text.insert(end - 1, 1, ' ');
}

// Inserts `character` at `at` of the first `end` characters: those from `at`
// on move one place right and the one at end - 1 falls off.
template <typename Text, typename Character>
void insertAt(Text& text, std::size_t at, std::size_t end, Character character) {
    text.erase(end - 1, 1);
    text.insert(at, 1, character);
}

// Where Ctrl-Right from `at` (inside the text) stops: past the run of the
// kind (blank or not) at `at` and, after a word, past the blanks that follow
// it. That is the first character of the next word, or text.size().
template <typename Text>
std::size_t wordRight(const Text& text, std::size_t at) {
    const bool blank = blankAt(text, at);
    while (at < text.size() && blankAt(text, at) == blank) ++at;
    if (!blank) {
        while (at < text.size() && blankAt(text, at)) ++at;
    }
    return at;
}

// Where Ctrl-Left from `at` (1 .. size - 1) stops: the first character of
// the word the cursor is in, or of the word before when it stands at a
// word's start or on blanks.
template <typename Text>
std::size_t wordLeft(const Text& text, std::size_t at) {
    if (blankAt(text, at - 1)) --at;
    const bool blank = blankAt(text, at);
    while (blankAt(text, at) == blank && at > 0) --at;
    if (blank) {
        while (!blankAt(text, at) && at > 0) --at;
    }
    if (blankAt(text, at)) ++at;
    return at;
}

// How many deletes at `at` (inside the text) Ctrl-T makes: the run of the
// kind at `at`, and after a word one more for the blank that follows it.
template <typename Text>
std::size_t wordDeletes(const Text& text, std::size_t at) {
    const bool blank = blankAt(text, at);
    std::size_t run = 0;
    while (at + run < text.size() && blankAt(text, at + run) == blank) ++run;
    return blank ? run : run + 1;
}

}  // namespace lineText

// What a key did to a line under InputLineCursor or GraphLineCursor.
struct LineKeyEffect {
    bool changed = false;  // the character at `changedAt` is new
    std::size_t changedAt = 0;
    bool refused = false;  // the key could not act here: a beep
};

// The prompt line editor's model: a line of cells, typed over from the left
// end (there is no insert mode). Backspace blanks the cell before the cursor
// and moves onto it, Left and Right move (Right stops on the last cell, which
// only typing leaves), a typed character goes into the cell at the cursor.
// Plain text takes the printable ASCII characters; UTF-8 text any character
// whose bytes still fit in `bytes` (blanks at the end aside), else refused.
// Other keys change nothing.
// Which typed characters a UTF-8 line takes (those a table's code page
// holds, say); the others only beep. Empty: every printable character.
using LineFilter = std::function<bool(char32_t character)>;

class InputLineCursor {
public:
    InputLineCursor(std::u32string line, bool utf8, std::size_t bytes, LineFilter takes = {});

    LineKeyEffect press(KeyCode key);

    std::size_t position() const { return position_; }
    const std::u32string& line() const { return line_; }

private:
    bool type(KeyCode key, LineKeyEffect& effect);

    std::u32string line_;
    bool utf8_;
    std::size_t bytes_;
    LineFilter takes_;
    std::size_t position_ = 0;
};

// The UTF-8 bytes of the line without its trailing blanks.
std::size_t usedUtf8Bytes(const std::u32string& line);

// The graphics screen's line editor model: the first `length` characters of
// the text are edited; the cursor runs from 0 to `length`. Backspace and Del
// pull the rest left, Left, Right, Home and End move, Ins toggles insert
// mode, and a printable character is typed over or inserted (the last
// character falling off). Backspace and Left at the start, Del, Right and
// typing at the end, and keys without a printable character are refused.
class GraphLineCursor {
public:
    GraphLineCursor(std::string text, std::size_t length, bool insert);

    LineKeyEffect press(KeyCode key);

    std::size_t position() const { return position_; }
    bool insert() const { return insert_; }
    const std::string& text() const { return text_; }

private:
    bool type(KeyCode key);

    std::string text_;
    std::size_t length_;
    bool insert_;
    std::size_t position_ = 0;
};
