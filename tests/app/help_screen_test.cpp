/*
 * Drives the help window through a recording console and checks each snapshot taken at a key read:
 * the frame, the title, the heading, which page of helpLines shows, and the hint beneath it.
 * shownPage finds a snapshot's page by matching its rows against each page's slice of helpLines,
 * so the paging cases can list the expected page at every key. After Escape the screen under the
 * window must be restored. The hints for the first, middle and last pages are also checked
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/color_scheme.h"
#include "app/help_screen.h"
#include "app_test_support.h"
#include "screen/screen.h"
#include "ui/ui.h"
#include "ui/popup_window.h"

using apptest::RecordingConsole;
using apptest::Snapshot;

namespace {

// Help lines sit at screen rows 11-18 from column 13; the hint at row 20,
// column 15.
std::string shownLine(const Snapshot& s, int i) { return s.text(11 + i, 13, 45); }
// Pads to the 45 columns that shownLine reads, so a short help line compares equal to its row of
// trailing blanks; resize also cuts a longer line to 45.
std::string padded(std::string_view line) {
    std::string text(line);
    text.resize(45, ' ');
    return text;
}
// The page a snapshot shows, found by its first line; -1 when none matches.
int shownPage(const Snapshot& s) {
    // Page p starts at helpLines[p * helpLinesPerPage]; every row must match, so text left over
    // from another page makes the snapshot match no page and gives -1.
    for (int page = 0; page < helpPageCount; ++page) {
        bool all = true;
        for (int i = 0; i < helpLinesPerPage; ++i) {
            all = all && shownLine(s, i) == padded(helpLines[static_cast<std::size_t>(page * helpLinesPerPage + i)]);
        }
        if (all) return page;
    }
    return -1;
}

class HelpTest : public ::testing::Test {};

TEST_F(HelpTest, LinesAreTheKeyLabelsIn21ColumnsAndTheirMeaning) {
    EXPECT_EQ(helpLines[0], "F3/Alt-R             Open a File");
    EXPECT_EQ(helpLines[7], "F10/Alt-X            Exit to DOS");
    EXPECT_EQ(helpLines[15], "Alt-M                View Memo");
    EXPECT_EQ(helpLines[16], "\x18                    Up one record");
    EXPECT_EQ(helpLines[17], "\x19                    Down one record");
    EXPECT_EQ(helpLines[18], "\x1b                    Left one field");
    EXPECT_EQ(helpLines[19], "\x1a                    Right one field");
    EXPECT_EQ(helpLines[47], "Ctrl-KP              Print Marked Block");
    for (std::string_view line : helpLines) {
        // Empty lines are blank rows on a page and have no characters at indexes 20 and 21 to
        // check.
        if (line.empty()) continue;
        // A label, blanks up to column 21, then the description.
        EXPECT_EQ(line[20], ' ') << line;
        EXPECT_NE(line[21], ' ') << line;
    }
}

TEST_F(HelpTest, WindowOpensOnPageOneAndClosesOnEscape) {
    RecordingConsole console("<Esc>");
    Ui ui(console);
    putString(ui, "beneath", 0x1F, 12, 20);
    const TextScreen before = ui.video();
    showHelp(ui);
    // The only key is Escape, so exactly one snapshot is taken: the window as it opens.
    ASSERT_EQ(console.seen.size(), 1u);
    const Snapshot& s = console.seen[0];
    EXPECT_EQ(s.text(7, 29, 21), " Tabulon Help Screen ");
    EXPECT_EQ(s.attribute(7, 29), 0x1A);
    EXPECT_EQ(s.character(7, 10), 0xDA);  // single frame
    EXPECT_EQ(s.character(21, 69), 0xD9);
    EXPECT_EQ(s.text(9, 13, 7), "Tabulon");
    EXPECT_EQ(s.text(10, 13, 54), std::string(53, '-') + " ");
    EXPECT_EQ(s.attribute(9, 13), 0x1F);
    EXPECT_EQ(shownPage(s), 0);
    EXPECT_EQ(s.attribute(11, 13), 0x1F);
    EXPECT_EQ(s.text(20, 15, 46), helpPageHint(0));
    EXPECT_EQ(s.attribute(20, 15), 0x1A);
    EXPECT_FALSE(console.delays.empty());  // it opens with the growing effect
    // After closing, every video cell equals the cells taken before showHelp, including the text
    // written under the window, and no popup is left open.
    EXPECT_EQ(ui.video().cells, before.cells);
    EXPECT_EQ(ui.popupCount, 0);
}

TEST_F(HelpTest, PagingKeys) {
    // Each case takes one snapshot per key plus one for the appended Escape, so pages holds one
    // entry more than there are keys; for example, six PgDn give seven entries.
    struct Case {
        std::string keys;   // Esc is added
        int pages[8];       // page shown at each key read
    } cases[] = {
        {"<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", {0, 1, 2, 3, 4, 5, 5}},  // stays on the last
        {"<Down><Down><Up>", {0, 1, 2, 1}},
        {"<PgUp><Up>", {0, 0, 0}},                                        // stays on the first
        {"<PgDn>x<F1><Enter>", {0, 1, 1, 1, 1}},                          // other keys: same page
        {"<PgDn><PgDn><PgDn><PgDn><PgDn><Down><PgUp>", {0, 1, 2, 3, 4, 5, 5, 4}},
    };
    for (const Case& c : cases) {
        RecordingConsole console(c.keys + "<Esc>");
        Ui ui(console);
        showHelp(ui);
        // Only as many entries as there are snapshots are compared; the unused entries of pages
        // are zero and never read.
        for (std::size_t i = 0; i < console.seen.size(); ++i) {
            EXPECT_EQ(shownPage(console.seen[i]), c.pages[i]) << c.keys << " key " << i;
            EXPECT_EQ(console.seen[i].text(20, 15, 46), helpPageHint(c.pages[i])) << c.keys << " key " << i;
        }
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

TEST_F(HelpTest, ShortPagesShowBlankRowsAfterTheirLines) {
    // Page 5 after page 6 and page 4 after page 3: the longer page's lines
    // must not show through.
    RecordingConsole console("<PgDn><PgDn><PgDn><PgDn><PgDn><PgUp><Esc>");
    Ui ui(console);
    showHelp(ui);
    ASSERT_EQ(console.seen.size(), 7u);
    // Snapshot 3 shows page index 3 and snapshot 6 shows page index 4; on both, rows 16 to 18 from
    // column 11 across 58 columns must be blank.
    for (int index : {3, 6}) {
        const Snapshot& s = console.seen[static_cast<std::size_t>(index)];
        EXPECT_EQ(shownPage(s), index == 3 ? 3 : 4);
        for (int i = 5; i < 8; ++i) EXPECT_EQ(s.text(11 + i, 11, 58), std::string(58, ' ')) << index << " row " << i;
    }
}

// The first and last pages offer only one direction; their hints are padded with blanks to the 46
// columns that the middle hint fills.
TEST(HelpHints, FirstMiddleAndLastPage) {
    EXPECT_EQ(helpPageHint(0), "         Press <PgDn> for next page           ");
    for (int page = 1; page <= 4; ++page) EXPECT_EQ(helpPageHint(page), "<PgUp> for prior page, or <PgDn> for next page");
    EXPECT_EQ(helpPageHint(5), "         Press <PgUp> for Prior page          ");
}

}  // namespace
