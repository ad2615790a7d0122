/*
 * Tests the memo viewer. memoLines turns memo bytes into display lines: it splits at line ends,
 * wraps at a width, expands tabs and decodes with a code page. viewMemoCommand opens a window over
 * the browse window showing the current record's memo. Each fixture test writes a dBASE III table
 * with a memo field and its block file, opens the table, then drives the command with keys while
 * the console keeps every screen. The checks cover scrolling, the messages for a blank, missing or
 * damaged memo, the choice among several memo-type fields, and reaching the viewer from the record
 * form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/memo_window.h"
#include "browse/record_form.h"
#include "browse_test_support.h"
#include "table/code_page.h"
#include "table/memo_file.h"

namespace {

using browsetest::BrowseFixture;
using tabletest::FieldSpec;

// Encodes each code point as one, two or three UTF-8 bytes chosen by its range, so expected lines
// can be written as UTF-8 literals. For example, U+00EC becomes 0xC3 0xAC. Code points above
// U+FFFF are not covered.
std::string toUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A 0x8D byte followed by LF is a soft line break, while 0x8D alone is decoded by the page as a
// character. A tab pads to the next multiple of 8, so "ab" gains six blanks and "c" lands at
// column 8. Wrapping happens at the last blank that fits, and a word longer than the width is cut
// at the width.
TEST(MemoLines, BreaksWrapsAndExpands) {
    struct Case {
        const char* what;
        std::string bytes;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", 10, {}},
        {"CR LF, LF and CR", "a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
        {"soft return", "one\x8D\ntwo", 10, {"one", "two"}},
        {"0x8D alone is a character", "x\x8Dy", 10, {"x\u00ECy"}},
        {"empty line kept", "a\r\n\r\nb", 10, {"a", "", "b"}},
        {"tab to column 8", "ab\tc", 20, {"ab      c"}},
        {"wrapped after a blank", "the quick brown fox", 10, {"the quick", "brown fox"}},
        {"a long word is cut", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"exactly the width", "abcde", 5, {"abcde"}},
        {"control bytes as blanks", "a\x01" "b", 10, {"a b"}},
    };
    const CodePage page;  // 437
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const std::u32string& line : memoLines(page, c.bytes, c.width)) lines.push_back(toUtf8(line));
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// 0xFF is not valid UTF-8 and comes back as U+FFFD, while the two-byte sequence decodes to U+00E9.
TEST(MemoLines, DecodedInTheTablesCodePage) {
    const std::optional<CodePage> utf8 = CodePage::named("UTF-8");
    ASSERT_TRUE(utf8);
    const std::vector<std::u32string> lines = memoLines(*utf8, "caf\xC3\xA9 \xFF", 20);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], U"caf\u00E9 \uFFFD");
}

// The four bytes of v, lowest first (little-endian).
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A dBASE III memo file holding the texts, each from a block of its own:
// block i + 1 holds texts[i].
std::string dbtFile(const std::vector<std::string>& texts) {
    // Block 0 is a 512-byte header, and each text gets two 0x1A end marks and is padded to whole
    // 512-byte blocks. The first four header bytes hold the total block count, so {"text"} gives
    // 1024 bytes and a count of 2. A text of 511 bytes or more takes several blocks, which shifts
    // the block numbers of the texts after it.
    std::string bytes(512, '\0');
    for (const std::string& text : texts) {
        std::string block = text + "\x1A\x1A";
        block.resize((block.size() + 511) / 512 * 512, '\0');
        bytes += block;
    }
    bytes.replace(0, 4, le32(static_cast<std::uint32_t>(bytes.size() / 512)));
    return bytes;
}

// A memo reference as the 10-byte field holds it: the block number right-aligned in blanks. Block
// 0 gives ten blanks, meaning no memo.
std::string ref(int block) {
    std::string text = block == 0 ? std::string() : std::to_string(block);
    return std::string(10 - text.size(), ' ') + text;
}

class MemoWindowTest : public BrowseFixture {
protected:
    // A 0x83 table NAME C(6), NOTES M, and its memo file (unless `memo` is
    // null). Record i's NOTES refers to `blocks[i]`.
    std::string memoTable(const std::vector<int>& blocks, const std::vector<std::string>* memo,
                          const std::vector<FieldSpec>& more = {}, const std::vector<std::string>& moreValues = {}) {
        std::vector<FieldSpec> fields = {{"NAME", 'C', 6}, {"NOTES", 'M', 10}};
        fields.insert(fields.end(), more.begin(), more.end());
        std::vector<std::string> records;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "%-6s", ("R" + std::to_string(i + 1)).c_str());
            // Each record is the blank deletion flag, "R" plus its number padded to six, the NOTES
            // reference, then any extra field bytes.
            records.push_back(" " + std::string(name) + ref(blocks[i]) + (i < moreValues.size() ? moreValues[i] : ""));
        }
        const std::string path = dir.file("MEMOS.DBF");
        tabletest::writeBytes(path, tabletest::tableBytes(fields, records, 0x83));
        if (memo != nullptr) tabletest::writeBytes(dir.file("memos.dbt"), dbtFile(*memo));
        return path;
    }

    // The screens while keys were waited for, from the memo window on.
    void run(const std::string& keys) {
        console.addKeys(keys);
        // keeping is on only for the command, so the screens recorded are those of the memo window
        // and its prompts.
        console.keeping = true;
        viewMemoCommand(session);
        console.keeping = false;
    }
    const StackedWindow& browse() { return *session.currentTableWindow().window; }
    // n characters from (row, column) of kept screen s, ASCII ('?' for others).
    std::string seenText(std::size_t s, int row, int column, int n) {
        const TextScreen& screen = console.seen.at(s);
        std::string text;
        for (int c = 0; c < n; ++c) {
            const char32_t ch = screen.character(row, column + c);
            text += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return text;
    }
    // Interior row r of the memo window (over the browse window) on screen s.
    std::string memoRow(std::size_t s, int r, int n = 20) {
        // The memo window lies over the browse window, so its interior begins one row and one
        // column inside the browse window's rectangle.
        return seenText(s, browse().rect.top + 1 + r, browse().rect.left + 1, n);
    }
};

TEST_F(MemoWindowTest, ShowsTheCurrentRecordsMemoAndScrolls) {
    std::string long_text;
    for (int i = 1; i <= 40; ++i) long_text += "line " + std::to_string(i) + "\r\n";
    const std::vector<std::string> memo = {"first memo", long_text};
    openFirst(memoTable({1, 2}, &memo));
    // Moves to the second record so the long memo is the one shown.
    cursorDown(session);
    ASSERT_EQ(session.currentRecordIndex(), 1);
    run("<Down><PgDn><End><Up><Home><Esc>");
    // The browse window is 16 rows inside.
    const int height = std::min(browse().rect.bottom, 22) - browse().rect.top - 1;
    ASSERT_EQ(console.seen.size(), 6u) << console.dump();
    const struct {
        int screen;
        int firstLine;
    } expected[] = {{0, 1}, {1, 2}, {2, 2 + height}, {3, 40 - height + 1}, {4, 40 - height}, {5, 1}};
    for (const auto& e : expected) {
        EXPECT_EQ(memoRow(static_cast<std::size_t>(e.screen), 0, 8),
                  ("line " + std::to_string(e.firstLine) + "        ").substr(0, 8))
            << "screen " << e.screen << "\n" << console.screens[static_cast<std::size_t>(e.screen)];
    }
    // The window's title names the field, and Esc puts the browse rows back.
    EXPECT_NE(console.screens[0].find(" NOTES "), std::string::npos);
    EXPECT_EQ(rowText(&browse(), 1, 6), "R2    ");
}

TEST_F(MemoWindowTest, EmptyMissingAndDamaged) {
    const std::vector<std::string> memo = {"text"};
    struct Case {
        const char* what;
        int block;
        bool withFile;
        const char* shown;  // on the memo window's first row, or in the message
    } cases[] = {
        {"blank reference: empty window", 0, false, "                    "},
        {"missing memo file", 1, false, "Memo file MEMOS.DBT is missing"},
        {"block past the end", 9, true, "Memo file memos.dbt is damaged"},
    };
    for (const Case& c : cases) {
        // The memo file is removed before each case so a case without a file really lacks one.
        std::filesystem::remove(dir.file("memos.dbt"));
        openFirst(memoTable({c.block}, c.withFile ? &memo : nullptr));
        run("<Esc>");
        ASSERT_EQ(console.screens.size(), 1u) << c.what;
        if (c.block == 0) {
            EXPECT_EQ(memoRow(0, 0), c.shown) << c.what;
        } else {
            EXPECT_NE(console.screens[0].find(c.shown), std::string::npos) << c.what << "\n" << console.screens[0];
        }
        console.screens.clear();
        console.seen.clear();
        closeAllWindows(session);
    }
}

TEST_F(MemoWindowTest, ChoosesAmongMemoFieldsInTheWindowsOrder) {
    const std::vector<std::string> memo = {"notes text", "picture"};
    // EXTRA has a blank reference and PHOTO, of type G, refers to block 2, which holds "picture".
    openFirst(memoTable({1}, &memo, {{"EXTRA", 'M', 10}, {"PHOTO", 'G', 10}}, {ref(0) + ref(2)}));
    // The field order puts PHOTO before EXTRA and NOTES.
    session.currentTableWindow().fieldOrder = {3, 0, 2, 1};
    run("<Down><Down><Enter><Esc>");
    ASSERT_GE(console.screens.size(), 2u);
    // The list, as the search's: " Fields " over rows 6-20, columns 33-46,
    // the memo fields in the window's order.
    EXPECT_EQ(seenText(0, 6, 36, 8), " Fields ") << console.screens[0];
    EXPECT_EQ(seenText(0, 7, 35, 5), "PHOTO") << console.screens[0];
    EXPECT_EQ(seenText(0, 8, 35, 5), "EXTRA");
    EXPECT_EQ(seenText(0, 9, 35, 5), "NOTES");
    EXPECT_EQ(seenText(0, 10, 35, 5), "     ");
    // The third item, NOTES, was chosen.
    EXPECT_EQ(memoRow(console.seen.size() - 1, 0, 10), "notes text");

    console.screens.clear();
    console.seen.clear();
    run("<Enter><Esc>");
    // Enter picks the first item, PHOTO, whose seven bytes are shown as a binary summary and not
    // as text.
    EXPECT_EQ(memoRow(console.seen.size() - 1, 0, 16), "<binary> 7 bytes");

    console.screens.clear();
    console.seen.clear();
    run("<Esc>");  // Esc in the list shows nothing
    EXPECT_EQ(console.seen.size(), 1u);
}

TEST_F(MemoWindowTest, TableWithoutMemoFieldsSaysSo) {
    openFirst(table("PLAIN.DBF", 3));
    run("<Esc>");
    ASSERT_EQ(console.screens.size(), 1u);
    EXPECT_NE(console.screens[0].find("This table has no memo field"), std::string::npos);
}

TEST_F(MemoWindowTest, RecordFormShowsTheMemoFieldUnderTheCursor) {
    const std::vector<std::string> memo = {"form memo"};
    openFirst(memoTable({1}, &memo));
    // Down to NOTES, Alt-M, Esc out of the memo window, Esc out of the form.
    console.addKeys("<Down><A-m><Esc><Esc>");
    console.keeping = true;
    editCurrentRecord(session);
    console.keeping = false;
    bool shown = false;
    for (const std::string& screen : console.screens) shown = shown || screen.find("form memo") != std::string::npos;
    EXPECT_TRUE(shown);
    // Nothing was written: the table is as it was.
    EXPECT_EQ(session.currentTableWindow().table.state, TableState::unchanged);
}

}  // namespace
