// Helpers for the printing tests: a recording printer installed in a session
// for its lifetime, and a headless console that keeps the screen each time
// the program waits for a key.
#pragma once

#include <string>
#include <vector>

#include "../support/screen_checks.h"
#include "print/printer.h"
#include "print/printing.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"

namespace printtest {

class ScopedPrinter {
public:
    ScopedPrinter(Printing& printing, PrinterPort* port)
        : printing_(printing), previous_(installPrinterPort(printing, port)) {}
    ~ScopedPrinter() { installPrinterPort(printing_, previous_); }
    ScopedPrinter(const ScopedPrinter&) = delete;
    ScopedPrinter& operator=(const ScopedPrinter&) = delete;

private:
    Printing& printing_;
    PrinterPort* previous_;
};

// A recording printer, installed in the session while it lives.
class InstalledRecorder : public RecordingPrinter {
public:
    explicit InstalledRecorder(Printing& printing) : scope_(printing, this) {}

private:
    ScopedPrinter scope_;
};

using screentest::Snapshot;

using WatchingConsole = screentest::WatchingConsoleOf<Snapshot>;

// Some text in every cell, so that a restored screen can be told from a blank.
inline void paintPattern(Screen& session) {
    TextScreen& screen = session.video();
    for (int row = 0; row < TextScreen::rows; ++row) {
        for (int column = 0; column < TextScreen::columns; ++column) {
            screen.character(row, column) = static_cast<char32_t>('A' + (row * 7 + column) % 26);
            screen.attribute(row, column) = static_cast<std::uint8_t>((row * 3 + column * 5) & 0x7F);
        }
    }
}

// The text with every line feed as carriage return and line feed, as the
// printer receives it.
inline std::string onWire(const std::string& text) {
    std::string wire;
    for (char c : text) {
        if (c == '\n') wire += '\r';
        wire += c;
    }
    return wire;
}

}  // namespace printtest
