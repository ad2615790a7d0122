// Text screen primitives: characters and attributes written straight into the
// cell buffer, frames, rectangles, the cursor, the stack of saved screens and
// the one-line editor behind every prompt. Coordinates are absolute screen
// rows 0-24 and columns 0-79; nothing here clips.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/line_cursor.h"
#include "screen/rect.h"
#include "screen/text_screen.h"

// Frame characters: 0 single, 1 double, 2 double horizontal, 3 double
// vertical, 4 light shade (move/resize outline), 5 medium shade.
using FrameStyle = int;

struct CursorPosition {
    int row;
    int column;
};
struct CursorShape {
    int start;
    int end;
};

// The screen layer's part of a session: the console door (whose video memory
// every primitive writes), the stack of saved screens and the user's own
// cursor, kept to be given back at the end. Every layer above extends it.
struct Screen {
    explicit Screen(Console& console) : console(console) {}
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    TextScreen& video() { return console.videoMemory(); }
    const TextScreen& video() const { return console.videoMemory(); }

    Console& console;
    std::vector<std::unique_ptr<TextScreen::Cells>> savedScreens;
    CursorPosition userCursor{0, 0};
    CursorShape userCursorShape{6, 7};
};

// The six characters of a frame style: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical. A style outside 0-5 is style 0.
const std::uint8_t* frameCharacters(FrameStyle style);

// Writes text (the program's own texts: CP437 bytes, each shown as its PC
// character) from (row, column), running on into the next row past column
// 79 and stopping at the last cell. A column below 0 centres the text:
// column 40 - length / 2.
void putString(Screen& screen, std::string_view text, std::uint8_t attribute, int row, int column);
// As putString without centring, writing at most n - 1 characters.
void putStringLimited(Screen& screen, std::string_view text, std::uint8_t attribute, int row, int column, int n);
// As putString for Unicode text (a table's values, file names), a character a
// cell; each cell shows shownCharacter of its character.
void putText(Screen& screen, std::u32string_view text, std::uint8_t attribute, int row, int column);
// Frame characters on the border of the rectangle; attributes stay.
void drawFrame(Screen& screen, int top, int left, int bottom, int right, FrameStyle style);
// Blanks the rectangle (inclusive) with attribute 0x07 or the one given.
void clearRect(Screen& screen, int top, int left, int bottom, int right, std::uint8_t attribute = 0x07);
// Attribute of every cell of the rectangle; characters stay.
void fillAttributes(Screen& screen, std::uint8_t attribute, int top, int left, int bottom, int right);
// Character (a CP437 byte) of every cell of the rectangle; attributes stay.
void fillCharacters(Screen& screen, std::uint8_t character, int top, int left, int bottom, int right);

struct VideoModeInfo {
    int mode;
    int columns;
    int page;
};
VideoModeInfo getVideoMode(const Screen& screen);

// Only display page 0 exists; the page arguments are kept for the callers.
CursorPosition getCursorPosition(const Screen& screen, int page = 0);
void setCursorPosition(Screen& screen, int row, int column, int page = 0);
// Parks the cursor at row 25, column 80, just off the screen.
void hideCursor(Screen& screen);
CursorShape getCursorShape(const Screen& screen);
void setCursorShape(Screen& screen, int start, int end);

// The stack of saved whole screens, at most 9 deep.
inline constexpr int screenStackLimit = 9;
// 0 saved, 1 the stack already holds 9 screens, 2 no memory.
int pushScreen(Screen& screen);
// Copies the top screen back, removing it when pop is set. 0, or 3 when empty.
int restoreScreen(Screen& screen, bool pop);
int screenStackDepth(const Screen& screen);
// Drops every saved screen.
void clearScreenStack(Screen& screen);

// Saves the user's screen, cursor position and cursor shape; given back by
// restoreUserScreen on every way out of the program.
void saveUserScreen(Screen& screen);
void restoreUserScreen(Screen& screen);

// Announces, for as long as it lives, what the key reads wait for: a
// question's text or a prompt's name (Console::keyWait). An empty text says
// that any key will do (a message box). The announcement before it is back
// when it goes.
class KeyWait {
public:
    KeyWait(Screen& screen, std::string wait);
    ~KeyWait();
    KeyWait(const KeyWait&) = delete;
    KeyWait& operator=(const KeyWait&) = delete;

private:
    Console& console_;
    std::string previous_;
};

// What the line editor takes: printable ASCII only, or any printable
// character, the buffer then holding UTF-8 text (names of files).
enum class LineText { ascii, utf8 };

// How the line editor was left: by Esc, Enter, F10, Up or Down.
enum class LineExit { escape = -1, enter = 0, f10 = 1, up = 3, down = 4 };

// Edits buffer[0 .. width-2] in place on the screen in the field (row,
// column, width); the editor types over what is there and never writes the
// terminator. Returns the key that left it.
// With LineText::utf8 the buffer holds UTF-8 text and each character takes
// one cell: width - 1 cells are edited, and a character is taken while the
// line's UTF-8 bytes (trailing blanks aside) fit in width - 1 bytes; the
// buffer gets them padded with blanks.
// While it waits for keys it announces the prompt (KeyWait): the one its
// caller announced, else the label on its row left of the field, up to a
// frame ("Name of file to SAVE").
[[nodiscard]] LineExit inputLine(Screen& screen, char* buffer, std::uint8_t attribute, RowSpan field,
                                 LineText text = LineText::ascii, const LineFilter& takes = {});
