#include "query/search_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "app/commands.h"
#include "command_test_support.h"
#include "screen/key_codes.h"
#include "screen/unicode.h"

namespace {

using querytest::CommandTest;

class SearchCommand : public CommandTest {
protected:
    // Ctrl-Q F with the keys that follow the prefix's letter.
    void searchFile(const std::string& keys) {
        console.addKeys("f" + keys);
        dispatchCommand(session, searchPrefixKey);
    }
};

// The cursor on record 5 of 10, "=ALL=": the search starts with record 6 and
// never comes back to records 1-5.
TEST_F(SearchCommand, StartsAfterTheCurrentRecordAndNeverWraps) {
    struct Case {
        const char* typed;
        int found;  // record number, 0: ErrorCode 13
    };
    const Case cases[] = {{"name 7", 7}, {"NaMe 10", 10}, {"name 5", 0}, {"name 3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        show({{"NUMBER", 'C', 6}, {"NAME", 'C', 12}}, [] {
            std::vector<std::string> records;
            for (int n = 1; n <= 10; ++n) records.push_back(browsetest::numberedRecord(n, false));
            return records;
        }());
        centreOnRecord(session, 4);
        searchFile(std::string(c.typed) + "<Enter><Enter>" + (c.found == 0 ? " " : ""));
        EXPECT_EQ(current(), c.found == 0 ? 5 : c.found);
        EXPECT_EQ(seenError(Error::noSuchKey), c.found == 0);
        EXPECT_EQ(console.keysLeft(), 0u);
        // The indicator and the hint row are blank again.
        EXPECT_EQ(console.text(4, 0, 3), "   ");
        EXPECT_EQ(console.text(23, 0, 78), std::string(78, ' '));
        closeAllWindows(session);
        console.screens.clear();
    }
}

// The whole record matches across the border of two fields; a field only
// inside itself; a field shorter than the text ends before any record is read
// (the text occurs nowhere, so a walk would have shown ErrorCode 13).
TEST_F(SearchCommand, WholeRecordAndFieldMatches) {
    struct Case {
        const char* keys;  // text, Enter, list keys, Enter
        int found;
        ErrorCode error;
    };
    const Case cases[] = {
        {"xy<Enter><Enter>", 3, ErrorCode{}},              // "..x" + "Y.." in record 3
        {"xy<Enter><Down><Enter> ", 0, Error::noSuchKey},  // field A alone
        {"abc<Enter><Down><Down><Enter>", 2, ErrorCode{}},     // field B of record 2
        {"abcd<Enter><Down><Enter> ", 0, Error::fieldLongerThanKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        show({{"A", 'C', 3}, {"B", 'C', 3}}, {" q  q  ", " q  abc", " ..xY..", "   x  y"});
        searchFile(c.keys);
        EXPECT_EQ(current(), c.found == 0 ? 1 : c.found);
        if (c.error != ErrorCode{}) {
            EXPECT_TRUE(seenError(c.error));
        } else {
            EXPECT_FALSE(seenAnyError());
        }
        EXPECT_EQ(console.keysLeft(), 0u);
        closeAllWindows(session);
        console.screens.clear();
    }
}

// The prompts' texts and the field list's items.
TEST_F(SearchCommand, PromptAndFieldList) {
    show({{"A", 'C', 3}, {"LONGNAME", 'C', 3}}, {" abcdef", " ghijkl"});
    searchFile("jk<Enter><Esc>");
    const TextScreen& prompt = console.seen[1];
    EXPECT_EQ(screentest::textAt(prompt, 8, 37, 6), " Find ");
    EXPECT_EQ(screentest::textAt(prompt, 10, 8, 24), "Enter string to SEARCH :");
    const TextScreen& list = console.seen.back();
    EXPECT_EQ(screentest::textAt(list, 6, 36, 8), " Fields ");
    EXPECT_EQ(screentest::textAt(list, 7, 35, 8), "=ALL=   ");
    EXPECT_EQ(screentest::textAt(list, 8, 35, 8), "A       ");
    EXPECT_EQ(screentest::textAt(list, 9, 35, 8), "LONGNAME");
    // Esc in the list: nothing searched, the text kept.
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(window().searchText, "JK");
}

// No record after the start: a table of one record ends before the prompt,
// F6 on the last record does nothing; a table without records shows the
// prompts and ends with ErrorCode 13.
TEST_F(SearchCommand, NothingAfterTheStart) {
    show({{"A", 'C', 3}}, {" abc"});
    searchFile("");
    EXPECT_FALSE(seen(" Find "));
    EXPECT_EQ(console.keysLeft(), 0u);
    closeAllWindows(session);

    show({{"A", 'C', 3}}, {" abc", " xbc", " abc"});
    searchFile("ab<Enter><Enter>");
    EXPECT_EQ(current(), 3);
    console.screens.clear();
    const std::string before = console.dump();
    dispatchCommand(session, Key::F6);
    EXPECT_TRUE(console.screens.empty());
    EXPECT_EQ(console.dump(), before);
    EXPECT_EQ(current(), 3);
    closeAllWindows(session);

    const std::string empty = dir.file("E.DBF");
    tabletest::writeBytes(empty, tabletest::tableBytes({{"A", 'C', 3}}, {}));
    window().table.fileName = empty;
    ASSERT_EQ(openTable(window().table), TableStatus::ok);
    window().searchPosition = -1;
    console.addKeys("ab<Enter><Enter> ");
    EXPECT_EQ(searchRecords(session), 1);
    EXPECT_TRUE(seen(" Find "));
    EXPECT_TRUE(seen("=ALL="));
    EXPECT_TRUE(seenError(Error::noSuchKey));
    EXPECT_EQ(console.keysLeft(), 0u);
}

// A key pressed during the search: No goes on to the same record, Yes ends
// the search after one more key, leaving the position where it was set.
TEST_F(SearchCommand, AbortQuestion) {
    std::vector<std::string> records;
    for (int n = 1; n <= 300; ++n) records.push_back(browsetest::numberedRecord(n, false));
    struct Case {
        const char* answer;
        int result;
        std::int32_t position;
    };
    for (const Case& c : {Case{"N", 0, 249}, Case{"Y!", 1, 1}}) {
        SCOPED_TRACE(c.answer);
        show({{"NUMBER", 'C', 6}, {"NAME", 'C', 12}}, records);
        window().searchPosition = -1;
        console.addKeys(std::string("name 250<Enter><Enter>x") + c.answer);
        EXPECT_EQ(searchRecords(session, std::chrono::milliseconds(0)), c.result);
        EXPECT_EQ(window().searchPosition, c.position);
        EXPECT_TRUE(seen("Any key is pressed"));
        EXPECT_TRUE(seen("Do you want to abort the operation?"));
        EXPECT_TRUE(seen("Searching . . .   Press any key to stop"));
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(console.text(23, 0, 78), std::string(78, ' '));
        closeAllWindows(session);
        console.screens.clear();
    }
}

// The search field is one for the whole program: a search next in a table
// without the field chosen elsewhere looks at the whole record.
TEST_F(SearchCommand, SearchNextWithAFieldThisTableLacks) {
    show({{"NUMBER", 'C', 6}, {"NAME", 'C', 12}}, [] {
        std::vector<std::string> records;
        for (int n = 1; n <= 10; ++n) records.push_back(browsetest::numberedRecord(n, false));
        return records;
    }());
    session.searchField = 3;  // chosen in a table of three fields
    window().searchText = "NAME 7";
    window().searchPosition = 0;
    dispatchCommand(session, Key::F6);
    EXPECT_EQ(current(), 7);
    console.addKeys(" ");
    dispatchCommand(session, ctrlKey('L'));  // nothing after record 7
    EXPECT_TRUE(seenError(Error::noSuchKey));
    EXPECT_EQ(current(), 7);
}

}  // namespace

// In a table whose .cpg names its code page, the Find prompt takes the code
// page's letters (typed as Unicode), and the search folds their case in that
// code page; a letter the code page lacks only beeps.
TEST_F(SearchCommand, PromptTakesTheCodePagesLettersAndFoldsTheirCase) {
    struct Case {
        const char* codePage;
        const char* typed;  // key notation, UTF-8
        std::string shown;  // the prompt's field after typing, UTF-8
        int found;          // record number; 0: ErrorCode 13
        bool beeped;
    };
    const Case cases[] = {
        {"1252", "Müller", "Müller", 3, false},
        {"1252", "MÜLLER", "MÜLLER", 3, false},
        {"1252", "Łukasz", "ukasz ", 4, true},  // no Ł in 1252: "ukasz" is found
        {"1250", "łUKASZ", "łUKASZ", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.typed);
        tabletest::writeBytes(dir.file("Q.cpg"), c.codePage);
        // Record 3 holds Müller (0xFC is ü in both), record 4 łukasz in 1250.
        show({{"NAME", 'C', 10}}, {" Adams     ", " Adams     ", " M\xFCller    ", " \xB3ukasz    "});
        // Record 2 is current: the search starts with record 3.
        centreOnRecord(session, 1);
        console.tones.clear();
        searchFile(std::string(c.typed) + "<Enter><Enter>" + (c.found == 0 ? " " : ""));
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(current(), c.found == 0 ? 2 : c.found);
        EXPECT_EQ(seenError(Error::noSuchKey), c.found == 0);
        bool shown = false;
        for (const TextScreen& screen : console.seen) {
            std::string field;
            for (std::size_t i = 0; i < decodeUtf8(c.shown).size(); ++i) {
                appendUtf8(field, screen.character(10, 33 + static_cast<int>(i)));
            }
            shown = shown || field == c.shown;
        }
        EXPECT_TRUE(shown);
        // The line editor's refusal, apart from the error box's tones.
        const bool refused = std::find(console.tones.begin(), console.tones.end(), std::pair{880, 60}) !=
                             console.tones.end();
        EXPECT_EQ(refused, c.beeped);
        closeAllWindows(session);
        console.screens.clear();
        console.seen.clear();
    }
}

namespace {

// Eight fields of ten characters: six fit the window (columns of 12), so
// F7 and F8 are off it to the right at first.
std::vector<tabletest::FieldSpec> eightFields() {
    static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    std::vector<tabletest::FieldSpec> fields;
    for (const char* name : names) fields.push_back({name, 'C', 10});
    return fields;
}

// A record of the eight fields, each "----------" unless given.
std::string eightValues(const std::vector<std::pair<int, std::string>>& values) {
    std::string record = " " + std::string(80, '-');
    for (const auto& [field, value] : values) record.replace(1 + (field - 1) * 10, value.size(), value);
    return record;
}

class FoundText : public SearchCommand {
protected:
    // The current row: 'X' for a cell in the block colour, '.' otherwise.
    std::string foundCells() {
        const StackedWindow* frame = window().window;
        std::string cells;
        for (int c = 0; c < window().shownWidth; ++c) {
            const std::uint8_t attribute =
                console.attribute(frame->rect.top + 1 + window().cursorRow, frame->rect.left + 1 + c);
            cells += attribute == attr(session.colors.markedBlock) ? 'X' : '.';
        }
        return cells;
    }
    // A row of `width` cells with the spans [from, to) marked.
    static std::string cellsMarked(int width, const std::vector<std::pair<int, int>>& spans) {
        std::string cells(static_cast<std::size_t>(width), '.');
        for (const auto& [from, to] : spans) {
            for (int c = from; c < to; ++c) cells[static_cast<std::size_t>(c)] = 'X';
        }
        return cells;
    }
};

// A found record's field is scrolled into the window by whole fields, as
// Right and Left do, and the matched characters stand in the block colour on
// the current row; =ALL= shows the field where the match begins, and colours
// what of it lies on the window in either field.
TEST_F(FoundText, TheFieldHoldingTheMatchIsShownAndTheMatchColoured) {
    const std::vector<std::string> records = {
        eightValues({}),
        eightValues({{8, "xxxxqrstxx"}}),                  // 2: off the window to the right
        eightValues({{1, "zzwvutzzzz"}}),                  // 3: off to the left after two Rights
        eightValues({{2, "mnop"}}),                        // 4: on the window
        eightValues({{2, "--------gh"}, {3, "ij"}}),       // 5: across the border of F2 and F3
        eightValues({{6, "--------kl"}, {7, "mn"}}),       // 6: F6 on the window, F7 not
    };
    const std::string down8 = "<Down><Down><Down><Down><Down><Down><Down><Down>";
    struct Case {
        const char* label;
        int rightsFirst;   // Right pressed before the search
        std::string keys;  // text, Enter, the field list
        int found;
        int firstField;    // after the search
        std::vector<std::pair<int, int>> spans;  // coloured cells of the row
    } cases[] = {
        {"to the right", 0, "qrst<Enter><Enter>", 2, 3, {{64, 68}}},
        {"to the right, in its field", 0, "QRST<Enter>" + down8 + "<Enter>", 2, 3, {{64, 68}}},
        {"to the left", 2, "wvut<Enter><Enter>", 3, 1, {{2, 6}}},
        {"on the window", 0, "mnop<Enter><Enter>", 4, 1, {{12, 16}}},
        {"on the window, scrolled", 1, "MnOp<Enter><Enter>", 4, 2, {{0, 4}}},
        {"across a border", 0, "ghij<Enter><Enter>", 5, 1, {{20, 22}, {24, 26}}},
        {"across a border, the rest off the window", 0, "klmn<Enter><Enter>", 6, 1, {{68, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        show(eightFields(), records);
        for (int i = 0; i < c.rightsFirst; ++i) fieldRight(session);
        searchFile(c.keys);
        EXPECT_EQ(console.keysLeft(), 0u);
        ASSERT_EQ(current(), c.found);
        EXPECT_EQ(window().firstField, c.firstField);
        // Exactly where Right and Left would have put the columns.
        EXPECT_EQ(window().scrollColumn, (c.firstField - 1) * 12);
        const std::string title = "F" + std::to_string(c.firstField);
        EXPECT_EQ(console.text(window().window->rect.top, 1, 2), title);
        EXPECT_EQ(foundCells(), cellsMarked(window().shownWidth, c.spans));
        // The rest of the row is in the current row's colour.
        const int row = window().window->rect.top + 1 + window().cursorRow;
        const int plain = static_cast<int>(foundCells().find('.'));
        EXPECT_EQ(console.attribute(row, 1 + plain), attr(session.colors.currentLine));
        closeAllWindows(session);
        console.screens.clear();
    }
}

// In a UTF-8 table a character of several bytes takes one column: the
// colour goes on the characters the matched bytes show as.
TEST_F(FoundText, MultiByteCharactersTakeOneColumnEach) {
    tabletest::writeBytes(dir.file("Q.cpg"), "UTF-8");
    show({{"NAME", 'C', 12}}, {" Adams       ", " M\xC3\xBCller     "});
    searchFile("ller<Enter><Enter>");
    ASSERT_EQ(current(), 2);
    EXPECT_EQ(foundCells(), cellsMarked(window().shownWidth, {{2, 6}}));
    closeAllWindows(session);
    console.screens.clear();
    show({{"NAME", 'C', 12}}, {" Adams       ", " M\xC3\xBCller     "});
    searchFile("\xC3\xBCl<Enter><Enter>");
    ASSERT_EQ(current(), 2);
    EXPECT_EQ(foundCells(), cellsMarked(window().shownWidth, {{1, 3}}));
}

// The roles /MONO puts in place give the block and the current row one attribute:
// the match is then shown in the normal text colour, so it still stands out.
TEST_F(FoundText, InMonochromeTheMatchStandsOutFromTheCurrentRow) {
    session.colors.applyMonoSwitch();  // as /MONO does
    ASSERT_EQ(session.colors.markedBlock, session.colors.currentLine);
    show(eightFields(), {eightValues({}), eightValues({{2, "mnop"}})});
    searchFile("mnop<Enter><Enter>");
    ASSERT_EQ(current(), 2);
    const int row = window().window->rect.top + 1 + window().cursorRow;
    const int left = window().window->rect.left + 1;
    for (int c = 12; c < 16; ++c) EXPECT_EQ(console.attribute(row, left + c), attr(session.colors.normalText)) << c;
    EXPECT_EQ(console.attribute(row, left + 16), attr(session.colors.currentLine));
}

// F9 shows the filter's field in the same way, its value coloured.
TEST_F(FoundText, FilterNextShowsTheFiltersField) {
    show(eightFields(),
         {eightValues({}), eightValues({{8, "abc       "}}), eightValues({{8, "xyz       "}})});
    // F8 greater than "m": record 3.
    console.addKeys("8<Enter><Enter>m<Enter>");
    dispatchCommand(session, altKey('T'));
    ASSERT_EQ(current(), 3);
    EXPECT_EQ(window().firstField, 3);
    EXPECT_EQ(foundCells(), cellsMarked(window().shownWidth, {{60, 63}}));
}

// The colour lasts until the next key, whatever the key does; then the row
// is the current row's colour again.
TEST_F(FoundText, TheColourGoesAtTheNextKey) {
    const std::string path = dir.file("Q.DBF");
    tabletest::writeBytes(path, tabletest::tableBytes(eightFields(), {eightValues({}), eightValues({{8, "qrst"}})}));
    TableWindow& first = session.tableWindows[0];
    first.table.fileName = path;
    ASSERT_EQ(openTable(first.table), TableStatus::ok);
    console.seen.clear();
    ASSERT_EQ(exitCode(runKeys(session, "<C-q>fqrst<Enter><Enter>x<F10>")), 0);
    // The screens at the keys x (after the search) and F10 (after x, a key
    // without a command).
    ASSERT_GE(console.seen.size(), 2u);
    const TextScreen& afterSearch = console.seen[console.seen.size() - 2];
    const TextScreen& afterKey = console.seen.back();
    const int row = 6 + 1;  // record 2 on the window's second row
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(afterSearch.attribute(row, 1 + 60 + c), attr(session.colors.markedBlock)) << c;
        EXPECT_EQ(afterKey.attribute(row, 1 + 60 + c), attr(session.colors.currentLine)) << c;
    }
    EXPECT_EQ(screentest::textAt(afterKey, row, 61, 4), "qrst");
}

}  // namespace
