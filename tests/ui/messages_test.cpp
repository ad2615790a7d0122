/*
 * Checks the error-message table and the two ways of showing an entry. showError draws a framed
 * box with a shadow, sounds two tones, waits for one key and gives back the screen and cursor.
 * showTableError picks an error code from a table status and whether the operation was writing,
 * then shows it in ui.colors.errorMessage. The box is centred on the message length, and its
 * drawing is read from the single screen the watching console captures while waiting for the key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "table/table_file.h"
#include "ui/messages.h"
#include "../support/screen_checks.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

TEST(ErrorMessages, TableIsVerbatim) {
    // The table ends with a null entry at errorMessageCount, and every entry before it has a text.
    EXPECT_EQ(errorMessages[errorMessageCount], nullptr);
    for (int code = 0; code < errorMessageCount; ++code) ASSERT_NE(errorMessages[code], nullptr) << code;
    // Texts as the program has always shown them, typos included.
    struct Case { ErrorCode code; const char* text; } cases[] = {
        {Error::notTextMode, "This program must be used in text mode"},
        {Error::configFile, "Error reading the TABULON.CFG configuration file"},
        {Error::notTable, "This is not a DBASE format file"},
        {Error::shellFailed, "Cannot run the COMMAND.COM shell"},
        {Error::fieldLongerThanKey, "Error : Field Length larger than key"},
        {Error::noMoreFilterMatch, "No more record satisfy the filter"},
        {Error::nothingCut, "CUT should be donw before PASTE"},
        {Error::fileOpen, "Error openning the file"},
        {Error::noFieldSelected, "No field is selected"},
        {Error::graphicsDriverMissing, "Cannot find the BGI driver"},
        {Error::tooManyPlotRecords, "Too many record to plot"},
        {Error::workingFileOpen, "Error opening a working file"},
        {Error::recordChangedElsewhere, "The record was changed by another program"},
    };
    for (const Case& c : cases) EXPECT_STREQ(errorMessageText(c.code), c.text) << errorNumber(c.code);
    // An out-of-table code gives a null text rather than an entry.
    EXPECT_EQ(errorMessageText(errorCodeOf(40)), nullptr);
    // The longest message is 48 characters, the shortest 20.
    std::size_t longest = 0, shortest = 1000;
    for (int code = 0; code < errorMessageCount; ++code) {
        longest = std::max(longest, std::strlen(errorMessages[code]));
        shortest = std::min(shortest, std::strlen(errorMessages[code]));
    }
    // These lengths set the widest and narrowest boxes checked in ShowError: left = 38 - length /
    // 2, so 48 gives 14 and 20 gives 28.
    EXPECT_EQ(longest, 48u);
    EXPECT_EQ(shortest, 20u);
}

using screentest::WatchingConsole;

TEST(ShowError, BoxGeometryColoursAndTones) {
    // Only the attribute's low byte is drawn, so 0x134A draws as 0x4A. The right frame is left +
    // length + 4: 14 + 48 + 4 = 66.
    struct Case { ErrorCode code; std::uint16_t attribute; std::uint8_t drawn; int left, right; } cases[] = {
        {Error::configFile, 0x07, 0x07, 14, 66},    // the longest message; a configuration error in light grey
        {Error::noFieldSelected, 0x4A, 0x4A, 28, 52},   // the shortest
        {Error::tableRead, 0x134A, 0x4A, 23, 57},  // only the low byte is an attribute
    };
    for (const Case& c : cases) {
        WatchingConsole console("<F10>");
        Ui ui(console);
        // A known attribute everywhere lets the checks tell the untouched cell beside the box from
        // the box itself, and lets the restored screen be compared whole.
        fillAttributes(ui, 0x1E, 0, 0, 24, 79);
        setCursorPosition(ui, 12, 13);
        const auto before = ui.video().cells;
        showError(ui, c.code, c.attribute);
        EXPECT_EQ(console.keysLeft(), 0u) << errorNumber(c.code);
        EXPECT_EQ(ui.video().cells, before) << errorNumber(c.code);
        EXPECT_EQ(getCursorPosition(ui).row, 12) << errorNumber(c.code);
        // The two tones are expected in this order for every code, whatever the attribute.
        EXPECT_EQ(console.tones, (std::vector<std::pair<int, int>>{{250, 100}, {600, 100}})) << errorNumber(c.code);
        ASSERT_EQ(console.seen.size(), 1u);
        const TextScreen& box = console.seen[0];
        EXPECT_EQ(screentest::cp437At(box, 16, c.left), 0xDA) << errorNumber(c.code);
        EXPECT_EQ(screentest::cp437At(box, 21, c.right), 0xD9) << errorNumber(c.code);
        EXPECT_EQ(screentest::cp437At(box, 16, c.left - 1), ' ') << errorNumber(c.code);
        EXPECT_EQ(box.attribute(16, c.left - 1), 0x1E) << errorNumber(c.code);
        EXPECT_EQ(box.attribute(16, c.left), c.drawn) << errorNumber(c.code);
        EXPECT_EQ(box.attribute(17, c.left + 1), c.drawn) << errorNumber(c.code);
        // The shadow falls one row below the frame, starting two columns right of its left edge.
        EXPECT_EQ(box.attribute(22, c.left + 2), 0x07) << errorNumber(c.code);  // shadow
        const char* text = errorMessageText(c.code);
        std::string line;
        for (std::size_t i = 0; i < std::strlen(text); ++i) line += static_cast<char>(box.character(17, c.left + 2 + static_cast<int>(i)));
        EXPECT_EQ(line, text) << errorNumber(c.code);
        // The cursor is hidden while the box waits, yet row 12 is back afterwards.
        EXPECT_FALSE(box.cursorVisible());
    }
}

TEST(ShowError, AnyKeyClosesTheBox) {
    for (const char* key : {"<Esc>", "<F1>", "<F10>", "<Enter>", "q", "<A-x>", "<Up>"}) {
        HeadlessConsole console(std::string(key) + "<Enter>");
        Ui ui(console);
        showError(ui, Error::noSuchFile, 0x4A);
        // Each key closes the box by itself, leaving the trailing Enter unread.
        EXPECT_EQ(console.keysLeft(), 1u) << key;
        EXPECT_EQ(ui.popupCount, 0);
    }
    HeadlessConsole console("<Enter>");
    Ui ui(console);
    // errorMessageCount indexes the table's null end, so there are no tones and no key is read.
    showError(ui, errorCodeOf(errorMessageCount), 0x4A);  // no such message: nothing shown
    EXPECT_TRUE(console.tones.empty());
    EXPECT_EQ(console.keysLeft(), 1u);
}

TEST(ShowTableError, TheStatusMessageInTheErrorColour) {
    struct Case { TableStatus status; bool writing; ErrorCode code; } cases[] = {
        {TableStatus::cannotOpen, false, Error::noSuchFile},
        {TableStatus::notTable, false, Error::notTable},
        {TableStatus::noMemory, true, Error::noMemory},
        {TableStatus::writeFailed, false, Error::tableWrite},
        {TableStatus::readFailed, true, Error::tableRead},
        {TableStatus::noRecord, true, Error::tableWrite},  // a record that is not there: as the operation went
        {TableStatus::noRecord, false, Error::tableRead},
        {TableStatus::changedElsewhere, true, Error::recordChangedElsewhere},
    };
    for (const Case& c : cases) {
        WatchingConsole console("<Enter>");
        Ui ui(console);
        ui.colors.errorMessage = 0x134E;  // only the low byte is an attribute
        showTableError(ui, c.status, c.writing);
        ASSERT_EQ(console.seen.size(), 1u) << c.status;
        const std::string text = errorMessageText(c.code);
        // The same centring rule as showError, with the text two columns inside the frame.
        const int left = 38 - static_cast<int>(text.size()) / 2;
        EXPECT_EQ(screentest::textAt(console.seen[0], 17, left + 2, static_cast<int>(text.size())), text)
            << c.status << " " << c.writing;
        // 0x134E draws as its low byte, 0x4E.
        EXPECT_EQ(console.seen[0].attribute(16, left), 0x4E) << c.status;
        EXPECT_EQ(ui.popupCount, 0);
    }
}
