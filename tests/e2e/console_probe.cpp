// A small program for the end-to-end tests of the terminal console: it opens
// the real console, draws frames, shades and colours, and shows the KeyCode of
// every key it reads, so that tests in tmux can check what reaches the screen
// and what the keyboard gives.
//
//   F10       quit (status 0)
//   F2        run the program named by PROBE_PROGRAM below a message line and
//             show its exit status
//   F3        move the highlight bar of the list down one row
//   F4        a two-tone beep
//   F5        cycle the cursor: underline, block, hidden
//   F6        poll with peekKey (20 ms delays) until a key waits, show it, and
//             leave it for the next read
//   Alt-C     crash (abort), to see the terminal given back all the same
// On SIGTERM, SIGHUP or SIGINT it ends with status 4. With PROBE_NO_ECHO set
// the keys are not shown, so that only the list changes (for measuring what a
// moving highlight costs on the terminal).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ncurses_console.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/text_util.h"

namespace {

constexpr int kListTop = 9;
constexpr int kListRows = 11;
int selected = 0;
int keyCount = 0;
int cursorMode = 0;
std::string history[10];
std::string programLine;
std::string peekLine;

void drawList(Screen& screen) {
    for (int i = 0; i < kListRows; ++i) {
        char item[40];
        std::snprintf(item, sizeof item, " Item %-2d record line of the list  ", i + 1);
        putString(screen, item, i == selected ? 0x70 : 0x1E, kListTop + i, 2);
    }
}

void drawScreen(Screen& screen) {
    clearRect(screen, 0, 0, 24, 79, 0x07);
    putString(screen, " Tabulon console probe ", 0x1F, 0, -1);
    clearRect(screen, 1, 0, 6, 79, 0x17);
    drawFrame(screen, 1, 0, 6, 79, 1);
    putString(screen, "Glyphs: \xB0\xB1\xB2\xDB \x18\x19\x1A\x1B \xFB \x7F \x01\x02 \xC9\xCD\xBB \xDA\xC4\xBF \x82\x9C\xE1", 0x17, 2, 2);
    putString(screen, "Colours:", 0x17, 3, 2);
    for (int colour = 0; colour < 16; ++colour) {
        const char digit[2] = {"0123456789ABCDEF"[colour], '\0'};
        putString(screen, digit, static_cast<std::uint8_t>(colour), 3, 11 + colour);
        putString(screen, " ", static_cast<std::uint8_t>((colour & 7) << 4), 3, 29 + colour);
    }
    putString(screen, "Blink:", 0x17, 4, 2);
    putString(screen, "blinking", 0x8E, 4, 11);
    putString(screen, "Reverse:", 0x17, 5, 2);
    putString(screen, "reverse", 0x70, 5, 11);
    clearRect(screen, 8, 0, 20, 40, 0x1E);
    drawFrame(screen, 8, 0, 20, 40, 0);
    drawList(screen);
    drawFrame(screen, 8, 42, 20, 79, 2);
    putString(screen, "Keys", 0x07, 8, 45);
    for (int i = 0; i < 10; ++i) putString(screen, history[i], 0x07, 9 + i, 44);
    char last[40];
    std::snprintf(last, sizeof last, "last key #%d: %s", keyCount, history[0].empty() ? "----" : history[0].substr(0, history[0].find(' ')).c_str());
    putString(screen, last, 0x0F, 22, 2);
    putString(screen, programLine, 0x07, 23, 2);
    putString(screen, peekLine, 0x07, 21, 2);
    char mode[16];
    std::snprintf(mode, sizeof mode, "video mode %d", getVideoMode(screen).mode);
    putString(screen, mode, 0x07, 23, 60);
    putString(screen, "F10 quit  F2 program  F3 bar  F4 beep  F5 cursor", 0x30, 24, 0);
    if (cursorMode == 2) {
        hideCursor(screen);
    } else {
        setCursorPosition(screen, 22, 40);
        setCursorShape(screen, cursorMode == 1 ? 0 : 6, 7);
    }
}

void remember(KeyCode key) {
    ++keyCount;
    for (int i = 9; i > 0; --i) history[i] = history[i - 1];
    char line[40];
    std::snprintf(line, sizeof line, "%04X %s", key, keyName(key).c_str());
    history[0] = line;
}

void runChild(Screen& screen) {
    const char* program = std::getenv("PROBE_PROGRAM");
    clearRect(screen, 0, 0, 24, 79, 0x07);
    putString(screen, "Type EXIT to return to the probe", 0x07, 0, 0);
    setCursorPosition(screen, 1, 0);
    screen.console.present(screen.video());
    const int status = screen.console.runProgram(program ? program : "");
    char line[60];
    std::snprintf(line, sizeof line, "program status %d", status);
    programLine = line;
}

}  // namespace

int main() {
    std::unique_ptr<Console> terminal = openTerminalConsole();
    if (!terminal) {
        std::fputs("This program must be used in text mode\n", stderr);
        return 5;
    }
    Screen screen(*terminal);
    std::atexit(restoreTerminalAtExit);
    terminal->setTerminationHandler([] { std::exit(4); });
    const bool echo = std::getenv("PROBE_NO_ECHO") == nullptr;
    for (;;) {
        drawScreen(screen);
        const KeyCode key = readKey(screen);
        if (echo) remember(key);
        switch (key) {
            case Key::F10: return 0;
            case Key::F2: runChild(screen); break;
            case Key::F3: selected = (selected + 1) % kListRows; break;
            case Key::F4:
                tone(screen, 250, 100);
                tone(screen, 600, 100);
                break;
            case Key::F5: cursorMode = (cursorMode + 1) % 3; break;
            case Key::F6: {
                drawScreen(screen);  // shown by the first delay
                KeyCode waiting;
                while ((waiting = peekKey(screen)) == 0) delay(screen, 20);
                char line[40];
                std::snprintf(line, sizeof line, "peeked %04X again %04X", waiting, peekKey(screen));
                peekLine = line;
                break;
            }
            case altKey('C'): {
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                std::abort();
            }
            default: break;
        }
    }
}
