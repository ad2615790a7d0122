// Helpers for the block and cut-and-paste tests: a console that notes which
// message boxes the program waited on, and readers of a table's records as
// the file holds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../table/table_test_support.h"
#include "screen/console.h"
#include "screen/headless_console.h"

namespace blocktest {

// Installed over a headless console for its lifetime: every key the program
// waits for is taken from the inner console, and the screen shown at that
// moment is kept, so that a test can tell which error box was up.
class ScreenWatcher : public Console {
public:
    explicit ScreenWatcher(HeadlessConsole& inner) : inner_(inner), previous_(installConsole(this)) {}
    ~ScreenWatcher() override { installConsole(previous_); }
    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    void present(const TextScreen& screen) override { inner_.present(screen); }
    KeyCode readKey() override {
        screens.push_back(inner_.dump());
        return inner_.readKey();
    }
    KeyCode peekKey() override { return inner_.peekKey(); }
    void tone(int hertz, int milliseconds) override { inner_.tone(hertz, milliseconds); }
    void delay(int milliseconds) override { inner_.delay(milliseconds); }
    int videoMode() const override { return inner_.videoMode(); }
    int runProgram(const char* path) override { return inner_.runProgram(path); }

    // How many of the kept screens show the text.
    int timesShown(std::string_view text) const {
        int times = 0;
        for (const std::string& screen : screens) times += screen.find(text) != std::string::npos ? 1 : 0;
        return times;
    }

    std::vector<std::string> screens;

private:
    HeadlessConsole& inner_;
    Console* previous_;
};

// The bytes of record n (from 1) as the file holds them, deletion flag first.
inline std::string recordOnDisk(const std::string& path, int n) {
    const std::string bytes = tabletest::readBytes(path);
    const std::size_t headerLength = tabletest::get16(bytes, 8);
    const std::size_t recordLength = tabletest::get16(bytes, 10);
    const std::size_t at = headerLength + static_cast<std::size_t>(n - 1) * recordLength;
    if (at + recordLength > bytes.size()) return {};
    return bytes.substr(at, recordLength);
}

}  // namespace blocktest
