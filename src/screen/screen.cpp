/*
 * Draws into the text screen a Screen holds: strings, frames and filled rectangles, each write
 * clipped to the cell grid, plus the cursor position and shape. A stack of saved cell copies lets
 * callers save and restore the screen contents, and saveUserScreen and restoreUserScreen pair that
 * with the cursor. inputLine runs the prompt line editor. It reads keys, hands editing keys to an
 * InputLineCursor, redraws the one cell each change touches, and on Esc, Enter, F10, Up or Down
 * puts the cursor back and returns. While it runs, a KeyWait names what the program waits for.
 */
#include "screen/screen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/line_cursor.h"
#include "screen/text_util.h"
#include "screen/unicode.h"

namespace {

// One row per FrameStyle. drawFrame reads a row's six entries as the top-left, top-right,
// bottom-left and bottom-right corners, then the horizontal edge, then the vertical edge.
constexpr std::uint8_t kFrameCharacters[6][6] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
};

// Cells off the screen are dropped, so a frame may run past its edges.
void setCharacter(TextScreen& video, int row, int column, std::uint8_t character) {
    if (row < 0 || row >= TextScreen::rows || column < 0 || column >= TextScreen::columns) return;
    video.character(row, column) = cp437ToUnicode(character);
}

// Writes characters from a cell on, as putString and putText do.
template <typename Text, typename Shown>
void putCharacters(Screen& screen, const Text& text, std::uint8_t attribute, int row, int column, Shown shown) {
    // A negative column centres the text on column 40: ten characters start at column 35.
    if (column < 0) column = 40 - static_cast<int>(text.size()) / 2;
    TextScreen& video = screen.video();
    // The cell index runs on across rows, so text past the last column continues on the next row;
    // cells before the first row are skipped but still counted.
    int cell = row * TextScreen::columns + column;
    for (const auto c : text) {
        if (cell >= TextScreen::cellCount) break;  // never past row 24
        if (cell >= 0) video.cells[static_cast<std::size_t>(cell)] = Cell{shown(c), attribute};
        ++cell;
    }
}

}  // namespace

void putString(Screen& screen, std::string_view text, std::uint8_t attribute, int row, int column) {
    putCharacters(screen, text, attribute, row, column,
                  [](char c) { return cp437ToUnicode(static_cast<std::uint8_t>(c)); });
}

void putText(Screen& screen, std::u32string_view text, std::uint8_t attribute, int row, int column) {
    putCharacters(screen, text, attribute, row, column, shownCharacter);
}

void putStringLimited(Screen& screen, std::string_view text, std::uint8_t attribute, int row, int column, int n) {
    // One cell of the n stays unused: n = 5 shows at most 4 characters, and n of 1 or less shows
    // none. A negative column means column 0 here, not centring.
    if (n <= 1) return;
    if (text.size() > static_cast<std::size_t>(n - 1)) text = text.substr(0, static_cast<std::size_t>(n - 1));
    putString(screen, text, attribute, row, column < 0 ? 0 : column);
}

const std::uint8_t* frameCharacters(FrameStyle style) {
    // An out-of-range style draws as style 0.
    if (style < 0 || style > 5) style = 0;
    return kFrameCharacters[style];
}

void drawFrame(Screen& screen, int top, int left, int bottom, int right, FrameStyle style) {
    const std::uint8_t* f = frameCharacters(style);
    TextScreen& video = screen.video();
    setCharacter(video, top, left, f[0]);
    setCharacter(video, top, right, f[1]);
    setCharacter(video, bottom, left, f[2]);
    setCharacter(video, bottom, right, f[3]);
    for (int column = left + 1; column < right; ++column) {
        setCharacter(video, top, column, f[4]);
        setCharacter(video, bottom, column, f[4]);
    }
    for (int row = top + 1; row < bottom; ++row) {
        setCharacter(video, row, left, f[5]);
        setCharacter(video, row, right, f[5]);
    }
}

void clearRect(Screen& screen, int top, int left, int bottom, int right, std::uint8_t attribute) {
    TextScreen& video = screen.video();
    // The loops clamp the rectangle to the screen; an empty or wholly off-screen rectangle changes
    // nothing. fillAttributes and fillCharacters clip the same way.
    for (int row = std::max(top, 0); row <= bottom && row < TextScreen::rows; ++row) {
        for (int column = std::max(left, 0); column <= right && column < TextScreen::columns; ++column) {
            video.character(row, column) = ' ';
            video.attribute(row, column) = attribute;
        }
    }
}

void fillAttributes(Screen& screen, std::uint8_t attribute, int top, int left, int bottom, int right) {
    TextScreen& video = screen.video();
    for (int row = std::max(top, 0); row <= bottom && row < TextScreen::rows; ++row) {
        for (int column = std::max(left, 0); column <= right && column < TextScreen::columns; ++column) {
            video.attribute(row, column) = attribute;
        }
    }
}

void fillCharacters(Screen& screen, std::uint8_t character, int top, int left, int bottom, int right) {
    TextScreen& video = screen.video();
    for (int row = std::max(top, 0); row <= bottom && row < TextScreen::rows; ++row) {
        for (int column = std::max(left, 0); column <= right && column < TextScreen::columns; ++column) {
            video.character(row, column) = cp437ToUnicode(character);
        }
    }
}

VideoModeInfo getVideoMode(const Screen& screen) { return {screen.console.videoMode(), TextScreen::columns, 0}; }

// The page argument is unused.
CursorPosition getCursorPosition(const Screen& screen, int) {
    const TextScreen& video = screen.video();
    return {video.cursorRow, video.cursorColumn};
}

void setCursorPosition(Screen& screen, int row, int column, int) {
    TextScreen& video = screen.video();
    video.cursorRow = row;
    video.cursorColumn = column;
}

// Hides the cursor by placing it at row 25, column 80; setCursorPosition stores the position as
// given.
void hideCursor(Screen& screen) { setCursorPosition(screen, 25, 80, 0); }

CursorShape getCursorShape(const Screen& screen) {
    const TextScreen& video = screen.video();
    return {video.cursorStart, video.cursorEnd};
}

void setCursorShape(Screen& screen, int start, int end) {
    TextScreen& video = screen.video();
    video.cursorStart = start;
    video.cursorEnd = end;
}

// Returns 0 on success, 1 when screenStackLimit copies are already stacked, and 2 when memory runs
// out for the copy or for the stack's growth. Only the cells are saved, not the cursor.
int pushScreen(Screen& screen) {
    auto& stack = screen.savedScreens;
    if (static_cast<int>(stack.size()) >= screenStackLimit) return 1;
    std::unique_ptr<TextScreen::Cells> copy(new (std::nothrow) TextScreen::Cells(screen.video().cells));
    if (!copy) return 2;
    try {
        stack.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

// Returns 3 on an empty stack. With pop false the copy stays, so one saved screen can be restored
// several times.
int restoreScreen(Screen& screen, bool pop) {
    auto& stack = screen.savedScreens;
    if (stack.empty()) return 3;
    screen.video().cells = *stack.back();
    if (pop) stack.pop_back();
    return 0;
}

int screenStackDepth(const Screen& screen) { return static_cast<int>(screen.savedScreens.size()); }

void clearScreenStack(Screen& screen) { screen.savedScreens.clear(); }

// pushScreen's result is not checked, and only one cursor position and shape are kept: a second
// save before the restore stacks both screens but overwrites the first cursor.
void saveUserScreen(Screen& screen) {
    pushScreen(screen);
    screen.userCursor = getCursorPosition(screen, 0);
    screen.userCursorShape = getCursorShape(screen);
}

void restoreUserScreen(Screen& screen) {
    restoreScreen(screen, true);
    setCursorPosition(screen, screen.userCursor.row, screen.userCursor.column, 0);
    setCursorShape(screen, screen.userCursorShape.start, screen.userCursorShape.end);
}

// Sets the console's wait text while this object lives and puts the previous text back on
// destruction, so nested waits unwind in order.
KeyWait::KeyWait(Screen& screen, std::string wait) : console_(screen.console), previous_(console_.keyWait()) {
    console_.setKeyWait(std::move(wait));
}

KeyWait::~KeyWait() { console_.setKeyWait(std::move(previous_)); }

namespace {

// The label of a line editor's field: the text on its row to the left of
// the field, back to a frame or the screen's edge, without the blanks and
// the colon around it.
std::string fieldLabel(const Screen& screen, int row, int column) {
    if (row < 0 || row >= TextScreen::rows) return {};
    // Scans left from the field to a box-drawing character or column 0: a row reading "│ Name: "
    // before the field gives the label "Name".
    int start = std::min(column, TextScreen::columns);
    while (start > 0) {
        const char32_t character = screen.video().character(row, start - 1);
        if (character >= U'\u2500' && character <= U'\u257F') break;  // box drawing
        --start;
    }
    std::u32string label;
    for (int c = start; c < std::min(column, TextScreen::columns); ++c) label += screen.video().character(row, c);
    // Cells holding 0 count as blanks too.
    const auto blank = [](char32_t character) { return character == U' ' || character == 0; };
    while (!label.empty() && (blank(label.back()) || label.back() == U':')) label.pop_back();
    std::size_t first = 0;
    while (first < label.size() && blank(label[first])) ++first;
    return encodeUtf8(std::u32string_view(label).substr(first));
}

// Leaves the line editor: the cursor goes back where it was.
// exit is a code of lineExit other than 2: the number of a LineExit.
LineExit leaveLine(Screen& screen, const CursorPosition& saved, int exit) {
    setCursorPosition(screen, saved.row, saved.column, 0);
    return static_cast<LineExit>(exit);
}

// The LineExit number of a key that leaves the line editor; 2 for any other key.
int lineExit(KeyCode key) {
    // Code 2 means the key does not leave, so no LineExit of 2 comes from here.
    switch (key) {
        case Key::Esc: return -1;
        case Key::Enter: return 0;
        case Key::F10: return 1;
        case Key::Up: return 3;
        case Key::Down: return 4;
        default: return 2;
    }
}

// The buffer's first `bytes` bytes as a line of cells: plain text a byte a
// cell, kept as it is; UTF-8 text decoded, its unused end blank.
std::u32string lineOf(const char* buffer, std::size_t bytes, bool utf8) {
    std::u32string line;
    if (utf8) {
        // UTF-8 text ends at the first NUL within the bytes; plain text keeps every byte, NULs
        // included.
        line = decodeUtf8(std::string_view(buffer, strnlen(buffer, bytes)));
    } else {
        for (std::size_t i = 0; i < bytes; ++i) line += static_cast<char32_t>(static_cast<unsigned char>(buffer[i]));
    }
    // One cell per byte, so the cursor can reach every byte of the buffer.
    line.resize(bytes, U' ');
    return line;
}

// UTF-8 text goes back whole, its unused end blank.
void storeUtf8(char* buffer, const std::u32string& line, std::size_t bytes) {
    // Trailing blanks are cut and the rest padded with blanks, so exactly bytes bytes are copied
    // and no terminator is written.
    std::string encoded = encodeUtf8(line).substr(0, usedUtf8Bytes(line));
    encoded.resize(bytes, ' ');
    std::memcpy(buffer, encoded.data(), bytes);
}

}  // namespace

LineExit inputLine(Screen& screen, char* buffer, std::uint8_t attribute, RowSpan field, LineText text,
                   const LineFilter& takes) {
    const auto [row, column, width] = field;
    const CursorPosition saved = getCursorPosition(screen, 0);
    // The wait text is the caller's own if set, else the field's label, else a generic phrase.
    std::string prompt = screen.console.keyWait();
    if (prompt.empty()) prompt = fieldLabel(screen, row, column);
    if (prompt.empty()) prompt = "a line being edited";
    const KeyWait wait(screen, std::move(prompt));
    // A field narrower than two cells has nothing to edit.
    if (width < 2) {
        // No cell to edit: only the keys that leave do anything.
        for (;;) {
            if (const int exit = lineExit(readKey(screen)); exit != 2) return leaveLine(screen, saved, exit);
        }
    }
    const bool utf8 = text == LineText::utf8;
    // The field's last cell stays out of the text: width 10 edits 9 bytes.
    const auto bytes = static_cast<std::size_t>(width - 1);
    // Plain text is kept in step with the buffer, a byte a cell; UTF-8 text
    // is written back when the editor is left.
    InputLineCursor cursor(lineOf(buffer, bytes, utf8), utf8, bytes, takes);
    for (;;) {
        setCursorPosition(screen, row, column + static_cast<int>(cursor.position()), 0);
        const KeyCode key = readKey(screen);
        // Exit keys are checked before the cursor sees the key, so Up and Down leave rather than
        // move.
        if (const int exit = lineExit(key); exit != 2) {
            if (utf8) storeUtf8(buffer, cursor.line(), bytes);
            return leaveLine(screen, saved, exit);
        }
        const LineKeyEffect effect = cursor.press(key);
        // A refused key beeps and changes nothing. Each change redraws only the one cell it
        // touched.
        if (effect.refused) refusalBeep(screen);
        if (!effect.changed) continue;
        const char32_t character = cursor.line()[effect.changedAt];
        const int at = column + static_cast<int>(effect.changedAt);
        screen.video().cell(row, at) = Cell{shownCharacter(character), attribute};
        // Plain text writes the changed byte straight into the buffer, at the same index as its
        // cell.
        if (!utf8) buffer[effect.changedAt] = static_cast<char>(character);
    }
}
