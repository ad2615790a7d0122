/*
 * Tests cutting a field value into the session's cut buffer and pasting it into a record. First
 * the conversion alone, pastedFieldValue against hand-made descriptors and buffers, then whole
 * flows through a fixture that has two tables in two windows. The flow tests check the bytes on
 * disk, the row shown, the error boxes and that every queued key was read. start() rewrites both
 * tables and reopens them, so each case begins from the same bytes. goTo then picks the window and
 * record before cutField or pasteField reads the keys queued on the console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_test_support.h"
#include "browse/cut_paste.h"
#include "browse_test_support.h"

namespace {

using blocktest::recordOnDisk;
using blocktest::ScreenWatcher;
using browsetest::BrowseFixture;

// The error box texts that ScreenWatcher counts; they must match the shown text character for
// character, so they stand here exactly as the box shows them.
const char* const kNothingCut = "CUT should be donw before PASTE";
const char* const kTypeMismatch = "Unmatched type in CUT and PASTE";
const char* const kNotValid = "The input value is not valid";
const char* const kWriteError = "Error writing the database file";

// Length and decimals are narrowed to uint8_t, which is enough for the small widths these cases
// use.
FieldDescriptor field(char type, int length, int decimals = 0) {
    FieldDescriptor descriptor;
    descriptor.type = type;
    descriptor.length = static_cast<std::uint8_t>(length);
    descriptor.decimals = static_cast<std::uint8_t>(decimals);
    return descriptor;
}

// A buffer as a finished cut would leave it: filled, with the length taken from the value's byte
// count, so "hello world " gives 12.
CutBuffer cut(char type, const std::string& value, int decimals = 0) {
    CutBuffer buffer;
    buffer.filled = true;
    buffer.type = type;
    buffer.value = value;
    buffer.length = static_cast<std::uint8_t>(value.size());
    buffer.decimals = static_cast<std::uint8_t>(decimals);
    return buffer;
}

// Each case gives the function the "unchanged" string, so a refused value must also leave its
// output alone. For example, "   12.57" with 2 decimals into N 6.1 is expected as "  12.6",
// right-aligned in 6. " 12345.00" is refused because its 8 characters cannot fit in 6.
TEST(PastedFieldValue, StoredToSuitTheField) {
    struct Case {
        const char* label;
        FieldDescriptor destination;
        CutBuffer cut;
        bool fits;
        const char* stored;
    } cases[] = {
        {"characters cut to a shorter field", field('C', 5), cut('C', "hello world "), true, "hello"},
        {"characters padded in a longer field", field('C', 6), cut('C', "abc"), true, "abc   "},
        {"number as it was", field('N', 8, 2), cut('N', "   12.50", 2), true, "   12.50"},
        {"left-aligned number right-aligned", field('N', 8, 2), cut('N', "12.50   ", 2), true, "   12.50"},
        {"number into a wider field", field('N', 10, 2), cut('N', "   12.50", 2), true, "     12.50"},
        {"number in fewer decimals, rounded", field('N', 6, 1), cut('N', "   12.57", 2), true, "  12.6"},
        {"number in more decimals", field('N', 6, 2), cut('N', "  -3"), true, " -3.00"},
        {"float field as a number", field('F', 6, 1), cut('F', "  7.25", 2), true, "   7.2"},
        {"number too long for the field", field('N', 6, 2), cut('N', " 12345.00", 2), false, ""},
        {"exactly as long as the field", field('N', 5), cut('N', "12345"), true, "12345"},
        {"blank number stays blank", field('N', 5), cut('N', "        ", 2), true, "     "},
        {"not a number: moved as it is", field('N', 6, 2), cut('N', " abc"), true, "   abc"},
        {"date", field('D', 8), cut('D', "20240506"), true, "20240506"},
        {"logical", field('L', 1), cut('L', "T"), true, "T"},
    };
    for (const Case& c : cases) {
        std::string stored = "unchanged";
        EXPECT_EQ(pastedFieldValue(c.destination, c.cut, stored), c.fits) << c.label;
        EXPECT_EQ(stored, c.fits ? std::string(c.stored) : "unchanged") << c.label;
    }
}

// Record of table A: NAME C 10, AMOUNT N 8.2, NOTE M 10, BORN D 8.
std::string recordA(const char* name, const char* amount, const char* note, const char* born) {
    // The leading blank is the record's deletion byte, followed by the fields at their widths:
    // 1+10+8+10+8 gives 37 bytes. Names are left-aligned with %-10s and the other values
    // right-aligned; "Bernadette" fills NAME exactly.
    char text[64];
    std::snprintf(text, sizeof text, " %-10s%8s%10s%8s", name, amount, note, born);
    return text;
}
// Record of table B: TITLE C 6, PRICE N 6.1, MEMO M 10.
std::string recordB(const char* title, const char* price, const char* memo) {
    // The same layout for table B: 1+6+6+10 gives 23 bytes, with TITLE left-aligned and PRICE and
    // MEMO right-aligned.
    char text[64];
    std::snprintf(text, sizeof text, " %-6s%6s%10s", title, price, memo);
    return text;
}

class CutPaste : public BrowseFixture {
protected:
    // Table A in window 0, table B in window 1 (current).
    void start() {
        // Closing first lets start() run again inside a case loop; the files are then written
        // anew, so earlier pastes leave no trace.
        closeAllWindows(session);
        session.newWindowRect = Rect{5, 0, 22, 79};
        pathA = dir.file("A.DBF");
        pathB = dir.file("B.DBF");
        tabletest::writeBytes(pathA, tabletest::tableBytes({{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2},
                                                             {"NOTE", 'M', 10}, {"BORN", 'D', 8}},
                                                            {recordA("Alice", "12.57", "1", "19800101"),
                                                             recordA("Bernadette", "-3.00", "2", "19911231"),
                                                             recordA("Carl", "12345.00", "", "20000229")}));
        tabletest::writeBytes(pathB, tabletest::tableBytes({{"TITLE", 'C', 6}, {"PRICE", 'N', 6, 1},
                                                             {"MEMO", 'M', 10}},
                                                            {recordB("Pen", "1.5", "7"), recordB("Ink", "2.0", ""),
                                                             recordB("Pad", "0.5", "9")}));
        openFirst(pathA);
        ASSERT_EQ(openAnother(pathB), 0);
        ASSERT_EQ(session.currentWindow, 1);
    }

    // Makes record n (from 1) of window `slot` current.
    void goTo(int slot, int n) {
        // centreOnRecord counts records from 0, so n-1; the window is switched only when another
        // one is current.
        if (session.currentWindow != slot) switchWindow(session, slot);
        centreOnRecord(session, n - 1);
    }

    const std::string& path(int slot) const { return slot == 0 ? pathA : pathB; }

    std::string pathA;
    std::string pathB;
};

TEST_F(CutPaste, PasteWithoutACutAsksNothing) {
    start();
    const std::string before = tabletest::readBytes(pathB);
    ScreenWatcher watcher(console);
    console.addKeys("<Space>");
    EXPECT_EQ(pasteField(session), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    // Only one screen is captured, the error box, which shows the paste stops before prompting for
    // a field; the <Space> closes the box, and keysLeft of 0 shows it was read.
    ASSERT_EQ(watcher.screens.size(), 1u);  // the error box, and no field prompt
    EXPECT_EQ(watcher.timesShown(kNothingCut), 1);
    EXPECT_EQ(tabletest::readBytes(pathB), before);
}

// An Esc with nothing cut leaves the buffer empty; after a real cut, a second Esc must keep
// "Bernadette" rather than clear it.
TEST_F(CutPaste, EscAtTheCutKeepsThePreviousCut) {
    start();
    console.addKeys("<Esc>");
    EXPECT_EQ(cutField(session), 1);
    EXPECT_FALSE(session.cutBuffer.filled);
    goTo(0, 2);
    console.addKeys("1<Enter>");
    ASSERT_EQ(cutField(session), 0);
    console.addKeys("<Esc>");
    EXPECT_EQ(cutField(session), 1);
    EXPECT_TRUE(session.cutBuffer.filled);
    EXPECT_EQ(session.cutBuffer.value, "Bernadette");
    EXPECT_EQ(session.cutBuffer.type, 'C');
    // The cut leaves the record as it was.
    EXPECT_EQ(session.currentTableWindow().table.state, TableState::unchanged);
}

// Cut and paste keys either type the field's number or move in the field list; when an error box
// is expected, a trailing <Space> closes it. A memo moves only within its own table, and into B's
// memo it is refused as a type mismatch.
TEST_F(CutPaste, CutAndPasteBetweenWindows) {
    struct Case {
        const char* label;
        int cutWindow;
        int cutRecord;
        const char* cutKeys;
        int pasteWindow;
        int pasteRecord;
        const char* pasteKeys;
        int result;
        const char* error;     // error box shown, or null
        std::string record;    // the pasted-into record on disk afterwards
        const char* shown;     // text its row shows afterwards, or null
    } cases[] = {
        {"name into a shorter title of the other table", 0, 2, "1<Enter>", 1, 3, "1<Enter>", 0, nullptr,
         recordB("Bernad", "0.5", "9"), "Bernad"},
        {"field chosen from the list", 0, 1, "<Down><Down><Enter>", 0, 3, "<Up><Down><Enter>", 0, nullptr,
         recordA("Carl", "12.57", "", "20000229"), "12.57"},
        {"amount into a price of fewer decimals", 0, 1, "2<Enter>", 1, 2, "2<Enter>", 0, nullptr,
         recordB("Ink", "12.6", ""), "  12.6"},
        {"amount too long for the price", 0, 3, "2<Enter>", 1, 2, "2<Enter><Space>", 1, kNotValid,
         recordB("Ink", "2.0", ""), nullptr},
        {"characters into a number", 0, 1, "1<Enter>", 1, 1, "2<Enter><Space>", 1, kTypeMismatch,
         recordB("Pen", "1.5", "7"), nullptr},
        {"number into characters", 1, 1, "2<Enter>", 0, 1, "1<Enter><Space>", 1, kTypeMismatch,
         recordA("Alice", "12.57", "1", "19800101"), nullptr},
        {"memo into the other table's memo", 0, 1, "3<Enter>", 1, 2, "3<Enter><Space>", 1, kTypeMismatch,
         recordB("Ink", "2.0", ""), nullptr},
        {"memo within its own table", 0, 1, "3<Enter>", 0, 3, "3<Enter>", 0, nullptr,
         recordA("Carl", "12345.00", "1", "20000229"), nullptr},
        {"date within its own table", 0, 2, "4<Enter>", 0, 1, "4<Enter>", 0, nullptr,
         recordA("Alice", "12.57", "1", "19911231"), nullptr},
        {"Esc at the paste", 0, 1, "1<Enter>", 1, 1, "<Esc>", 1, nullptr, recordB("Pen", "1.5", "7"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start();
        // Saves the table not pasted into, to prove it is untouched; the check runs only when cut
        // and paste are in different windows.
        const std::string otherBefore = tabletest::readBytes(path(1 - c.pasteWindow));
        goTo(c.cutWindow, c.cutRecord);
        console.addKeys(c.cutKeys);
        ASSERT_EQ(cutField(session), 0);
        goTo(c.pasteWindow, c.pasteRecord);
        ScreenWatcher watcher(console);
        console.addKeys(c.pasteKeys);
        EXPECT_EQ(pasteField(session), c.result);
        EXPECT_EQ(console.keysLeft(), 0u);
        // Each known error text must be shown exactly once when expected and never otherwise;
        // comparing pointers works because the cases use these same constants.
        for (const char* error : {kNotValid, kTypeMismatch, kWriteError}) {
            EXPECT_EQ(watcher.timesShown(error), c.error == error ? 1 : 0) << error;
        }
        EXPECT_EQ(recordOnDisk(path(c.pasteWindow), c.pasteRecord), c.record);
        if (c.cutWindow != c.pasteWindow) {
            EXPECT_EQ(tabletest::readBytes(path(1 - c.pasteWindow)), otherBefore);
        }
        if (c.shown != nullptr) {
            // The cursor row must contain the pasted text in its column, e.g. "  12.6" under
            // PRICE.
            const std::string row = rowText(session.currentTableWindow().window, session.currentTableWindow().cursorRow, session.currentTableWindow().shownWidth);
            EXPECT_NE(row.find(c.shown), std::string::npos) << row;
        }
    }
}

// A paste leaves the buffer filled, so the same cut reaches all three records of B. "Alice" is cut
// to TITLE's 6 bytes as "Alice ".
TEST_F(CutPaste, OneCutPastesAnyNumberOfTimes) {
    start();
    goTo(0, 1);
    console.addKeys("1<Enter>");
    ASSERT_EQ(cutField(session), 0);
    for (int n = 1; n <= 3; ++n) {
        goTo(1, n);
        console.addKeys("1<Enter>");
        EXPECT_EQ(pasteField(session), 0) << n;
        EXPECT_EQ(recordOnDisk(pathB, n).substr(1, 6), "Alice ") << n;
    }
}

TEST_F(CutPaste, AFailedWriteIsShownAndTheRowKeepsTheRecord) {
    start();
    goTo(0, 2);
    console.addKeys("1<Enter>");
    ASSERT_EQ(cutField(session), 0);
    goTo(1, 2);
    const std::string before = tabletest::readBytes(pathB);
    const TableHeader& header = session.currentTableWindow().table.header;
    ScreenWatcher watcher(console);
    console.addKeys("1<Enter><Space>");
    int result = 0;
    {
        // Caps the file at the header plus one record, so rewriting record 2 fails. The cap ends
        // with the block, before the checks read the file.
        tabletest::FileSizeLimit limit(header.headerLength + header.recordLength);  // record 2 on
        result = pasteField(session);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(watcher.timesShown(kWriteError), 1);
    EXPECT_EQ(tabletest::readBytes(pathB), before);
    // After the failed write the row still shows the old title, padded to 6 cells.
    EXPECT_EQ(rowText(session.currentTableWindow().window, session.currentTableWindow().cursorRow, 6), "Ink   ");
    // The window still reads the record as the file holds it.
    centreOnRecord(session, 0);
    // Moving to record 1 and back makes the window read record 2 again from the file.
    centreOnRecord(session, 1);
    EXPECT_EQ(rowText(session.currentTableWindow().window, session.currentTableWindow().cursorRow, 6), "Ink   ");
}

}  // namespace
