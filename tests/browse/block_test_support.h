// Helpers for the block and cut-and-paste tests: a console that notes which
// message boxes the program waited on, and readers of a table's records as
// the file holds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../table/table_test_support.h"
#include "browse_test_support.h"

namespace blocktest {

// Keeps, for its lifetime, every screen the fixture's console shows when the
// program waits for a key, so that a test can tell which error box was up.
class ScreenWatcher {
public:
    explicit ScreenWatcher(browsetest::KeepingConsole& console) : console_(console), screens(console.screens) {
        screens.clear();
        console_.keeping = true;
    }
    ~ScreenWatcher() { console_.keeping = false; }
    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    // How many of the kept screens show the text.
    int timesShown(std::string_view text) const {
        int times = 0;
        for (const std::string& screen : screens) times += screen.find(text) != std::string::npos ? 1 : 0;
        return times;
    }

private:
    browsetest::KeepingConsole& console_;

public:
    std::vector<std::string>& screens;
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
