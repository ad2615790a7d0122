/*
 * Drives a browse window's block commands (marking, hiding, deleting, recalling, copying and
 * printing a block of records) and checks what they do to the window's block fields, the colours
 * of its rows, the error boxes shown and the bytes of the table file. Each case writes a fresh
 * numbered table and opens it in the only window through start. It then marks a block with run's
 * list of Steps, runs the command and reads the file back record by record with recordOnDisk. A
 * ScreenWatcher is made only around calls that may wait on an error box, and one Space key is
 * queued for each box expected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../print/print_test_support.h"
#include "block_test_support.h"
#include "browse/blocks.h"
#include "browse/cut_paste.h"
#include "browse_test_support.h"
#include "print/block_print.h"
#include "table/clock.h"

namespace {

using blocktest::recordOnDisk;
using blocktest::ScreenWatcher;
using browsetest::BrowseFixture;

// The texts the commands' error boxes show; ScreenWatcher::timesShown looks for them in the
// screens kept at key reads.
const char* const kNoBlock = "No block is specified";
const char* const kOverlap = "Two blocks are overlapped. Cannot copy";
const char* const kWriteError = "Error writing the database file";

class Blocks : public BrowseFixture {
protected:
    // A fresh table of `count` numbered records, open in the only window,
    // which shows 16 rows.
    void start(int count, const std::set<int>& deleted = {}) {
        // Closing every window first lets each case of a loop start over on a freshly written
        // B.DBF in slot 0.
        closeAllWindows(session);
        path = table("B.DBF", count, deleted);
        openFirst(path);
        // records bounds the loops of numbersOnDisk, flagsOnDisk and numbersShown, so it must
        // match the count written.
        records = count;
    }

    // Makes record n (from 1) current.
    void goTo(int n) { centreOnRecord(session, n - 1); }

    // The NUMBER field of every record on disk, joined by blanks.
    std::string numbersOnDisk() const {
        std::string numbers;
        for (int n = 1; n <= records; ++n) {
            if (n > 1) numbers += ' ';
            // Byte 0 is the deletion flag and bytes 1-6 the NUMBER field; atoi drops the field's
            // trailing blanks, so record 3's "3     " gives "3".
            numbers += std::to_string(std::atoi(recordOnDisk(path, n).substr(1, 6).c_str()));
        }
        return numbers;
    }
    // Every record's deletion flag on disk.
    std::string flagsOnDisk() const {
        std::string flags;
        // A flag is ' ' for a live record and '*' for a deleted one, so ten records with 2 and 5
        // deleted read " *  *     ".
        for (int n = 1; n <= records; ++n) flags += recordOnDisk(path, n).substr(0, 1);
        return flags;
    }
    // The record numbers the window's rows show, joined by blanks.
    std::string numbersShown() {
        std::string numbers;
        // Reads rows 0 to records-1, which holds only while the whole table fits in the window
        // from its first record.
        for (int r = 0; r < records; ++r) {
            if (r > 0) numbers += ' ';
            numbers += std::to_string(shownNumber(r));
        }
        return numbers;
    }
    // The status row's three-character deletion mark at row 4, column 19: "Del" or blanks.
    std::string deletedMark() const { return console.text(4, 19, 3); }

    std::string path;
    int records = 0;
};

// One step of a marking case: go to a record (0: stay) and run a command:
// B beginning, K end, A all, H hide/display.
struct Step {
    int record;
    char command;
};

// Steps run in order, so each sees the block the earlier ones left; a record of 0 keeps the
// current record.
void run(Session& session, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.record > 0) centreOnRecord(session, step.record - 1);
        switch (step.command) {
            case 'B': markBlockBegin(session); break;
            case 'K': markBlockEnd(session); break;
            case 'A': markAllRecords(session); break;
            case 'H': toggleBlockShown(session); break;
            default: FAIL() << "unknown step " << step.command;
        }
    }
}

TEST_F(Blocks, MarkingEndsAndColouringTheBlock) {
    struct Case {
        const char* label;
        std::vector<Step> steps;
        // begin and end are -1 where never marked; in these cases valid is 1 only when both ends
        // are marked and begin is not past end.
        int begin;  // indexes from 0, as the window keeps them
        int end;
        int valid;
        int shown;
        std::set<int> coloured;  // record numbers in the block's colour
    } cases[] = {
        {"beginning alone", {{5, 'B'}}, 4, -1, 0, 1, {}},
        {"end alone", {{3, 'K'}}, -1, 2, 0, 1, {}},
        {"end before the beginning", {{5, 'B'}, {3, 'K'}}, 4, 2, 0, 1, {}},
        {"beginning set again before the end", {{5, 'B'}, {3, 'K'}, {2, 'B'}}, 1, 2, 1, 1, {2, 3}},
        {"beginning moved past the end", {{2, 'B'}, {4, 'K'}, {6, 'B'}}, 5, 3, 0, 1, {}},
        {"one record", {{4, 'B'}, {4, 'K'}, {1, 'B'}, {1, 'K'}}, 0, 0, 1, 1, {1}},
        {"hidden", {{2, 'B'}, {4, 'K'}, {0, 'H'}}, 1, 3, 1, 0, {}},
        {"hidden and shown again", {{2, 'B'}, {4, 'K'}, {0, 'H'}, {0, 'H'}}, 1, 3, 1, 1, {2, 3, 4}},
        {"marking an end shows a hidden block", {{2, 'B'}, {4, 'K'}, {0, 'H'}, {6, 'K'}}, 1, 5, 1, 1,
         {2, 3, 4, 5, 6}},
        {"all records", {{7, 'A'}}, 0, 9, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"all records after an invalid block", {{5, 'B'}, {3, 'K'}, {0, 'A'}}, 0, 9, 1, 1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start(10);
        run(session, c.steps);
        const TableWindow& window = session.currentTableWindow();
        EXPECT_EQ(window.blockBegin, c.begin);
        EXPECT_EQ(window.blockEnd, c.end);
        EXPECT_EQ(window.blockValid, c.valid);
        EXPECT_EQ(window.blockShown, c.shown);
        for (int n = 1; n <= 10; ++n) {
            // The current line's colour wins over the block's: in "all records" record 7 is
            // current, so it is not drawn in the block colour.
            const std::uint8_t expected = n - 1 == session.currentRecordIndex() ? attr(session.colors.currentLine)
                                          : c.coloured.count(n) != 0   ? attr(session.colors.markedBlock)
                                                                        : attr(session.colors.normalText);
            EXPECT_EQ(rowAttribute(window.window, n - 1), expected) << "record " << n;
        }
    }
}

// With no usable block, delete, recall and print do nothing: no tone, no print job, and the table
// stays unchanged. Copy alone shows the No block box and returns 1.
TEST_F(Blocks, BlockCommandsNeedAUsableBlock) {
    struct Case {
        const char* label;
        std::vector<Step> steps;
    } cases[] = {
        {"no block", {}},
        {"beginning alone", {{3, 'B'}}},
        {"end before the beginning", {{5, 'B'}, {3, 'K'}}},
        {"hidden", {{2, 'B'}, {5, 'K'}, {0, 'H'}}},
    };
    printtest::InstalledRecorder printer(session);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Record 4 starts deleted, so a recall that touched it would show up as a changed file.
        start(10, {4});
        run(session, c.steps);
        goTo(8);
        const std::string before = tabletest::readBytes(path);
        // Tones are cleared so that only the three commands' tones are counted.
        console.tones.clear();
        deleteBlock(session);
        recallBlock(session);
        printBlockCommand(session);
        EXPECT_TRUE(console.tones.empty());
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(session.currentTableWindow().table.state, TableState::unchanged);

        // Screens are kept only from here on, so the earlier commands' screens do not count; the
        // one Space dismisses the single box.
        ScreenWatcher watcher(console);
        console.addKeys("<Space>");
        EXPECT_EQ(copyBlock(session), 1);
        EXPECT_EQ(watcher.timesShown(kNoBlock), 1);
        EXPECT_EQ(tabletest::readBytes(path), before);
    }
}

TEST_F(Blocks, CtrlUTwiceLeavesTheRecordAsItWasAndMarksTheTableChanged) {
    // A fixed clock makes the change date written into the header at close known in advance.
    const FixedClock clock({2031, 2, 3});
    session.clockDoor = &clock;
    start(6, {4});
    const std::string original = tabletest::readBytes(path);
    struct Case {
        int record;
        const char* firstFlag;
        const char* firstMark;
    } cases[] = {
        {2, "*", "Del"},
        {4, " ", "   "},  // a deleted record becomes live, then deleted again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        goTo(c.record);
        const std::string before = recordOnDisk(path, c.record);
        toggleRecordDeletion(session);
        // The first toggle changes byte 0 on disk at once and leaves the other bytes of the record
        // as they were.
        EXPECT_EQ(recordOnDisk(path, c.record), c.firstFlag + before.substr(1));
        EXPECT_EQ(deletedMark(), c.firstMark);
        // The window's cache holds the new flag: moving away and back shows it.
        goTo(1);
        goTo(c.record);
        EXPECT_EQ(deletedMark(), c.firstMark);
        toggleRecordDeletion(session);
        EXPECT_EQ(recordOnDisk(path, c.record), before);
        EXPECT_EQ(deletedMark(), before[0] == '*' ? "Del" : "   ");
    }
    // Two toggles restore each record, yet the table counts as changed, so closing writes the
    // header's date.
    EXPECT_EQ(session.currentTableWindow().table.state, TableState::changed);
    closeAllWindows(session);
    std::string expected = original;
    // Header bytes 1 to 3 take the fixed clock's year less 1900, its month and its day; everything
    // else must match the original bytes.
    expected[1] = static_cast<char>(131);
    expected[2] = 2;
    expected[3] = 3;
    // Header and records as they were but for the date of the change.
    EXPECT_EQ(tabletest::readBytes(path).substr(0, expected.size()), expected);
}

TEST_F(Blocks, DeleteAndRecallBlock) {
    start(10, {2, 5});
    const std::string original = tabletest::readBytes(path);
    // The block is records 3-6 (indexes 2-5), and the current record 4 lies inside it, so the
    // status mark shows Del after deleting and blanks after recalling.
    run(session, {{3, 'B'}, {6, 'K'}});
    goTo(4);
    deleteBlock(session);
    EXPECT_EQ(flagsOnDisk(), " *****    ");
    EXPECT_EQ(deletedMark(), "Del");
    // The rest of every record is as it was.
    EXPECT_EQ(numbersOnDisk(), "1 2 3 4 5 6 7 8 9 10");
    // Recall clears every flag in the block, record 5's included although it was deleted before
    // marking; record 2, outside, keeps its flag.
    recallBlock(session);
    EXPECT_EQ(flagsOnDisk(), " *        ");
    EXPECT_EQ(deletedMark(), "   ");
    // Outside the block: the mark follows the current record.
    goTo(2);
    EXPECT_EQ(deletedMark(), "Del");
    // With the cursor outside the block the same flags result, so the command works on the block
    // and not on the current record.
    deleteBlock(session);
    EXPECT_EQ(deletedMark(), "Del");
    EXPECT_EQ(flagsOnDisk(), " *****    ");
    // Neither command adds or drops records: the file keeps its length.
    EXPECT_EQ(tabletest::readBytes(path).size(), original.size());
}

// The limit lets records 1-7 be written. Each of records 8-10 then fails on its own with its own
// box, one Space each, and the command goes on after each failure.
TEST_F(Blocks, DeleteBlockGoesOnAfterAWriteError) {
    start(10);
    markAllRecords(session);
    const TableHeader& header = session.currentTableWindow().table.header;
    ScreenWatcher watcher(console);
    console.addKeys("<Space><Space><Space>");
    {
        // Records 8-10 lie past the size the disk allows.
        tabletest::FileSizeLimit limit(header.headerLength + 7u * header.recordLength);
        deleteBlock(session);
    }
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(watcher.timesShown(kWriteError), 3);
    EXPECT_EQ(flagsOnDisk(), "*******   ");
}

// Copy writes the block's records over those from the cursor on, only as many as fit before the
// table's end. With block 3-7 and the cursor on 8, records 8-10 get 3, 4 and 5. The copy is
// refused only when the cursor lies within the block.
TEST_F(Blocks, CopyBlock) {
    struct Case {
        const char* label;
        std::vector<Step> block;
        int cursor;
        int result;
        const char* error;    // the error box shown, or null
        const char* numbers;  // NUMBER of records 1-10 afterwards
    } cases[] = {
        {"five records from the third-last record copy three",
         {{3, 'B'}, {7, 'K'}}, 8, 0, nullptr, "1 2 3 4 5 6 7 3 4 5"},
        {"onto the last record", {{1, 'B'}, {2, 'K'}}, 10, 0, nullptr, "1 2 3 4 5 6 7 8 9 1"},
        {"destination before the block and overlapping it",
         {{4, 'B'}, {8, 'K'}}, 2, 0, nullptr, "1 4 5 6 7 8 7 8 9 10"},
        {"destination right after the block", {{2, 'B'}, {4, 'K'}}, 5, 0, nullptr, "1 2 3 4 2 3 4 8 9 10"},
        {"cursor on the block's first record", {{3, 'B'}, {7, 'K'}}, 3, 1, kOverlap, "1 2 3 4 5 6 7 8 9 10"},
        {"cursor on the block's last record", {{3, 'B'}, {7, 'K'}}, 7, 1, kOverlap, "1 2 3 4 5 6 7 8 9 10"},
        {"cursor inside the block", {{3, 'B'}, {7, 'K'}}, 5, 1, kOverlap, "1 2 3 4 5 6 7 8 9 10"},
        {"no block", {}, 8, 1, kNoBlock, "1 2 3 4 5 6 7 8 9 10"},
        {"hidden block", {{3, 'B'}, {5, 'K'}, {0, 'H'}}, 8, 1, kNoBlock, "1 2 3 4 5 6 7 8 9 10"},
        {"end before the beginning", {{5, 'B'}, {3, 'K'}}, 8, 1, kNoBlock, "1 2 3 4 5 6 7 8 9 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Records 4 and 9 start deleted, so the flag check below can tell whether copying carried
        // flags along.
        start(10, {4, 9});
        run(session, c.block);
        goTo(c.cursor);
        ScreenWatcher watcher(console);
        // A Space is queued only where a box is expected, so keysLeft of 0 also shows that no
        // other key was waited on.
        if (c.error != nullptr) console.addKeys("<Space>");
        EXPECT_EQ(copyBlock(session), c.result);
        // The rows are drawn again, so numbersShown reflects the window's records after the copy.
        drawWindowRows(session);
        EXPECT_EQ(console.keysLeft(), 0u);
        // Where no error is expected, the No block text is looked for and must not have been
        // shown.
        EXPECT_EQ(watcher.timesShown(c.error != nullptr ? c.error : kNoBlock), c.error != nullptr ? 1 : 0);
        EXPECT_EQ(numbersOnDisk(), c.numbers);
        // Every record keeps its own deletion flag.
        EXPECT_EQ(flagsOnDisk(), "   *    * ");
        EXPECT_EQ(numbersShown(), c.numbers);
    }
}

// copyBlockCommand redraws by itself: the rows show the copy without a drawWindowRows call.
TEST_F(Blocks, CopyCommandDrawsTheCopiedRows) {
    start(10);
    run(session, {{1, 'B'}, {3, 'K'}});
    goTo(6);
    copyBlockCommand(session);
    EXPECT_EQ(numbersShown(), "1 2 3 4 5 1 2 3 9 10");
}

// The limit admits records 1-8. Copying records 1-3 onto 8-10 writes record 8, fails on record 9
// with one box and returns 1, and records 9 and 10 keep their old values.
TEST_F(Blocks, CopyStopsAtAWriteErrorKeepingWhatWasCopied) {
    start(10);
    run(session, {{1, 'B'}, {3, 'K'}});
    goTo(8);
    const TableHeader& header = session.currentTableWindow().table.header;
    ScreenWatcher watcher(console);
    console.addKeys("<Space>");
    int result = 0;
    {
        tabletest::FileSizeLimit limit(header.headerLength + 8u * header.recordLength);  // record 9 on
        result = copyBlock(session);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(watcher.timesShown(kWriteError), 1);
    EXPECT_EQ(numbersOnDisk(), "1 2 3 4 5 6 7 1 9 10");
}

// Another program changes record 3 after the window read it: marking it,
// copying over it and pasting into it start from the record as the file
// holds it, so the other program's change stays beside this one's.
TEST_F(Blocks, ChangesKeepWhatAnotherProgramWroteIntoTheRecord) {
    // third is record 3's whole 19 bytes afterwards: flag, the 6 bytes of NUMBER and the 12 bytes
    // of NAME. The copy case keeps the other program's '*', and the paste case fills NUMBER and
    // keeps "Other 3".
    struct Case {
        const char* what;
        std::vector<Step> block;
        const char* keys;
        void (*command)(Session&);
        const char* third;  // record 3 on disk afterwards
    } cases[] = {
        {"deletion mark", {}, "", toggleRecordDeletion, " 3     Other 3     "},
        {"copy block", {{1, 'B'}, {1, 'K'}}, "", [](Session& s) { copyBlock(s); }, "*1     Name 1      "},
        {"paste", {}, "1<Enter>", pasteFieldCommand, "*PASTEDOther 3     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(5);
        run(session, c.block);
        goTo(3);
        // A filled six-byte character cut buffer whose source is this same table, for the paste
        // case.
        CutBuffer cut;
        cut.filled = true;
        cut.type = 'C';
        cut.value = "PASTED";
        cut.length = 6;
        cut.sourcePath = path;
        session.cutBuffer = cut;
        // The other program's version: marked deleted, another name.
        std::string bytes = tabletest::readBytes(path);
        // Record 3 starts after the header and two records: the header length at offset 8 plus
        // twice the record length at offset 10.
        const std::size_t third = tabletest::get16(bytes, 8) + 2u * tabletest::get16(bytes, 10);
        bytes.replace(third, 19, "*3     Other 3     ");
        tabletest::writeBytes(path, bytes);

        // The first two cases queue no keys, so their commands must not wait on any key.
        console.addKeys(c.keys);
        c.command(session);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(recordOnDisk(path, 3), c.third);
        // The other records still match what writeNumberedTable wrote.
        for (int n : {1, 2, 4, 5}) EXPECT_EQ(recordOnDisk(path, n), browsetest::numberedRecord(n, false)) << n;
        // The window's cache holds the record as written.
        ASSERT_EQ(fetchRecord(session.currentTableWindow().table, session.currentCache(), 3), TableStatus::ok);
        const TableFile& table = session.currentTableWindow().table;
        EXPECT_EQ(std::string(table.record.begin(), table.record.end()), c.third);
    }
}

TEST_F(Blocks, PrintBlockCommandPrintsTheWindowsBlock) {
    printtest::InstalledRecorder printer(session);
    start(10, {3});
    // The block is records 2-3; record 3 is deleted and prints with a leading '*'.
    run(session, {{2, 'B'}, {3, 'K'}});
    goTo(9);
    setCursorPosition(session, 10, 10);
    printBlockCommand(session);
    std::string titles = "Rec No.   NUMBER      NAME";
    // The column titles are padded to 299 characters. The page is a heading with the page number,
    // a blank line, the titles, one line per block record led by its record number, and a form
    // feed.
    titles.resize(299, ' ');
    const std::string expected = "Tabulon" + std::string(61, ' ') + "PAGE : 1\n\n" + titles + "\n" +
                                 " 2        2           Name 2      \n" +
                                 "*3        3           Name 3      \n" + "\f";
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0], printtest::onWire(expected));
    // After printing, the cursor is found at row 25, column 80, not where it was set.
    EXPECT_EQ(getCursorPosition(session).row, 25);
    EXPECT_EQ(getCursorPosition(session).column, 80);
}

// printCurrentBlock returns printed and adds one job; once the block is hidden it returns noBlock
// and adds none.
TEST_F(Blocks, PrintCurrentBlockPrintsTheBlockOfTheCurrentWindow) {
    printtest::InstalledRecorder printer(session);
    start(10);
    run(session, {{4, 'B'}, {5, 'K'}});
    EXPECT_EQ(printCurrentBlock(session), BlockPrint::printed);
    std::string titles = "Rec No.   NUMBER      NAME";
    titles.resize(299, ' ');
    const std::string expected = "Tabulon" + std::string(61, ' ') + "PAGE : 1\n\n" + titles + "\n" +
                                 " 4        4           Name 4      \n" +
                                 " 5        5           Name 5      \n" + "\f";
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0], printtest::onWire(expected));
    toggleBlockShown(session);
    EXPECT_EQ(printCurrentBlock(session), BlockPrint::noBlock);
    EXPECT_EQ(printer.jobs.size(), 1u);
}

}  // namespace
