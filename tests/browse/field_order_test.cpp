/*
 * Tests the field-choosing dialogs. chooseField takes a field number typed into a popup entry, or
 * a pick from a list, and returns it from zero. chooseFieldOrder lets the user mark fields in a
 * chosen order and writes that order into the caller's list. The tests also cover the text of one
 * line of that order list and changeFieldOrder, which sets the current window's order that the
 * record form then follows. Each test opens a scratch table of three-character fields and feeds a
 * key script to a WatchingConsole. It then checks the returned value, the screens recorded in
 * console.seen, and that every popup is gone afterwards (popupCount zero and the cells beneath
 * blank again).
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "table/clock.h"
#include "../support/screen_checks.h"
#include "../support/scratch_table.h"
#include "../table/table_test_support.h"
#include "browse/session.h"
#include "browse/field_order.h"
#include "browse/record_form.h"
#include "browse/table_window.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "table/table_file.h"
#include "ui/popup_window.h"

namespace {

using screentest::anyScreenShows;
using screentest::textAt;
using screentest::WatchingConsole;
using tabletest::FieldSpec;
using tabletest::ScratchTable;

// Builds count character fields of width 3, named in order from the table below. count must be at
// most 18, the number of names held.
std::vector<FieldSpec> namedFields(int count) {
    static const char* names[] = {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH", "F06", "F07", "F08", "F09",
                                  "F10",   "F11",    "F12",   "F13",    "F14",   "F15", "F16", "F17", "F18"};
    std::vector<FieldSpec> fields;
    for (int i = 0; i < count; ++i) fields.push_back({names[i], 'C', 3});
    return fields;
}

// The fixture adds nothing; it only groups the tests under one name.
class FieldOrderTest : public ::testing::Test {
protected:
};

}  // namespace

// result is the zero-based field index, so typing "3" gives 2, and -1 means Esc. Zero, six (with
// five fields), an empty entry, letters and a negative number all bring up the message; the next
// Enter dismisses it and the entry is asked for again. The "12" case ends at 2 and not at "123",
// so the entry is emptied after a refusal. A leading blank is accepted.
TEST_F(FieldOrderTest, ChooseFieldByNumber) {
    struct Case {
        const char* keys;
        int result;
        bool refused;  // "Wrong number of fields" was shown
    } cases[] = {
        {"3<Enter>", 2, false},
        {"1<Enter>", 0, false},
        {"5<Enter>", 4, false},
        {" 4<Enter>", 3, false},
        {"<Esc>", -1, false},
        {"0<Enter><Enter>2<Enter>", 1, true},
        {"6<Enter><Enter>2<Enter>", 1, true},
        {"<Enter><Enter>2<Enter>", 1, true},
        {"ab<Enter><Enter>2<Enter>", 1, true},
        {"-1<Enter><Enter><Esc>", -1, true},
        // A new number is typed into an emptied entry.
        {"12<Enter><Enter>3<Enter>", 2, true},
        {"<F10>4<Enter>", 3, false},  // other ways out of the entry ask again
    };
    for (const Case& c : cases) {
        ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
        TableFile& table = open.table;
        ASSERT_TRUE(open.opened);
        WatchingConsole console(c.keys);
        Session session(console);
        // The cursor is placed at (3, 7) beforehand so the test can check that the dialog puts it
        // back there.
        setCursorPosition(session, 3, 7);
        EXPECT_EQ(chooseField(session, table, " Filter "), c.result) << c.keys;
        // No keys left over shows that the dialog asked for exactly as many keys as the script
        // holds, with no extra prompt and no early return.
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(anyScreenShows(console.seen, "Wrong number of fields"), c.refused) << c.keys;
        EXPECT_EQ(console.row(23), std::string(80, ' ')) << c.keys;
        // (12, 27) is the popup's top-left corner, so a blank there means the cells beneath were
        // put back.
        EXPECT_EQ(console.character(12, 27), ' ') << c.keys;
        EXPECT_EQ(getCursorPosition(session).row, 3) << c.keys;
        EXPECT_EQ(getCursorPosition(session).column, 7) << c.keys;
        EXPECT_EQ(session.popupCount, 0);
    }
}

// seen[0] is the first screen recorded, showing the entry popup. Its frame runs from (12, 27) to
// (16, 52), with the title at column 34. The prompt sits on row 14, the four-cell entry starts at
// column 46 with the cursor on it, and the help text is on row 23.
TEST_F(FieldOrderTest, ChooseFieldWindow) {
    ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
    TableFile& table = open.table;
    ASSERT_TRUE(open.opened);
    WatchingConsole console("4<Enter>");
    Session session(console);
    EXPECT_EQ(chooseField(session, table, " Statistics "), 3);
    const TextScreen& screen = console.seen[0];
    EXPECT_EQ(screentest::cp437At(screen, 12, 27), 0xDA);
    EXPECT_EQ(screentest::cp437At(screen, 16, 52), 0xD9);
    EXPECT_EQ(textAt(screen, 12, 34, 12), " Statistics ");
    EXPECT_EQ(textAt(screen, 14, 29, 17), "Enter Field no. :");
    EXPECT_EQ(textAt(screen, 14, 46, 4), "    ");
    EXPECT_EQ(screen.attribute(14, 46), attr(session.colors.entryLine));
    EXPECT_EQ(screen.attribute(14, 29), attr(session.colors.promptLine));
    EXPECT_EQ(textAt(screen, 23, 14, 52), "Press <Up Arrow> or <Down Arrow> to choose the field");
    EXPECT_EQ(screen.attribute(23, 14), attr(session.colors.helpLine));
    EXPECT_EQ(screen.cursorRow, 14);
    EXPECT_EQ(screen.cursorColumn, 46);
}

// The first Down or Up opens the list with the bar on the first field. Further keys move the bar,
// and Up from the first field wraps to the last. Esc in the list returns to the entry and a second
// Esc returns -1. In the last case the typed "9" is dropped when the list opens, so the Enter
// after Esc finds an empty entry and is refused.
TEST_F(FieldOrderTest, ChooseFieldFromTheList) {
    struct Case {
        const char* keys;
        int result;
    } cases[] = {
        {"<Down><Enter>", 0},
        {"<Up><Down><Down><Enter>", 2},
        {"<Down><Up><Enter>", 4},  // wraps to the last
        {"<Down><Left><Right><F10><Down><Enter>", 1},  // keys that mean nothing in the list
        {"<Down><Esc>2<Enter>", 1},  // back in the entry
        {"<Down><Esc><Esc>", -1},
        {"9<Down><Esc><Enter><Enter><Esc>", -1},  // the entry was emptied
    };
    for (const Case& c : cases) {
        ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
        TableFile& table = open.table;
        ASSERT_TRUE(open.opened);
        WatchingConsole console(c.keys);
        Session session(console);
        EXPECT_EQ(chooseField(session, table, " Filter "), c.result) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(console.row(23), std::string(80, ' ')) << c.keys;
        EXPECT_EQ(session.popupCount, 0);
    }

    // With "<Down><Down><Enter>", seen[1] is the screen just after the list opened, with the bar
    // still on FIRST. The frame spans (6, 33) to (20, 46), names start at column 35, and the help
    // row is blank while the list is shown.
    ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
    TableFile& table = open.table;
    ASSERT_TRUE(open.opened);
    WatchingConsole console("<Down><Down><Enter>");
    Session session(console);
    EXPECT_EQ(chooseField(session, table, " Filter "), 1);
    const TextScreen& list = console.seen[1];
    EXPECT_EQ(screentest::cp437At(list, 6, 33), 0xDA);
    EXPECT_EQ(screentest::cp437At(list, 20, 46), 0xD9);
    EXPECT_EQ(textAt(list, 6, 36, 8), " Fields ");
    EXPECT_EQ(textAt(list, 7, 35, 5), "FIRST");
    EXPECT_EQ(textAt(list, 11, 35, 5), "FIFTH");
    EXPECT_EQ(list.attribute(7, 34), attr(session.colors.menuSelect));
    EXPECT_EQ(list.attribute(8, 34), attr(session.colors.promptLine));
    EXPECT_EQ(textAt(list, 23, 0, 80), std::string(80, ' '));
}

// The order number is left-aligned in three cells after a leading blank, then the name follows; 0
// means unmarked and gives blanks. A three-digit number fills the cells, so 123 leaves no gap
// before the name.
TEST_F(FieldOrderTest, FieldOrderLines) {
    FieldDescriptor field;
    std::snprintf(field.name, sizeof field.name, "AMOUNT");
    EXPECT_EQ(fieldOrderLine(0, field, CodePage()), "    AMOUNT");
    EXPECT_EQ(fieldOrderLine(1, field, CodePage()), " 1  AMOUNT");
    EXPECT_EQ(fieldOrderLine(12, field, CodePage()), " 12 AMOUNT");
    EXPECT_EQ(fieldOrderLine(123, field, CodePage()), " 123AMOUNT");
}

// Names written in the table's code page show in their own characters in
// both lists: the field order, and the pick of one field.
TEST_F(FieldOrderTest, FieldNamesInTheTablesCodePage) {
    struct Case {
        const char* codePage;
        const char* name;  // ИМЯ in that code page
    } cases[] = {{"1251", "\xC8\xCC\xDF"}, {"866", "\x88\x8C\x9F"}};
    // Reads three screen cells as Unicode characters, one per character of the three-letter name.
    auto shownAt = [](const TextScreen& screen, int row, int column) {
        std::u32string text;
        for (int i = 0; i < 3; ++i) text += screen.character(row, column + i);
        return text;
    };
    for (const Case& c : cases) {
        ScratchTable open({{c.name, 'C', 3}, {"CITY", 'C', 3}}, {" "}, {.name = "ORDER.DBF"});
        ASSERT_TRUE(open.opened);
        // The code page is set after opening, so the screens must decode the name bytes with it
        // rather than with the default page.
        open.table.codePage = *CodePage::named(c.codePage);
        WatchingConsole ordering("<Esc>");
        Session session(ordering);
        std::vector<std::int16_t> list = {0};
        EXPECT_EQ(chooseFieldOrder(session, open.table, false, list), 1);
        // Order lines start at column 33, and the four-cell number part puts the name at column
        // 37. The pick list starts names at column 35.
        EXPECT_EQ(shownAt(ordering.seen[0], 7, 37), U"ИМЯ") << c.codePage;
        EXPECT_EQ(fieldOrderLine(1, open.table.fields[0], open.table.codePage), " 1  ИМЯ") << c.codePage;
        WatchingConsole picking("<Down><Esc><Esc>");
        Session pickSession(picking);
        EXPECT_EQ(chooseField(pickSession, open.table, " Filter "), -1);
        EXPECT_EQ(shownAt(picking.seen[1], 7, 35), U"ИМЯ") << c.codePage;
    }
}

// start is the caller's list before the call. required makes an empty choice refused. result is 0
// for F10 and 1 for Esc. Esc leaves the caller's list as it was even after marks changed. Six
// Enters on five fields mark 0 to 3 and then 4 with the bar stuck on the last field, so the sixth
// Enter unmarks field 4. Starting entries that are duplicated or outside 0..4 are dropped, keeping
// the first occurrences in order.
TEST_F(FieldOrderTest, MarkingAndConfirming) {
    struct Case {
        std::vector<std::int16_t> start;
        bool required;
        const char* keys;
        int result;
        std::vector<std::int16_t> list;
        bool refused;  // "No field is selected" was shown
    } cases[] = {
        // Fields 3, 1 and 4 marked in that order.
        {{}, true, "<Down><Down><Enter><Up><Up><Up><Enter><Down><Down><Enter><F10>", 0, {2, 0, 3}, false},
        // Unmarking the first of three renumbers the others.
        {{0, 1, 2}, true, "<Enter><F10>", 0, {1, 2}, false},
        {{0, 1, 2}, true, "<Down><Enter><F10>", 0, {0, 2}, false},
        {{0, 1, 2}, true, "<Down><Down><Enter><F10>", 0, {0, 1}, false},
        // Unmarking and marking again puts the field last.
        {{3, 4}, true, "<Down><Down><Down><Enter><Up><Enter><F10>", 0, {4, 3}, false},
        // Enter moves the bar on, but not past the last field.
        {{}, true, "<Enter><Enter><Enter><Enter><Enter><Enter><F10>", 0, {0, 1, 2, 3}, false},
        {{}, true, "<Esc>", 1, {}, false},
        {{2, 0}, true, "<Enter><Enter><Esc>", 1, {2, 0}, false},
        {{2, 0}, true, "<Left><Right><F10>", 0, {2, 0}, false},
        // An empty choice: refused when required, accepted otherwise.
        {{}, true, "<F10><Enter><Down><Enter><F10>", 0, {1}, true},
        {{0}, true, "<Enter><F10><Enter><Esc>", 1, {0}, true},
        {{}, false, "<F10>", 0, {}, false},
        {{1, 2}, false, "<Down><Enter><Enter><F10>", 0, {}, false},
        // Starting choices the table cannot hold are not marked.
        {{1, 1, 9, -1, 0}, true, "<F10>", 0, {1, 0}, false},
    };
    for (const Case& c : cases) {
        ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
        TableFile& table = open.table;
        ASSERT_TRUE(open.opened);
        WatchingConsole console(c.keys);
        Session session(console);
        std::vector<std::int16_t> list = c.start;
        EXPECT_EQ(chooseFieldOrder(session, table, c.required, list), c.result) << c.keys;
        EXPECT_EQ(list, c.list) << c.keys;
        EXPECT_EQ(anyScreenShows(console.seen, "No field is selected"), c.refused) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        // Row 23 up to column 66 held the help text, and (6, 31) is the order window's top-left
        // corner; both are blank once the window closes.
        EXPECT_EQ(console.text(23, 0, 67), std::string(67, ' ')) << c.keys;
        EXPECT_EQ(console.character(6, 31), ' ') << c.keys;
        EXPECT_EQ(session.popupCount, 0);
    }
}

// Five fields give a window from (6, 31) to (12, 49): the frame row, five lines on rows 7 to 11,
// and the bottom frame. Lines start at column 33, and the selection bar starts at column 32.
TEST_F(FieldOrderTest, FieldOrderWindow) {
    ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
    TableFile& table = open.table;
    ASSERT_TRUE(open.opened);
    WatchingConsole console("<Enter><Esc>");
    Session session(console);
    std::vector<std::int16_t> list = {0, 1, 2, 3, 4};
    EXPECT_EQ(chooseFieldOrder(session, table, true, list), 1);
    const TextScreen& screen = console.seen[0];
    // Five fields: rows 6 to 12, all marked 1 to 5 in table order.
    EXPECT_EQ(screentest::cp437At(screen, 6, 31), 0xDA);
    EXPECT_EQ(screentest::cp437At(screen, 12, 49), 0xD9);
    EXPECT_EQ(textAt(screen, 6, 36, 8), " Fields ");
    const char* lines[] = {" 1  FIRST", " 2  SECOND", " 3  THIRD", " 4  FOURTH", " 5  FIFTH"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(textAt(screen, 7 + i, 33, static_cast<int>(std::string(lines[i]).size())), lines[i]);
    }
    EXPECT_EQ(screen.attribute(7, 32), attr(session.colors.menuSelect));
    EXPECT_EQ(textAt(screen, 23, 17, 46), "Press <F10> to confirm or press <ESC> to abort");
    EXPECT_EQ(screen.attribute(23, 17), attr(session.colors.helpLine));

    // After Enter on the first: unmarked, the others renumbered, the bar on the second.
    const TextScreen& after = console.seen[1];
    // seen[1] is the screen after the Enter. The list itself stays {0..4} because Esc ended the
    // dialog, and only F10 writes the list back.
    const char* renumbered[] = {"    FIRST", " 1  SECOND", " 2  THIRD", " 3  FOURTH", " 4  FIFTH"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(textAt(after, 7 + i, 33, static_cast<int>(std::string(renumbered[i]).size())), renumbered[i]);
    }
    EXPECT_EQ(after.attribute(7, 32), attr(session.colors.promptLine));
    EXPECT_EQ(after.attribute(8, 32), attr(session.colors.menuSelect));
    EXPECT_EQ(list, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
}

// With 16 fields the bottom frame lands on row 23 and lines fill rows 7 to 22. With 17 fields the
// window is capped to end at row 20, so only 13 lines (rows 7 to 19) are visible. Twelve Downs put
// the bar on F13 on row 19, and the Enter there marks F13 and scrolls by one: SECOND is now at the
// top and the bar is on F14.
TEST_F(FieldOrderTest, LongListsScroll) {
    {
        // 16 fields: the window reaches down to row 23 and holds them all.
        ScratchTable open(namedFields(16), {" "}, {.name = "ORDER.DBF"});
        TableFile& table = open.table;
        ASSERT_TRUE(open.opened);
        WatchingConsole console("<Esc>");
        Session session(console);
        std::vector<std::int16_t> list;
        chooseFieldOrder(session, table, false, list);
        EXPECT_EQ(screentest::cp437At(console.seen[0], 23, 31), 0xC0);
        EXPECT_EQ(textAt(console.seen[0], 22, 33, 7), "    F16");
    }
    {
        // 17 fields: the window ends at row 20; Enter on the last visible line
        // scrolls the list by one.
        ScratchTable open(namedFields(17), {" "}, {.name = "ORDER.DBF"});
        TableFile& table = open.table;
        ASSERT_TRUE(open.opened);
        std::string keys;
        for (int i = 0; i < 12; ++i) keys += "<Down>";
        keys += "<Enter><F10>";
        WatchingConsole console(keys);
        Session session(console);
        std::vector<std::int16_t> list;
        EXPECT_EQ(chooseFieldOrder(session, table, true, list), 0);
        EXPECT_EQ(list, std::vector<std::int16_t>{12});
        const TextScreen& before = console.seen[12];
        EXPECT_EQ(screentest::cp437At(before, 20, 31), 0xC0);
        EXPECT_EQ(textAt(before, 7, 33, 9), "    FIRST");
        EXPECT_EQ(textAt(before, 19, 33, 7), "    F13");
        const TextScreen& after = console.seen[13];
        EXPECT_EQ(textAt(after, 7, 33, 10), "    SECOND");
        EXPECT_EQ(textAt(after, 18, 33, 7), " 1  F13");
        EXPECT_EQ(textAt(after, 19, 33, 7), "    F14");
        EXPECT_EQ(after.attribute(19, 32), attr(session.colors.menuSelect));
    }
}

// Runs changeFieldOrder on window 0 as the current window, with the table moved into it. The first
// script unmarks all five fields, and F10 is refused; its Enter dismisses the message and Esc
// keeps the old order. The second script unmarks all five, and Ctrl-PgUp brings the bar from the
// last field back to the first before marking THIRD, FIRST and FOURTH.
TEST_F(FieldOrderTest, ChangeOrderCommandSetsTheFormsFields) {
    WatchingConsole console;
    Session session(console);
    TableWindow& window = session.tableWindows[0];
    session.currentWindow = 0;
    ScratchTable open(namedFields(5), {" "}, {.name = "ORDER.DBF"});
    ASSERT_TRUE(open.opened);
    window.table = std::move(open.table);
    window.fieldOrder = {0, 1, 2, 3, 4};
    {
        // Clearing every mark and confirming is refused; Esc keeps the order.
        console.addKeys("<Enter><Enter><Enter><Enter><Enter><F10><Enter><Esc>");
        changeFieldOrder(session);
        EXPECT_EQ(window.fieldOrder, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
    }
    {
        console.addKeys(
            "<Enter><Enter><Enter><Enter><Enter><C-PgUp>"
            "<Down><Down><Enter><Up><Up><Up><Enter><Down><Down><Enter><F10>");
        changeFieldOrder(session);
        EXPECT_EQ(window.fieldOrder, (std::vector<std::int16_t>{2, 0, 3}));
        EXPECT_EQ(window.fieldOrderCount(), 3);
    }
    {
        // The record form shows those three fields in that order.
        console.addKeys("<Esc>");
        // seen is cleared so seen[0] is the form's first screen. Record number 0 is passed with a
        // blanked record, and the form lists only the three ordered fields on rows 8 to 10. Its
        // bottom frame is on row 12.
        console.seen.clear();
        RecordCache cache;
        std::int16_t insert = 0;
        blankRecord(window.table);
        runRecordForm(session, FormRecord{window.table, cache, window.fieldOrder, 0}, 6, recordFormColours(session), insert);
        const TextScreen& screen = console.seen[0];
        EXPECT_EQ(textAt(screen, 8, 32, 6), "THIRD ");
        EXPECT_EQ(textAt(screen, 9, 32, 6), "FIRST ");
        EXPECT_EQ(textAt(screen, 10, 32, 6), "FOURTH");
        EXPECT_EQ(screentest::cp437At(screen, 12, 30), 0xC0);
    }
}
