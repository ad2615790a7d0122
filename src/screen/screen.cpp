#include "screen/screen.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "screen/console.h"
#include "screen/text_util.h"

namespace {

constexpr std::uint8_t kFrameCharacters[6][6] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
};

std::vector<std::unique_ptr<std::uint8_t[]>>& screenStack() {
    static std::vector<std::unique_ptr<std::uint8_t[]>> stack;
    return stack;
}

struct UserScreenState {
    CursorPosition position{0, 0};
    CursorShape shape{6, 7};
};
UserScreenState userScreen;

void setCharacter(int row, int column, std::uint8_t character) {
    if (row < 0 || row >= TextScreen::rows || column < 0 || column >= TextScreen::columns) return;
    videoMemory().character(row, column) = character;
}

}  // namespace

void putString(std::string_view text, std::uint8_t attribute, int row, int column) {
    if (column < 0) column = 40 - static_cast<int>(text.size()) / 2;
    TextScreen& screen = videoMemory();
    int cell = row * TextScreen::columns + column;
    for (const char c : text) {
        if (cell >= TextScreen::rows * TextScreen::columns) break;  // never past row 24
        if (cell >= 0) {
            screen.cells[static_cast<std::size_t>(cell * 2)] = static_cast<std::uint8_t>(c);
            screen.cells[static_cast<std::size_t>(cell * 2 + 1)] = attribute;
        }
        ++cell;
    }
}

void putStringLimited(std::string_view text, std::uint8_t attribute, int row, int column, int n) {
    if (n <= 1) return;
    if (text.size() > static_cast<std::size_t>(n - 1)) text = text.substr(0, static_cast<std::size_t>(n - 1));
    putString(text, attribute, row, column < 0 ? 0 : column);
}

const std::uint8_t* frameCharacters(FrameStyle style) {
    if (style < 0 || style > 5) style = 0;
    return kFrameCharacters[style];
}

void drawFrame(int top, int left, int bottom, int right, FrameStyle style) {
    const std::uint8_t* f = frameCharacters(style);
    setCharacter(top, left, f[0]);
    setCharacter(top, right, f[1]);
    setCharacter(bottom, left, f[2]);
    setCharacter(bottom, right, f[3]);
    for (int column = left + 1; column < right; ++column) {
        setCharacter(top, column, f[4]);
        setCharacter(bottom, column, f[4]);
    }
    for (int row = top + 1; row < bottom; ++row) {
        setCharacter(row, left, f[5]);
        setCharacter(row, right, f[5]);
    }
}

void clearRect(int top, int left, int bottom, int right, std::uint8_t attribute) {
    TextScreen& screen = videoMemory();
    for (int row = std::max(top, 0); row <= bottom && row < TextScreen::rows; ++row) {
        for (int column = std::max(left, 0); column <= right && column < TextScreen::columns; ++column) {
            screen.character(row, column) = ' ';
            screen.attribute(row, column) = attribute;
        }
    }
}

void fillAttributes(std::uint8_t attribute, int top, int left, int bottom, int right) {
    TextScreen& screen = videoMemory();
    for (int row = std::max(top, 0); row <= bottom && row < TextScreen::rows; ++row) {
        for (int column = std::max(left, 0); column <= right && column < TextScreen::columns; ++column) {
            screen.attribute(row, column) = attribute;
        }
    }
}

void fillCharacters(std::uint8_t character, int top, int left, int bottom, int right) {
    TextScreen& screen = videoMemory();
    for (int row = std::max(top, 0); row <= bottom && row < TextScreen::rows; ++row) {
        for (int column = std::max(left, 0); column <= right && column < TextScreen::columns; ++column) {
            screen.character(row, column) = character;
        }
    }
}

VideoModeInfo getVideoMode() { return {console().videoMode(), TextScreen::columns, 0}; }

CursorPosition getCursorPosition(int) {
    const TextScreen& screen = videoMemory();
    return {screen.cursorRow, screen.cursorColumn};
}

void setCursorPosition(int row, int column, int) {
    TextScreen& screen = videoMemory();
    screen.cursorRow = row;
    screen.cursorColumn = column;
}

void hideCursor() { setCursorPosition(25, 80, 0); }

CursorShape getCursorShape() {
    const TextScreen& screen = videoMemory();
    return {screen.cursorStart, screen.cursorEnd};
}

void setCursorShape(int start, int end) {
    TextScreen& screen = videoMemory();
    screen.cursorStart = start;
    screen.cursorEnd = end;
}

int pushScreen() {
    auto& stack = screenStack();
    if (static_cast<int>(stack.size()) >= screenStackLimit) return 1;
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[TextScreen::bytes]);
    if (!copy) return 2;
    std::memcpy(copy.get(), videoMemory().cells.data(), TextScreen::bytes);
    try {
        stack.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

int restoreScreen(bool pop) {
    auto& stack = screenStack();
    if (stack.empty()) return 3;
    std::memcpy(videoMemory().cells.data(), stack.back().get(), TextScreen::bytes);
    if (pop) stack.pop_back();
    return 0;
}

int screenStackDepth() { return static_cast<int>(screenStack().size()); }

void clearScreenStack() { screenStack().clear(); }

void saveUserScreen() {
    pushScreen();
    userScreen.position = getCursorPosition(0);
    userScreen.shape = getCursorShape();
}

void restoreUserScreen() {
    restoreScreen(true);
    setCursorPosition(userScreen.position.row, userScreen.position.column, 0);
    setCursorShape(userScreen.shape.start, userScreen.shape.end);
}

int inputLine(char* buffer, std::uint8_t attribute, int row, int column, int width) {
    const CursorPosition saved = getCursorPosition(0);
    int p = 0;
    setCursorPosition(row, column, 0);
    for (;;) {
        const KeyCode key = readKey();
        switch (key) {
            case Key::Esc: setCursorPosition(saved.row, saved.column, 0); return -1;
            case Key::Enter: setCursorPosition(saved.row, saved.column, 0); return 0;
            case Key::F10: setCursorPosition(saved.row, saved.column, 0); return 1;
            case Key::Up: setCursorPosition(saved.row, saved.column, 0); return 3;
            case Key::Down: setCursorPosition(saved.row, saved.column, 0); return 4;
            case Key::Backspace:
                if (p >= 1) {
                    --p;
                    setCursorPosition(row, column + p, 0);
                    videoMemory().character(row, column + p) = ' ';
                    videoMemory().attribute(row, column + p) = attribute;
                    buffer[p] = ' ';
                }
                break;
            case Key::Left:
                if (p >= 1) setCursorPosition(row, column + --p, 0);
                break;
            case Key::Right:
                if (p < width - 2) setCursorPosition(row, column + ++p, 0);
                break;
            default: {
                const unsigned char character = key & 0xFF;
                if (p < width - 1 && character >= 0x20 && character <= 0x7E) {
                    videoMemory().character(row, column + p) = character;
                    videoMemory().attribute(row, column + p) = attribute;
                    buffer[p] = static_cast<char>(character);
                    ++p;
                    setCursorPosition(row, column + p, 0);
                }
                break;
            }
        }
    }
}
