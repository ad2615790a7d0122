// Helpers for the browse window tests: small numbered tables, a fixture that
// owns a headless console and a fresh session around it, and readers of what
// a window shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../table/table_test_support.h"
#include "browse/browse_view.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"

namespace browsetest {

using tabletest::FieldSpec;

// Record n of a numbered table: NUMBER holds n left-aligned, NAME "Name n".
inline std::string numberedRecord(int n, bool deleted) {
    char text[64];
    std::snprintf(text, sizeof text, "%c%-6d%-12s", deleted ? '*' : ' ', n, ("Name " + std::to_string(n)).c_str());
    return text;
}

// Writes a table of `count` numbered records; the record numbers in
// `deleted` are marked deleted.
inline void writeNumberedTable(const std::string& path, int count, const std::set<int>& deleted = {}) {
    std::vector<std::string> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) records.push_back(numberedRecord(n, deleted.count(n) != 0));
    tabletest::writeBytes(path, tabletest::tableBytes({{"NUMBER", 'C', 6}, {"NAME", 'C', 12}}, records));
}

// A headless console that, while `keeping` is set, keeps the screen as it is
// each time the program waits for a key: as text (one line a row) and whole.
class KeepingConsole : public HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    KeyCode readKey() override {
        if (keeping) {
            screens.push_back(dump());
            seen.push_back(videoMemory());
        }
        return HeadlessConsole::readKey();
    }
    void present(const TextScreen& screen) override {
        if (keeping) presented.push_back(dump());
        HeadlessConsole::present(screen);
    }
    bool keeping = false;
    std::vector<std::string> screens;
    // Every screen brought to the terminal, at key reads and between them.
    std::vector<std::string> presented;
    std::vector<TextScreen> seen;
};

class BrowseFixture : public ::testing::Test {
protected:
    void TearDown() override { closeAllWindows(session); }

    // A numbered table in the scratch folder; returns its path.
    std::string table(const std::string& name, int count, const std::set<int>& deleted = {}) {
        const std::string path = dir.file(name);
        writeNumberedTable(path, count, deleted);
        return path;
    }

    // Opens the table into slot 0 and shows it as the command loop's start-up
    // does.
    void openFirst(const std::string& path) {
        TableWindow& window = session.tableWindows[0];
        window.table.fileName = path;
        ASSERT_EQ(openTable(window.table), TableStatus::ok);
        window.window = createTableWindowFrame(session);
        ASSERT_NE(window.window, nullptr);
        ASSERT_EQ(setUpWindow(session, 0), 0);
        showWindow(session, window.window, false);
        drawWindowRows(session);
        showStatus(session);
        showFileName(session);
    }

    // Opens a further window through the "Get File" prompt, typing the path;
    // then keys for what follows.
    int openAnother(const std::string& path, const std::string& then = "") {
        std::string keys;
        for (char c : path) keys += c == '<' ? std::string("<lt>") : std::string(1, c);
        console.addKeys(keys + "<Enter>" + then);
        return openTableWindow(session);
    }

    // The text of interior row r of a window, n characters from column 0.
    std::string rowText(const StackedWindow* window, int r, int n = 18) const {
        return console.text(window->rect.top + 1 + r, window->rect.left + 1, n);
    }
    // The record number shown on row r of the current window (0 when blank).
    int shownNumber(int r) { return std::atoi(rowText(session.currentTableWindow().window, r, 6).c_str()); }
    std::uint8_t rowAttribute(const StackedWindow* window, int r) const {
        return console.attribute(window->rect.top + 1 + r, window->rect.left + 1);
    }
    // The current record number on the status row.
    int statusNumber() const { return std::atoi(console.text(4, 14, 5).c_str()); }

    KeepingConsole console;
    Session session{console};
    tabletest::TempDir dir;
};

}  // namespace browsetest
