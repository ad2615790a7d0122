#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../support/scratch_table.h"
#include "../support/screen_checks.h"
#include "../table/table_test_support.h"
#include "ui/status_row.h"
#include "browse/browse_view.h"
#include "browse/table_window.h"
#include "browse_test_support.h"
#include "browse/session.h"
#include "browse/record_form.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/table_file.h"
#include "ui/popup_window.h"

namespace {

using screentest::anyScreenShows;
using screentest::textAt;
using screentest::WatchingConsole;
using tabletest::FieldSpec;

// A table in a scratch folder, open, with its record cache.
class FormTable : public tabletest::ScratchTable {
public:
    FormTable(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records)
        : ScratchTable(fields, records, {.name = "FORM.DBF", .cache = true}) {}

    // Record n (from 1) as the file holds it now.
    std::string fileRecord(std::uint32_t n) const {
        const std::string bytes = tabletest::readBytes(path);
        const std::size_t at = table.header.headerLength + (n - 1) * table.header.recordLength;
        if (at + table.header.recordLength > bytes.size()) return {};
        return bytes.substr(at, table.header.recordLength);
    }
    std::string field(int k) const {
        std::string text;
        getField(table, k, text);
        return text;
    }
    // Writes through a descriptor that refuses writes, as a failing disk does.
    void makeWritesFail() { table.file = FileHandle(::open(path.c_str(), O_RDONLY)); }
};

RecordFormColours testColours() {
    RecordFormColours colours;
    colours.text = 0x1F;
    colours.frame = 0x1A;
    colours.entry = 0x4F;
    colours.message = 0x1F;
    return colours;
}

std::vector<std::int16_t> allFields(const TableFile& table) {
    std::vector<std::int16_t> fields;
    for (int i = 0; i < table.fieldCount; ++i) fields.push_back(static_cast<std::int16_t>(i));
    return fields;
}

KeyCode runForm(Session& session, FormTable& t, std::int32_t record, std::int16_t& insert) {
    if (record > 0) {
        EXPECT_EQ(fetchRecord(t.table, t.cache, static_cast<std::uint32_t>(record)), TableStatus::ok);
    }
    const std::vector<std::int16_t> fields = allFields(t.table);
    return runRecordForm(session, FormRecord{t.table, t.cache, fields, record}, 6, testColours(), insert);
}

KeyCode runForm(Session& session, FormTable& t, std::int32_t record) {
    std::int16_t insert = 0;
    return runForm(session, t, record, insert);
}

using RecordFormTest = ::testing::Test;

}  // namespace

TEST_F(RecordFormTest, ValueAndMaskByType) {
    struct Case {
        FieldSpec field;
        const char* stored;
        const char* value;
        const char* mask;
        const char* shown;
    } cases[] = {
        {{"NAME", 'C', 6}, "ab cd ", "ab cd ", "______", "ab cd "},
        {{"NAME", 'c', 3}, "xyz", "xyz", "___", "xyz"},
        {{"MEMO", 'M', 10}, "        12", "        12", "__________", "        12"},
        {{"QTY", 'N', 5}, "   42", "   42", "_____", "   42"},
        {{"PRICE", 'N', 7, 2}, "  12.50", "  1250", "____.__", "  12.50"},
        {{"PRICE", 'n', 4, 2}, "1.25", "125", "_.__", "1.25"},
        {{"BORN", 'D', 8}, "19900315", "031590", "__/__/__", "03/15/90"},
        {{"BORN", 'd', 8}, "        ", "      ", "__/__/__", "  /  /  "},
        {{"OK", 'L', 1}, "T", "T", "_", "T"},
        {{"ODD", 'X', 4}, "ab12", "ab12", "____", "ab12"},
    };
    for (const Case& c : cases) {
        FieldDescriptor field;
        field.type = c.field.type;
        field.length = static_cast<std::uint8_t>(c.field.length);
        field.decimals = static_cast<std::uint8_t>(c.field.decimals);
        const FieldEdit edit = editableValue(field, c.stored);
        EXPECT_EQ(edit.value, c.value) << c.stored;
        EXPECT_EQ(edit.mask, c.mask) << c.stored;
        EXPECT_EQ(maskedText(edit), c.shown) << c.stored;
    }
}

TEST_F(RecordFormTest, AcceptedCharactersByType) {
    struct Case {
        char type;
        const char* accepted;
        const char* refused;
    } cases[] = {
        {'L', "TFtf", "YyNn1 ?"},
        {'l', "TFtf", "Yy"},
        {'N', "0123456789 ", "-.+aE"},
        {'D', "0123456789", " /-a"},
        {'M', "", "aZ0 "},
        {'C', "aZ0 -.~\x80\xFF", "\x01\x0A\x1F"},
        {'Q', "aZ0 ", "\x05"},
    };
    for (const Case& c : cases) {
        for (const char* p = c.accepted; *p; ++p) {
            EXPECT_TRUE(acceptsCharacter(c.type, static_cast<unsigned char>(*p))) << c.type << " " << *p;
        }
        for (const char* p = c.refused; *p; ++p) {
            EXPECT_FALSE(acceptsCharacter(c.type, static_cast<unsigned char>(*p))) << c.type << " " << int(*p);
        }
    }
}

TEST_F(RecordFormTest, NormalisedWhenLeft) {
    const FixedClock clock({2025, 6, 1});
    struct Case {
        FieldSpec field;
        const char* stored;  // what the field held when editing began
        const char* value;   // the value as edited
        const char* result;
    } cases[] = {
        // Numbers with decimals: integer part right-aligned, fraction zero-filled
        // from its first blank.
        {{"P", 'N', 7, 2}, "  12.50", " 31250", " 312.50"},
        {{"P", 'N', 7, 2}, "  12.34", "  125 ", "  12.50"},
        {{"P", 'N', 7, 2}, "       ", "      ", "   0.00"},
        {{"P", 'N', 7, 2}, "       ", "    5 ", "   0.50"},
        {{"P", 'N', 7, 2}, "       ", "12  9 ", "  12.90"},
        {{"P", 'N', 7, 2}, "       ", "1 2 34", "   1.34"},
        {{"P", 'N', 7, 2}, "       ", "123456", "1234.56"},
        {{"P", 'N', 7, 2}, "  -1.50", "  -150", "  -1.50"},  // a stored sign survives
        {{"P", 'N', 4, 2}, "    ", "   ", "0.00"},
        // Numbers without decimals: the first run of digits, right-aligned.
        {{"Q", 'N', 5}, "   42", "4 2  ", "    4"},
        {{"Q", 'N', 5}, "   42", "   42", "   42"},
        {{"Q", 'N', 5}, "   42", "     ", "     "},
        {{"Q", 'N', 5}, "     ", "12345", "12345"},
        {{"Q", 'N', 5}, "     ", " 007 ", "  007"},
        {{"Q", 'N', 5}, "  -42", "  -42", "  -42"},
        {{"Q", 'N', 5}, "  -  ", "  -  ", "    0"},  // a sign without digits is 0
        // Dates: month capped at 12, day at 31, the century kept.
        {{"D", 'D', 8}, "19900315", "031590", "19900315"},
        {{"D", 'D', 8}, "19900315", "131590", "19901215"},
        {{"D", 'D', 8}, "19900315", "034590", "19900331"},
        {{"D", 'D', 8}, "19900315", "913990", "19901131"},
        {{"D", 'D', 8}, "19900315", "003290", "19900031"},
        {{"D", 'D', 8}, "19900315", "023190", "19900231"},
        {{"D", 'D', 8}, "20010101", "123199", "20991231"},
        {{"D", 'D', 8}, "19900315", "  1590", "1990  15"},
        {{"D", 'D', 8}, "        ", "      ", "        "},
        // An empty date gets a century that puts the year within 20 years of today.
        {{"D", 'D', 8}, "        ", "031590", "19900315"},
        {{"D", 'D', 8}, "        ", "070445", "20450704"},
        {{"D", 'D', 8}, "        ", "070446", "19460704"},
        // Logicals in upper case; character fields as edited.
        {{"L", 'L', 1}, "F", "t", "T"},
        {{"L", 'L', 1}, "F", "f", "F"},
        {{"L", 'L', 1}, " ", " ", " "},
        {{"C", 'C', 5}, "abcde", "a  e ", "a  e "},
        {{"M", 'm', 10}, "        12", "        12", "        12"},
    };
    for (const Case& c : cases) {
        FieldDescriptor field;
        field.type = c.field.type;
        field.length = static_cast<std::uint8_t>(c.field.length);
        field.decimals = static_cast<std::uint8_t>(c.field.decimals);
        FieldEdit edit = editableValue(field, c.stored);
        edit.value = c.value;
        EXPECT_EQ(storedValue(clock, field, edit, c.stored), c.result) << c.field.type << " " << c.stored << " -> " << c.value;
    }
}

TEST_F(RecordFormTest, GeometryOfAWindowThatHoldsAllFields) {
    // Five fields, the longest of 10 characters: rows 6-14, columns 26-53.
    FormTable t({{"FIRST", 'C', 10}, {"SECOND", 'C', 4}, {"QTY", 'N', 5}, {"BORN", 'D', 8}, {"OK", 'L', 1}},
                {" John      Ab     4219900315T"});
    ASSERT_TRUE(t.opened);
    WatchingConsole console("<Esc>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), Key::Esc);
    ASSERT_EQ(console.seen.size(), 1u);
    const TextScreen& screen = console.seen[0];
    EXPECT_EQ(screentest::cp437At(screen, 6, 26), 0xDA);
    EXPECT_EQ(screentest::cp437At(screen, 14, 53), 0xD9);
    EXPECT_EQ(screentest::cp437At(screen, 14, 26), 0xC0);
    EXPECT_EQ(textAt(screen, 6, 35, 9), " TABULON ");
    EXPECT_EQ(screen.attribute(6, 35), 0x1A);
    const char* names[] = {"FIRST", "SECOND", "QTY", "BORN", "OK"};
    const char* values[] = {"John      ", "Ab  ", "   42", "03/15/90", "T"};
    for (int e = 0; e < 5; ++e) {
        EXPECT_EQ(textAt(screen, 8 + e, 28, static_cast<int>(std::string(names[e]).size())), names[e]);
        EXPECT_EQ(textAt(screen, 8 + e, 39, static_cast<int>(std::string(values[e]).size())), values[e]);
    }
    EXPECT_EQ(textAt(screen, 13, 27, 26), std::string(26, ' '));
    // The field being edited in the entry colour, the others in the window's.
    EXPECT_EQ(screen.attribute(8, 28), 0x4F);
    EXPECT_EQ(screen.attribute(8, 39), 0x4F);
    EXPECT_EQ(screen.attribute(9, 28), 0x1F);
    EXPECT_EQ(screen.attribute(9, 39), 0x1F);
    EXPECT_EQ(screen.cursorRow, 8);
    EXPECT_EQ(screen.cursorColumn, 39);
    // Closing puts back what lay beneath.
    EXPECT_EQ(console.character(6, 26), ' ');
    EXPECT_EQ(session.popupCount, 0);
}

TEST_F(RecordFormTest, ScrollsPastTheVisibleFields) {
    std::vector<FieldSpec> fields;
    std::string record = " ";
    static const char* names[20] = {"F01", "F02", "F03", "F04", "F05", "F06", "F07", "F08", "F09", "F10",
                                    "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20"};
    for (int i = 0; i < 20; ++i) {
        fields.push_back({names[i], 'C', 4});
        record += "v" + std::string(names[i]).substr(1) + " ";
    }
    FormTable t(fields, {record});
    ASSERT_TRUE(t.opened);
    std::string keys;
    for (int i = 0; i < 9; ++i) keys += "<Down>";
    for (int i = 0; i < 9; ++i) keys += "<Up>";
    keys += "<C-PgDn><C-PgUp><Esc>";
    WatchingConsole console(keys);
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), Key::Esc);
    ASSERT_EQ(console.seen.size(), 21u);
    // Rows 6-18; nine fields on rows 8-16 and a blank row below them.
    auto shows = [&](int snapshot, int firstName, int cursorRow) {
        const TextScreen& screen = console.seen[static_cast<std::size_t>(snapshot)];
        for (int row = 8; row <= 16; ++row) {
            const std::string name = names[firstName - 1 + row - 8];
            EXPECT_EQ(textAt(screen, row, 31, 3), name) << "snapshot " << snapshot << " row " << row;
            EXPECT_EQ(textAt(screen, row, 42, 4), "v" + name.substr(1) + " ") << "snapshot " << snapshot;
        }
        EXPECT_EQ(textAt(screen, 17, 30, 20), std::string(20, ' ')) << "snapshot " << snapshot;
        EXPECT_EQ(screentest::cp437At(screen, 18, 29), 0xC0) << "snapshot " << snapshot;
        EXPECT_EQ(screen.cursorRow, cursorRow) << "snapshot " << snapshot;
        EXPECT_EQ(screen.cursorColumn, 42) << "snapshot " << snapshot;
    };
    shows(0, 1, 8);
    shows(8, 1, 16);    // the ninth field, still without scrolling
    shows(9, 2, 16);    // one line scrolled
    shows(17, 2, 8);    // back up to the second field
    shows(18, 1, 8);    // and one line back down
    shows(19, 12, 16);  // Ctrl-PgDn: the last nine
    shows(20, 1, 8);    // Ctrl-PgUp: the first nine
}

TEST_F(RecordFormTest, FieldLongerThan70IsRefused) {
    FormTable t({{"SHORT", 'C', 5}, {"LONG", 'C', 71}}, {" "});
    ASSERT_TRUE(t.opened);
    WatchingConsole console("<Enter>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), 0);
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_TRUE(anyScreenShows(console.seen, "Cannot use with field length greater than 70"));
    EXPECT_EQ(session.popupCount, 0);

    // Listed alone, the short field is edited as usual.
    console.addKeys("<Esc>");
    const std::vector<std::int16_t> shortOnly = {0};
    std::int16_t insert = 0;
    EXPECT_EQ(runRecordForm(session, FormRecord{t.table, t.cache, shortOnly, 1}, 6, testColours(), insert), Key::Esc);
}

TEST_F(RecordFormTest, FieldOf70UsesTheWholeWidth) {
    FormTable t({{"LONGNAME12", 'C', 70}, {"B", 'C', 2}}, {" " + std::string(69, 'x') + "yab"});
    ASSERT_TRUE(t.opened);
    WatchingConsole console("<End>Z<F9>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), Key::F9);
    const TextScreen& screen = console.seen[0];
    EXPECT_EQ(screentest::cp437At(screen, 6, 0), 0xDA);
    EXPECT_EQ(screentest::cp437At(screen, 6, 79), 0xBF);
    // The value ends inside the frame; the name is cut to leave a blank before it.
    EXPECT_EQ(textAt(screen, 8, 2, 7), "LONGNA ");
    EXPECT_EQ(textAt(screen, 8, 9, 70), std::string(69, 'x') + "y");
    EXPECT_EQ(screentest::cp437At(screen, 8, 79), 0xB3);
    EXPECT_EQ(console.seen[1].cursorColumn, 78);
    EXPECT_EQ(t.field(1), std::string(69, 'x') + "Z");
}

TEST_F(RecordFormTest, EditingKeys) {
    struct Case {
        const char* keys;
        const char* result;
    } cases[] = {
        {"X", "Xb  cd    "},
        {"<Right>X", "aX  cd    "},
        {"<Left>X", "Xb  cd    "},  // nothing before the first position
        {"<Right><Right><Left>X", "aX  cd    "},
        {"<End>X", "ab  cX    "},  // on the last character that is not blank
        {"<End><Home>X", "Xb  cd    "},
        {"<Del>", "b  cd     "},
        {"<Right><Right><Right><Right><Del><Del>", "ab        "},
        {"<Right><BS>", "b  cd     "},
        {"<BS>", "ab  cd    "},  // nothing before the first position
        {"<End><BS><BS>", "ab d      "},
        {"<C-t>", " cd       "},                      // the word and the blank after it
        {"<Right><Right><C-t>", "abcd      "},        // a run of blanks
        {"<C-Right><Right><C-t>", "ab  c     "},      // the word ends the value's words
        {"<C-Right>X", "ab  Xd    "},
        {"<Right><C-Right>X", "ab  Xd    "},
        {"<Right><Right><C-Right>X", "ab  Xd    "},  // from blanks: to the next word
        {"<End><C-Left>X", "ab  Xd    "},
        {"<C-Right><C-Left>X", "Xb  cd    "},
        {"<C-Right><Right><Right><C-Left>X", "ab  Xd    "},
        {"<Ins>X", "Xab  cd   "},
        {"<Ins><Right>XY", "aXYb  cd  "},
        {"<Ins><End><Right>XYZ", "ab  cdXYZ "},
        {"<Ins><Ins>X", "Xb  cd    "},
        // Leaving the last position (by Right, Ctrl-Right or typing) edits the
        // only field again from its first position.
        {"<End><Right><Right><Right><Right><Right>X", "Xb  cd    "},
        {"<C-Right><C-Right>X", "Xb  cd    "},
        {"0123456789Z", "Z123456789"},
        // Ctrl-Left at the first position leaves the field; it is the only one.
        {"<C-Left>X", "Xb  cd    "},
        // Keys without a character are not typed.
        {"<A-x><0x8500>X", "Xb  cd    "},
    };
    for (const Case& c : cases) {
        FormTable t({{"TEXT", 'C', 10}}, {" ab  cd    "});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(std::string(c.keys) + "<Esc>");
        Session session(console);
        EXPECT_EQ(runForm(session, t, 1), Key::Esc) << c.keys;
        EXPECT_EQ(t.field(1), c.result) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        // What the screen showed before Esc matches what was stored.
        EXPECT_EQ(textAt(console.seen.back(), 8, 39, 10), c.result) << c.keys;
        // Esc writes nothing.
        EXPECT_EQ(t.fileRecord(1), " ab  cd    ") << c.keys;
    }
}

TEST_F(RecordFormTest, CursorFollowsTheMask) {
    // A number with decimals skips the point; a date skips its slashes.
    struct Case {
        FieldSpec field;
        const char* stored;
        const char* keys;
        std::vector<int> columns;  // cursor column before each key
    } cases[] = {
        {{"P", 'N', 7, 2}, "  12.50", "<Right><Right><Right><Right><Right><End><Home><Esc>", {0, 1, 2, 3, 5, 6, 6, 0}},
        {{"D", 'D', 8}, "19900315", "<Right><Right><Right><Left><End><Esc>", {0, 1, 3, 4, 3, 7}},
    };
    for (const Case& c : cases) {
        FormTable t({c.field}, {std::string(" ") + c.stored});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(c.keys);
        Session session(console);
        runForm(session, t, 1);
        ASSERT_EQ(console.seen.size(), c.columns.size()) << c.keys;
        const int valueColumn = (63 - c.field.length) / 2 + 13;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(console.seen[i].cursorColumn, valueColumn + c.columns[i]) << c.keys << " key " << i;
        }
    }
}

TEST_F(RecordFormTest, TypingByType) {
    const FixedClock clock({2025, 6, 1});
    struct Case {
        FieldSpec field;
        const char* stored;
        const char* keys;
        const char* result;
    } cases[] = {
        {{"P", 'N', 7, 2}, "  12.50", "<Right>3", " 312.50"},
        {{"P", 'N', 7, 2}, "  12.34", "<Right><Right><Right><Right>5 ", "  12.50"},
        {{"P", 'N', 7, 2}, "       ", "", "       "},  // passed over: kept
        {{"P", 'N', 7, 2}, "       ", "<Del>", "       "},
        {{"P", 'N', 7, 2}, "  12.50", "a+E", "  12.50"},  // refused characters
        {{"Q", 'N', 5}, "   42", "4 2  ", "    4"},
        {{"D", 'D', 8}, "19900315", "13", "19901215"},
        {{"D", 'D', 8}, "19900315", "<Right><Right>45", "19900331"},
        {{"D", 'D', 8}, "19900315", "a/ ", "19900315"},
        {{"D", 'D', 8}, "        ", "070490", "19900704"},
        {{"L", 'L', 1}, "F", "Y", "F"},
        {{"L", 'L', 1}, "F", "yt", "T"},
        {{"M", 'M', 10}, "        12", "abc", "        12"},
    };
    for (const Case& c : cases) {
        FormTable t({c.field}, {std::string(" ") + c.stored});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(std::string(c.keys) + "<F10>");
        Session session(console);
        session.clockDoor = &clock;
        EXPECT_EQ(runForm(session, t, 1), Key::F10) << c.keys;
        EXPECT_EQ(t.field(1), c.result) << c.stored << " " << c.keys;
        EXPECT_EQ(t.fileRecord(1), std::string(" ") + c.result) << c.stored << " " << c.keys;
    }
}

// A minus sign and a point typed into a number (then F10): "-" in the
// integer part makes the number negative, "." right-aligns what the integer
// part holds before the cursor and moves on to the first decimal. Where they
// mean nothing, they are refused as before (or typed, in text).
TEST_F(RecordFormTest, SignsAndPointsTypedIntoNumbers) {
    struct Case {
        FieldSpec field;
        const char* stored;
        const char* keys;
        const char* result;
    } cases[] = {
        {{"P", 'N', 7, 2}, "  12.50", "20.5", "  20.50"},
        {{"P", 'N', 7, 2}, "  12.50", "-5.5", "  -5.50"},
        {{"P", 'N', 7, 2}, "  12.50", "-5.", "  -5.50"},
        {{"P", 'N', 7, 2}, "  12.50", ".25", "   0.25"},
        {{"P", 'N', 7, 2}, "  12.50", "-.5", "  -0.50"},
        {{"P", 'N', 7, 2}, "  12.50", "<Right><Right><Right>-", "   1.50"},  // a sign after digits ends them
        {{"P", 'N', 7, 2}, "       ", "-", "   0.00"},
        {{"P", 'N', 7, 2}, "       ", "-0.", "   0.00"},
        {{"P", 'N', 7, 2}, "       ", "1234.", "1234.00"},
        {{"P", 'N', 7, 2}, "       ", "-12", " -12.00"},
        {{"P", 'N', 7, 2}, "  12.50", "<Ins>7.", "   7.25"},  // inserting pushes the fraction on too
        // In the fraction neither means anything.
        {{"P", 'N', 7, 2}, "  12.50", "<Right><Right><Right><Right>-.9", "  12.90"},
        // Without decimals: "-" makes the number negative, "." is refused.
        {{"Q", 'N', 5}, "   42", "-7", "   -7"},
        {{"Q", 'N', 5}, "   42", "-", "    0"},
        {{"Q", 'N', 5}, "     ", "-0", "    0"},
        {{"Q", 'N', 5}, "   42", ".7", "    7"},
        {{"Q", 'N', 5}, "   42", "1.5", "   15"},
        // Dates and logicals refuse both; text takes them as typed.
        {{"D", 'D', 8}, "19900315", "-.", "19900315"},
        {{"L", 'L', 1}, "T", "-", "T"},
        {{"L", 'L', 1}, "T", ".", "T"},
        {{"C", 'C', 4}, "abcd", "-.", "-.cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.keys);
        FormTable t({c.field}, {std::string(" ") + c.stored});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(std::string(c.keys) + "<F10>");
        Session session(console);
        EXPECT_EQ(runForm(session, t, 1), Key::F10);
        EXPECT_EQ(t.fileRecord(1), std::string(" ") + c.result);
    }
    // The point shows what was typed right-aligned at once, the cursor on the
    // first decimal.
    FormTable t({{"P", 'N', 7, 2}}, {"   12.50"});
    ASSERT_TRUE(t.opened);
    WatchingConsole console("-5.<Esc>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), Key::Esc);
    const int valueColumn = (63 - 7) / 2 + 13;
    EXPECT_EQ(textAt(console.seen.back(), 8, valueColumn, 7), "  -5.50");
    EXPECT_EQ(console.seen.back().cursorColumn, valueColumn + 5);
}

// What the form shows of a stored field, and what it stores after the keys
// (then F10): a field left as shown keeps its bytes, whatever other programs
// wrote there; a number is shown by its value in the field's layout, and a
// changed one is stored in that layout.
TEST_F(RecordFormTest, ShownAndStoredThroughTheForm) {
    const FixedClock clock({2025, 6, 1});
    struct Case {
        FieldSpec field;
        const char* stored;
        const char* keys;  // before F10
        const char* shown;
        const char* result;
    } cases[] = {
        // N(8,2) as other programs write it, passed over.
        {{"P", 'N', 8, 2}, "    12.5", "", "   12.50", "    12.5"},
        {{"P", 'N', 8, 2}, "12.50   ", "", "   12.50", "12.50   "},
        {{"P", 'N', 8, 2}, "    1250", "", " 1250.00", "    1250"},
        {{"P", 'N', 8, 2}, "   -12.5", "", "  -12.50", "   -12.5"},
        {{"P", 'N', 8, 2}, "   12.50", "", "   12.50", "   12.50"},
        {{"P", 'N', 8, 2}, "   1e2  ", "", "  100.00", "   1e2  "},
        {{"P", 'N', 8, 2}, "123456.5", "", "*****.**", "123456.5"},  // does not fit the layout
        {{"P", 'N', 8, 2}, "        ", "", "     .  ", "        "},
        {{"P", 'N', 8, 2}, "    12.5", "<Right><Right><Right><Right><Right><Right><Right><Right><Right>", "   12.50",
         "    12.5"},  // the cursor through every position and on
        {{"P", 'N', 8, 2}, "    12.5", "<End>0", "   12.50", "    12.5"},  // typed what was shown
        // ... and changed: stored right-aligned with two decimals.
        {{"P", 'N', 8, 2}, "    12.5", "<End>5", "   12.50", "   12.55"},
        {{"P", 'N', 8, 2}, "12.50   ", "<End>1", "   12.50", "   12.51"},
        {{"P", 'N', 8, 2}, "    1250", "<Right>7", " 1250.00", " 7250.00"},
        {{"P", 'N', 8, 2}, "   -12.5", "<End>9", "  -12.50", "  -12.59"},
        {{"P", 'N', 8, 2}, "    12.5", "<Right><Right>9", "   12.50", "  912.50"},
        {{"P", 'N', 8, 2}, "123456.5", "1", "*****.**", "    1.00"},
        {{"P", 'N', 8, 2}, "        ", "5", "     .  ", "    5.00"},
        // N(6,0).
        {{"Q", 'N', 6}, "  -1.5", "", "    -2", "  -1.5"},
        {{"Q", 'N', 6}, "  -1.5", "<End>3", "    -2", "    -3"},
        {{"Q", 'N', 6}, "42    ", "", "    42", "42    "},
        {{"Q", 'N', 6}, "42    ", "<End>7", "    42", "    47"},
        // Other types passed over keep their bytes too.
        {{"D", 'D', 8}, "abcdefgh", "", "ef/gh/cd", "abcdefgh"},
        {{"D", 'D', 8}, "abcdefgh", "<Right><Right><Right><Left>", "ef/gh/cd", "abcdefgh"},
        {{"L", 'L', 1}, "t", "", "t", "t"},
        {{"L", 'L', 1}, "t", "f", "t", "F"},
        {{"C", 'C', 4}, "ab  ", "<End><Right><Right>", "ab  ", "ab  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.keys);
        FormTable t({c.field}, {std::string(" ") + c.stored});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(std::string(c.keys) + "<F10>");
        Session session(console);
        session.clockDoor = &clock;
        EXPECT_EQ(runForm(session, t, 1), Key::F10);
        const int valueColumn = (63 - c.field.length) / 2 + 13;
        EXPECT_EQ(textAt(console.seen.front(), 8, valueColumn, c.field.length), c.shown);
        EXPECT_EQ(t.fileRecord(1), std::string(" ") + c.result);
    }
}

// A memo field's reference is never changed by the form, and a date is
// stored whole or empty.
TEST_F(RecordFormTest, MemoReferencesAndDatesStayReadable) {
    const FixedClock clock({2025, 6, 1});
    struct Case {
        FieldSpec field;
        const char* stored;
        const char* keys;  // then F10, which the form closes with
        const char* result;
        bool refused;  // "The input value is not valid" was shown
    } cases[] = {
        {{"M", 'M', 10}, "        12", "<Del>", "        12", false},
        {{"M", 'M', 10}, "        12", "<End><BS><BS>", "        12", false},
        {{"M", 'M', 10}, "        12", "<C-t><End><C-t>", "        12", false},
        {{"M", 'M', 10}, "        12", "<Ins>x<Del>", "        12", false},
        // Cleared: month, day and year blank make an empty date.
        {{"D", 'D', 8}, "19900315", "<Del><Del><Del><Del><Del><Del>", "        ", false},
        {{"D", 'D', 8}, "19900315", "<C-t>", "        ", false},
        // Partly typed or partly cleared: refused, the cursor kept in the
        // field until the date is whole.
        {{"D", 'D', 8}, "        ", "12<F10><Space>123190", "19901231", true},
        {{"D", 'D', 8}, "19900315", "<Right><Right><Del><F10><Space>031590", "19900315", true},
        {{"D", 'D', 8}, "abcdefgh", "1<F10><Space>010203", "20030102", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.keys);
        FormTable t({c.field}, {std::string(" ") + c.stored});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(std::string(c.keys) + "<F10>");
        Session session(console);
        session.clockDoor = &clock;
        EXPECT_EQ(runForm(session, t, 1), Key::F10);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(t.fileRecord(1), std::string(" ") + c.result);
        EXPECT_EQ(anyScreenShows(console.seen, "The input value is not valid"), c.refused);
    }

    // After the refusal the cursor is back on the date's first position.
    FormTable t({{"D", 'D', 8}, {"C", 'C', 3}}, {" 19900315abc"});
    ASSERT_TRUE(t.opened);
    WatchingConsole console("<Del><Down><Space><Esc>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), Key::Esc);  // Esc drops the partly cleared date
    ASSERT_EQ(console.seen.size(), 4u);
    EXPECT_EQ(console.seen[3].cursorRow, 8);
    EXPECT_EQ(console.seen[3].cursorColumn, (63 - 8) / 2 + 13);
    EXPECT_EQ(t.fileRecord(1), " 19900315abc");
}

TEST_F(RecordFormTest, MovingBetweenFields) {
    struct Case {
        const char* keys;
        const char* first;
        const char* second;
        const char* third;
    } cases[] = {
        {"<Enter>X", "aaa", "Xbb", "ccc"},
        {"<Tab>X", "aaa", "Xbb", "ccc"},
        {"<Down>X", "aaa", "Xbb", "ccc"},
        {"<Right><Right><Right>X", "aaa", "Xbb", "ccc"},  // Right off the end
        {"<C-Right>X", "aaa", "Xbb", "ccc"},
        {"<Down><Down><Down>X", "aaa", "bbb", "Xcc"},  // stays on the last
        {"<Down><Up>X", "Xaa", "bbb", "ccc"},
        {"<Up>X", "Xaa", "bbb", "ccc"},  // stays on the first
        {"<Down><C-Left>X", "Xaa", "bbb", "ccc"},
        {"<C-PgDn>X", "aaa", "bbb", "Xcc"},
        {"<C-PgDn><C-PgUp>X", "Xaa", "bbb", "ccc"},
        {"aaaX", "Xaa", "bbb", "ccc"},  // typing into the last position: the same field again
        {"<PgUp>X", "Xaa", "bbb", "ccc"},  // nothing to page to for a new record
        {"<PgDn>X", "Xaa", "bbb", "ccc"},
    };
    for (const Case& c : cases) {
        FormTable t({{"A", 'C', 3}, {"B", 'C', 3}, {"C", 'C', 3}}, {" aaabbbccc"});
        ASSERT_TRUE(t.opened);
        blankRecord(t.table);
        putField(t.table, 1, "aaa");
        putField(t.table, 2, "bbb");
        putField(t.table, 3, "ccc");
        WatchingConsole console(std::string(c.keys) + "<Esc>");
        Session session(console);
        EXPECT_EQ(runForm(session, t, 0), Key::Esc) << c.keys;
        EXPECT_EQ(t.field(1), c.first) << c.keys;
        EXPECT_EQ(t.field(2), c.second) << c.keys;
        EXPECT_EQ(t.field(3), c.third) << c.keys;
    }
}

TEST_F(RecordFormTest, ClosingKeysAndWrites) {
    struct Case {
        const char* keys;
        KeyCode result;
        bool written;
    } cases[] = {
        {"X<F10>", Key::F10, true},
        {"X<Esc>", Key::Esc, false},
        {"X<F2>", Key::F2, false},
        {"X<F9>", Key::F9, false},
    };
    for (const Case& c : cases) {
        FormTable t({{"A", 'C', 3}}, {" aaa", " bbb"});
        ASSERT_TRUE(t.opened);
        HeadlessConsole console(c.keys);
        Session session(console);
        EXPECT_EQ(runForm(session, t, 2), c.result) << c.keys;
        EXPECT_EQ(t.field(1), "Xbb") << c.keys;  // the buffer keeps the edit
        EXPECT_EQ(t.fileRecord(2), c.written ? " Xbb" : " bbb") << c.keys;
        EXPECT_EQ(t.fileRecord(1), " aaa") << c.keys;
        EXPECT_EQ(t.table.state, c.written ? TableState::changed : TableState::unchanged) << c.keys;
        // The cache follows the file.
        blankRecord(t.table);
        EXPECT_EQ(fetchRecord(t.table, t.cache, 2), TableStatus::ok);
        EXPECT_EQ(t.field(1), c.written ? "Xbb" : "bbb") << c.keys;
    }
}

TEST_F(RecordFormTest, PagingSavesAndMoves) {
    FormTable t({{"A", 'C', 3}, {"B", 'C', 3}}, {" a1 b1 ", " a2 b2 ", " a3 b3 "});
    ASSERT_TRUE(t.opened);
    // Record 2: change B, PgDn saves it and shows record 3 from its first field;
    // change A there, PgUp saves record 3 and shows record 2; Esc.
    WatchingConsole console("<Down>X<PgDn>Y<PgUp><Esc>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 2), Key::Esc);
    EXPECT_EQ(t.fileRecord(1), " a1 b1 ");
    EXPECT_EQ(t.fileRecord(2), " a2 X2 ");
    EXPECT_EQ(t.fileRecord(3), " Y3 b3 ");
    ASSERT_EQ(console.seen.size(), 6u);
    EXPECT_EQ(textAt(console.seen[3], 8, 43, 3), "a3 ");
    EXPECT_EQ(textAt(console.seen[3], 9, 43, 3), "b3 ");
    EXPECT_EQ(console.seen[3].cursorRow, 8);
    EXPECT_EQ(textAt(console.seen[3], 4, 14, 4), "3   ");
    EXPECT_EQ(console.seen[3].attribute(4, 14), 0x0E);
    EXPECT_EQ(textAt(console.seen[5], 8, 43, 3), "a2 ");
    EXPECT_EQ(textAt(console.seen[5], 4, 14, 4), "2   ");
}

TEST_F(RecordFormTest, PagingAtTheEnds) {
    struct Case {
        std::int32_t record;
        const char* keys;
        const char* first;   // record 1 in the file afterwards
        const char* last;    // record 2
        const char* shown;   // the value on the form before Esc
    } cases[] = {
        {1, "X<PgUp>", " Xa", " bb", "Xa"},  // saved, and the form stays on record 1
        {2, "X<PgDn>", " aa", " Xb", "Xb"},
        {1, "X<PgDn>Y<PgDn>", " Xa", " Yb", "Yb"},
    };
    for (const Case& c : cases) {
        FormTable t({{"A", 'C', 2}}, {" aa", " bb"});
        ASSERT_TRUE(t.opened);
        WatchingConsole console(std::string(c.keys) + "<Esc>");
        Session session(console);
        EXPECT_EQ(runForm(session, t, c.record), Key::Esc) << c.keys;
        EXPECT_EQ(t.fileRecord(1), c.first) << c.keys;
        EXPECT_EQ(t.fileRecord(2), c.last) << c.keys;
        EXPECT_EQ(textAt(console.seen.back(), 8, 43, 2), c.shown) << c.keys;
    }
}

TEST_F(RecordFormTest, FailedWritesAreReported) {
    struct Case {
        const char* keys;
        KeyCode result;
    } cases[] = {
        {"X<F10><Enter>", Key::F10},
        {"X<PgDn><Enter><Esc>", Key::Esc},
    };
    for (const Case& c : cases) {
        FormTable t({{"A", 'C', 2}}, {" aa", " bb"});
        ASSERT_TRUE(t.opened);
        t.makeWritesFail();
        WatchingConsole console(c.keys);
        Session session(console);
        EXPECT_EQ(runForm(session, t, 1), c.result) << c.keys;
        EXPECT_TRUE(anyScreenShows(console.seen, "Error writing the database file")) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        // A refused PgDn keeps the form on the record it shows.
        EXPECT_EQ(t.field(1), "Xa") << c.keys;
        EXPECT_EQ(session.popupCount, 0);
    }
}

// Another program changes the record while the form is open on it: F10 or
// PgDn writes nothing over it, says so, and the form shows the record as the
// file holds it, to be edited again from there.
TEST_F(RecordFormTest, RecordChangedByAnotherProgramIsShownNotWrittenOver) {
    class ChangingConsole : public WatchingConsole {
    public:
        using WatchingConsole::WatchingConsole;
        KeyCode readKey() override {
            if (reads++ == 1 && changeElsewhere) changeElsewhere();
            return WatchingConsole::readKey();
        }
        std::function<void()> changeElsewhere;
        int reads = 0;
    };
    struct Case {
        const char* keys;  // the other program writes before the second key
        KeyCode result;
        const char* first;  // record 1 in the file afterwards
        const char* second;
    } cases[] = {
        {"X<F10><Enter>Y<F10>", Key::F10, " Yther", " bbbbb"},
        {"X<F10><Enter><Esc>", Key::Esc, " other", " bbbbb"},
        {"X<PgDn><Enter><Esc>", Key::Esc, " other", " bbbbb"},
        {"X<PgDn><Enter>Y<PgDn>Z<F10>", Key::F10, " Yther", " Zbbbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        FormTable t({{"A", 'C', 5}}, {" aaaaa", " bbbbb"});
        ASSERT_TRUE(t.opened);
        ChangingConsole console(c.keys);
        console.changeElsewhere = [&t] {
            const int fd = ::open(t.table.path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, " other", 6, 32 + 32 + 1), 6);
            ::close(fd);
        };
        Session session(console);
        EXPECT_EQ(runForm(session, t, 1), c.result);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(anyScreenShows(console.seen, "The record was changed by another program"));
        // After the message the form shows the other program's record.
        ASSERT_GE(console.seen.size(), 4u);
        EXPECT_EQ(textAt(console.seen[3], 8, 42, 5), "other");
        EXPECT_EQ(t.fileRecord(1), c.first);
        EXPECT_EQ(t.fileRecord(2), c.second);
        EXPECT_EQ(session.popupCount, 0);
    }
}

TEST_F(RecordFormTest, InsertModeAndCursorShape) {
    FormTable t({{"A", 'C', 4}}, {" abcd"});
    ASSERT_TRUE(t.opened);
    std::int16_t insert = 0;
    {
        WatchingConsole console("<Ins>X<Ins><Ins><F9>");
        Session session(console);
        setCursorShape(session, 3, 7);
        EXPECT_EQ(runForm(session, t, 1, insert), Key::F9);
        ASSERT_EQ(console.seen.size(), 5u);
        // An underline while typing over, a block while inserting.
        EXPECT_EQ(console.seen[0].cursorStart, 6);
        EXPECT_EQ(console.seen[0].cursorEnd, 7);
        EXPECT_EQ(console.seen[1].cursorStart, 1);
        EXPECT_EQ(console.seen[1].cursorEnd, 6);
        EXPECT_EQ(console.seen[3].cursorStart, 6);
        EXPECT_EQ(console.seen[4].cursorStart, 1);
        EXPECT_EQ(insert, 1);  // handed back to the caller
        EXPECT_EQ(t.field(1), "Xabc");
        // The shape the form found is given back.
        EXPECT_EQ(getCursorShape(session).start, 3);
    }
    {
        // The next form starts in insert mode.
        WatchingConsole console("Y<Esc>");
        Session session(console);
        EXPECT_EQ(runForm(session, t, 0, insert), Key::Esc);
        EXPECT_EQ(console.seen[0].cursorStart, 1);
        EXPECT_EQ(t.field(1), "YXab");
        EXPECT_EQ(insert, 1);
    }
}

TEST_F(RecordFormTest, HelpPages) {
    FormTable t({{"A", 'C', 4}}, {" abcd"});
    ASSERT_TRUE(t.opened);
    WatchingConsole console("<F1><PgDn><Down><Down><PgUp><Up><Up><Esc>X<Esc>");
    Session session(console);
    EXPECT_EQ(runForm(session, t, 1), Key::Esc);
    ASSERT_EQ(console.seen.size(), 10u);
    const TextScreen& first = console.seen[1];
    EXPECT_EQ(textAt(first, 7, 30, 19), "Tabulon Help Screen");
    EXPECT_EQ(screentest::cp437At(first, 7, 10), 0xDA);
    EXPECT_EQ(screentest::cp437At(first, 21, 69), 0xD9);
    EXPECT_EQ(textAt(first, 9, 13, 7), "Tabulon");
    EXPECT_EQ(textAt(first, 10, 13, 54), std::string(53, '-') + " ");
    EXPECT_EQ(textAt(first, 11, 13, 41), "\x18" + std::string(20, ' ') + "Up one field        ");
    EXPECT_EQ(textAt(first, 15, 13, 41), "F10                  Exit with change    ");
    EXPECT_EQ(textAt(first, 18, 13, 41), "END                  Right most character");
    EXPECT_EQ(textAt(first, 20, 15, 46), "         Press <PgDn> for next page           ");
    EXPECT_EQ(first.attribute(20, 15), 0x1A);
    EXPECT_FALSE(first.cursorVisible());

    const TextScreen& second = console.seen[2];
    EXPECT_EQ(textAt(second, 11, 13, 41), "Ctrl-T               Delete word         ");
    EXPECT_EQ(textAt(second, 14, 13, 41), "INS                  toggle insert mode  ");
    EXPECT_EQ(textAt(second, 15, 13, 41), "Ctrl-\x1B" + std::string(15, ' ') + "Left one word       ");
    EXPECT_EQ(textAt(second, 20, 15, 46), "<PgUp> for prior page, or <PgDn> for next page");

    const TextScreen& third = console.seen[3];
    EXPECT_EQ(textAt(third, 11, 13, 41), "Enter/TAB            Down one field      ");
    EXPECT_EQ(textAt(third, 14, 13, 25), "F1                   Help");
    EXPECT_EQ(textAt(third, 15, 13, 41), std::string(41, ' '));
    EXPECT_EQ(textAt(third, 20, 15, 46), "         Press <PgUp> for Prior page          ");
    EXPECT_EQ(textAt(console.seen[4], 11, 13, 9), "Enter/TAB");  // no page after the last
    EXPECT_EQ(textAt(console.seen[5], 11, 13, 6), "Ctrl-T");
    EXPECT_EQ(textAt(console.seen[6], 11, 13, 1), "\x18");
    EXPECT_EQ(textAt(console.seen[7], 11, 13, 1), "\x18");  // no page before the first

    // Esc closes the help, not the form: the cursor is back on the field.
    const TextScreen& after = console.seen[8];
    EXPECT_EQ(after.cursorRow, 8);
    EXPECT_EQ(screentest::cp437At(after, 7, 30), ' ');
    EXPECT_EQ(t.field(1), "Xbcd");
}

TEST_F(RecordFormTest, FailedReadKeepsTheRecordOnTheForm) {
    // The header counts three records, the file holds two: record 3 cannot be
    // read, and the form must not take record 2's values for it.
    tabletest::TempDir dir;
    const std::string path = dir.file("SHORT.DBF");
    std::string bytes = tabletest::tableBytes({{"A", 'C', 2}}, {" aa", " bb"});
    bytes.pop_back();  // no end-of-file byte either
    tabletest::put32(bytes, 4, 3);
    tabletest::writeBytes(path, bytes);
    TableFile table;
    table.fileName = path;
    ASSERT_EQ(openTable(table), TableStatus::ok);
    RecordCache cache;
    EXPECT_EQ(setUpRecordCache(cache, table), TableStatus::ok);
    ASSERT_EQ(fetchRecord(table, cache, 2), TableStatus::ok);
    WatchingConsole console("X<PgDn><Enter>Y<F10>");
    Session session(console);
    std::int16_t insert = 0;
    const std::vector<std::int16_t> fields = {0};
    EXPECT_EQ(runRecordForm(session, FormRecord{table, cache, fields, 2}, 6, testColours(), insert), Key::F10);
    EXPECT_TRUE(anyScreenShows(console.seen, "Error reading the database file"));
    releaseRecordCache(cache);
    EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok);
    const std::string after = tabletest::readBytes(path);
    const std::size_t firstRecord = 32 + 32 + 1;
    EXPECT_EQ(after.substr(firstRecord, 6), " aa Yb");
}

namespace {

using browsetest::BrowseFixture;

class RecordCommands : public BrowseFixture {
protected:
    // Record n as the file holds it after every window is closed.
    static std::vector<std::string> readBack(const std::string& path) {
        TableFile table;
        table.fileName = path;
        std::vector<std::string> records;
        if (openTable(table) != TableStatus::ok) return records;
        for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
            if (readRecord(table, n) == TableStatus::ok) records.emplace_back(table.record.begin(), table.record.end());
        }
        EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok);
        return records;
    }
};

}  // namespace

TEST_F(RecordCommands, EditCurrentRecord) {
    struct Case {
        const char* keys;
        const char* third;  // record 3 in the file afterwards
    } cases[] = {
        {"<Down>X<F10>", " 3     Xame 3      "},
        {"<Down>X<Esc>", " 3     Name 3      "},
        {"<Down>X<PgDn><Esc>", " 3     Xame 3      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string path = table("EDIT.DBF", 5);
        console.keeping = true;
        console.seen.clear();
        console.screens.clear();
        console.addKeys(c.keys);
        openFirst(path);
        cursorDown(session);
        cursorDown(session);
        editCurrentRecord(session);
        EXPECT_EQ(console.keysLeft(), 0u);
        // The form on the record under the cursor, with the editing key help.
        const TextScreen& form = console.seen[0];
        EXPECT_EQ(textAt(form, 8, 27, 6), "NUMBER");
        EXPECT_EQ(textAt(form, 8, 38, 6), "3     ");
        EXPECT_EQ(textAt(form, 9, 38, 12), "Name 3      ");
        EXPECT_EQ(textAt(form, 24, 0, 80), keyHelpEditing);
        // Afterwards the browse screen again, the row redrawn from the cache.
        EXPECT_EQ(console.row(24), keyHelpNormal);
        const std::string shown = rowText(session.currentTableWindow().window, 2, 30);
        EXPECT_NE(shown.find(std::string(c.third).substr(7, 12)), std::string::npos) << shown;
        EXPECT_EQ(statusNumber(), 3);
        EXPECT_FALSE(session.video().cursorVisible());
        EXPECT_EQ(session.popupCount, 0);
        closeAllWindows(session);
        const std::vector<std::string> records = readBack(path);
        ASSERT_EQ(records.size(), 5u);
        EXPECT_EQ(records[2], c.third);
        EXPECT_EQ(records[3], browsetest::numberedRecord(4, false));
    }
}

TEST_F(RecordCommands, EditFollowsTheWindowsFieldOrder) {
    const std::string path = table("ORDER.DBF", 3);
    console.keeping = true;
        console.seen.clear();
        console.screens.clear();
    console.addKeys("<Ins>Z<F10>");
    openFirst(path);
    session.currentTableWindow().fieldOrder = {1};
    editCurrentRecord(session);
    EXPECT_EQ(textAt(console.seen[0], 8, 27, 6), "NAME  ");
    EXPECT_EQ(screentest::cp437At(console.seen[0], 10, 25), 0xC0);  // one field: rows 6 to 10
    EXPECT_EQ(session.insertMode, 1);  // kept for the next form
    closeAllWindows(session);
    EXPECT_EQ(readBack(path)[0], " 1     ZName 1     ");
}

TEST_F(RecordCommands, AppendRecords) {
    const std::string path = table("APPEND.DBF", 3);
    console.keeping = true;
        console.seen.clear();
        console.screens.clear();
    console.addKeys("7<Down>Seven<F10>8<F10>9<Esc>");
    openFirst(path);
    session.currentTableWindow().fieldOrder = {1};  // appending shows every field all the same
    appendRecords(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    ASSERT_EQ(console.seen.size(), 12u);
    const TextScreen& first = console.seen[0];
    EXPECT_EQ(textAt(first, 8, 27, 6), "NUMBER");
    EXPECT_EQ(textAt(first, 9, 27, 4), "NAME");
    EXPECT_EQ(textAt(first, 8, 38, 6), "      ");
    EXPECT_EQ(textAt(first, 9, 38, 12), std::string(12, ' '));
    EXPECT_EQ(textAt(first, 24, 0, 80), keyHelpAppending);
    // After F10 a new blank record.
    EXPECT_EQ(textAt(console.seen[8], 8, 38, 6), "      ");
    EXPECT_EQ(textAt(console.seen[8], 9, 38, 12), std::string(12, ' '));
    EXPECT_EQ(console.row(24), keyHelpNormal);
    EXPECT_EQ(session.currentTableWindow().table.header.recordCount, 5u);
    // The new records stand in the window's rows.
    EXPECT_EQ(shownNumber(3), 7);
    EXPECT_EQ(shownNumber(4), 8);
    EXPECT_EQ(rowText(session.currentTableWindow().window, 5), std::string(18, ' '));
    EXPECT_FALSE(session.video().cursorVisible());
    closeAllWindows(session);
    const std::vector<std::string> records = readBack(path);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2], browsetest::numberedRecord(3, false));
    EXPECT_EQ(records[3], " 7     Seven       ");
    EXPECT_EQ(records[4], " 8                 ");
}

TEST_F(RecordCommands, AppendBelowTheWindowLeavesItsRows) {
    const std::string path = table("LONG.DBF", 30);
    console.keeping = true;
        console.seen.clear();
        console.screens.clear();
    console.addKeys("X<F10><Esc>");
    openFirst(path);
    const std::string before = console.row(22);
    appendRecords(session);
    EXPECT_EQ(session.currentTableWindow().table.header.recordCount, 31u);
    EXPECT_EQ(console.row(22), before);
    // The appended record is served by the cache as it is in the file.
    ASSERT_EQ(fetchRecord(session.currentTableWindow().table, session.currentCache(), 31), TableStatus::ok);
    EXPECT_EQ(std::string(session.currentTableWindow().table.record.begin(), session.currentTableWindow().table.record.end()),
              " X                 ");
    closeAllWindows(session);
    EXPECT_EQ(readBack(path).size(), 31u);
}

TEST_F(RecordCommands, AppendEndsOnAFailure) {
    {
        // A full disk: the record is not counted and the user is told.
        const std::string path = table("FULL.DBF", 2);
        console.keeping = true;
        console.seen.clear();
        console.screens.clear();
        console.addKeys("A<F10><Enter>");
        openFirst(path);
        const std::string bytes = tabletest::readBytes(path);
        {
            tabletest::FileSizeLimit limit(bytes.size());
            appendRecords(session);
        }
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(anyScreenShows(console.seen, "Error writing the database file"));
        EXPECT_EQ(session.currentTableWindow().table.header.recordCount, 2u);
        EXPECT_EQ(console.row(24), keyHelpNormal);
        closeAllWindows(session);
    }
    {
        // A field too long for the form: the message, and no form at all.
        const std::string path = dir.file("WIDE.DBF");
        tabletest::writeBytes(path, tabletest::tableBytes({{"WIDE", 'C', 80}}, {" "}));
        console.keeping = true;
        console.seen.clear();
        console.screens.clear();
        console.addKeys("<Enter>");
        openFirst(path);
        appendRecords(session);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(anyScreenShows(console.seen, "Cannot use with field length greater than 70"));
        EXPECT_EQ(session.currentTableWindow().table.header.recordCount, 1u);
        closeAllWindows(session);
    }
}

namespace {

FieldDescriptor descriptor(char type, int length, int decimals = 0) {
    FieldDescriptor field;
    field.type = type;
    field.length = static_cast<std::uint8_t>(length);
    field.decimals = static_cast<std::uint8_t>(decimals);
    return field;
}

}  // namespace

TEST(FieldCursor, KeysOnTheEditablePositions) {
    const KeyCode ctrlT = ctrlKey('T');
    struct Case {
        const char* label;
        FieldDescriptor field;
        const char* stored;
        std::vector<KeyCode> keys;
        bool insert;
        const char* value;  // the value afterwards
        std::size_t column;  // the cursor's mask position afterwards
        bool leaves;         // the last key left the field
    } cases[] = {
        {"starts on the first position", descriptor('C', 5), "abcde", {}, false, "abcde", 0, false},
        {"Right skips the point", descriptor('N', 5, 2), " 1.25", {Key::Right, Key::Right}, false, " 125", 3, false},
        {"Left skips the slash back", descriptor('D', 8), "19900315", {Key::Right, Key::Right, Key::Left}, false,
         "031590", 1, false},
        {"Right past the end leaves", descriptor('C', 2), "ab", {Key::Right, Key::Right}, false, "ab", 2, true},
        {"Left on the first position stays", descriptor('C', 3), "abc", {Key::Left}, false, "abc", 0, false},
        {"End on the last non-blank", descriptor('C', 6), "ab    ", {Key::End}, false, "ab    ", 1, false},
        {"End in an empty field", descriptor('C', 4), "    ", {Key::End}, false, "    ", 0, false},
        {"Home", descriptor('C', 4), "abcd", {Key::Right, Key::Right, Key::Home}, false, "abcd", 0, false},
        {"Del pulls the rest left", descriptor('C', 4), "abcd", {Key::Right, Key::Del}, false, "acd ", 1, false},
        {"Backspace deletes before", descriptor('C', 4), "abcd", {Key::Right, Key::Backspace}, false, "bcd ", 0,
         false},
        {"Backspace at the start does nothing", descriptor('C', 3), "abc", {Key::Backspace}, false, "abc", 0, false},
        {"Ctrl-T deletes a word and the blank after it", descriptor('C', 8), "ab cd ef", {ctrlT}, false, "cd ef   ",
         0, false},
        {"Ctrl-T leaves a second blank", descriptor('C', 9), "ab  cd ef", {ctrlT}, false, " cd ef   ", 0, false},
        {"Ctrl-T on blanks deletes the blanks", descriptor('C', 6), "a   bc", {Key::Right, ctrlT}, false, "abc   ", 1,
         false},
        {"Ctrl-Right to the next word", descriptor('C', 8), "ab  cd  ", {Key::CtrlRight}, false, "ab  cd  ", 4, false},
        {"Ctrl-Right past the last word leaves", descriptor('C', 4), "ab  ", {Key::CtrlRight}, false, "ab  ", 4,
         true},
        {"Ctrl-Left to the word's start", descriptor('C', 8), "ab  cd  ", {Key::End, Key::CtrlLeft}, false,
         "ab  cd  ", 4, false},
        {"Ctrl-Left on the first position leaves", descriptor('C', 3), "abc", {Key::CtrlLeft}, false, "abc", 0, true},
        {"typed over", descriptor('C', 3), "abc", {keyForChar('X')}, false, "Xbc", 1, false},
        {"inserted, the last falls off", descriptor('C', 3), "abc", {keyForChar('X')}, true, "Xab", 1, false},
        {"typed into the last position leaves", descriptor('C', 1), "a", {keyForChar('z')}, false, "z", 1, true},
        {"refused character", descriptor('N', 3), "  1", {keyForChar('a')}, false, "  1", 0, false},
        {"keys it does not know", descriptor('C', 2), "ab", {Key::F1, Key::Up}, false, "ab", 0, false},
    };
    for (const Case& c : cases) {
        FieldCursor cursor(editableValue(c.field, c.stored));
        FieldKeyEffect effect;
        for (KeyCode key : c.keys) effect = cursor.press(key, c.insert);
        EXPECT_EQ(cursor.edit().value, c.value) << c.label;
        EXPECT_EQ(cursor.column(), c.column) << c.label;
        EXPECT_EQ(effect.leaves, c.leaves) << c.label;
    }
}

TEST(FieldCursor, EffectsTellWhatToDraw) {
    FieldCursor cursor(editableValue(descriptor('N', 5, 2), " 1.25"));
    cursor.press(Key::Right, false);
    cursor.press(Key::Right, false);
    FieldKeyEffect typed = cursor.press(keyForChar('7'), false);
    EXPECT_TRUE(typed.typed);
    EXPECT_FALSE(typed.redraw);
    EXPECT_EQ(typed.character, '7');
    EXPECT_EQ(typed.typedColumn, 3);  // after the point
    EXPECT_EQ(cursor.column(), 4);
    FieldKeyEffect inserted = cursor.press(Key::Left, false);
    inserted = cursor.press(keyForChar('8'), true);
    EXPECT_TRUE(inserted.redraw);
    EXPECT_TRUE(inserted.typed);
    EXPECT_EQ(maskedText(cursor.edit()), " 1.87");
    EXPECT_TRUE(cursor.press(Key::Del, false).redraw);
}

TEST(FieldCursor, NothingToEdit) {
    FieldCursor cursor(editableValue(descriptor('C', 0), ""));
    EXPECT_TRUE(cursor.pastEnd());
    const FieldKeyEffect effect = cursor.press(Key::End, false);
    EXPECT_FALSE(effect.redraw || effect.typed || effect.leaves);
}

TEST(ClosesField, TheKeysThatLeaveAField) {
    for (KeyCode key : {Key::Esc, Key::Tab, Key::Enter, Key::F2, Key::F10, Key::Up, Key::Down, Key::PgUp, Key::PgDn,
                        Key::CtrlPgUp, Key::CtrlPgDn}) {
        EXPECT_TRUE(closesField(key)) << key;
    }
    for (KeyCode key : {Key::Right, Key::Left, Key::F1, Key::Ins, Key::Del, Key::CtrlLeft, keyForChar('a')}) {
        EXPECT_FALSE(closesField(key)) << key;
    }
}
