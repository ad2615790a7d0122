/*
 * Holds the help text as one flat table of 48 lines, read eight to a page, and shows it in a paged
 * popup window. showHelp fills a PagedPopup with the frame, the page area, the title and three
 * paging hints from helpPageHint. It then hands runPagedPopup two callbacks: one writes the fixed
 * heading, and the other writes the eight lines of a given page.
 */
#include "app/help_screen.h"

#include <string>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

using namespace std::string_view_literals;

// The arrow glyphs of the third page are CP437 0x18, 0x19, 0x1B and 0x1A,
// each followed by 20 blanks.
const std::array<std::string_view, helpLinesPerPage * helpPageCount> helpLines = {
    "F3/Alt-R             Open a File",
    "F2/Alt-W             Close a File",
    "F1/Alt-H             Help",
    "Alt-V                View Index",
    "Alt-C                Calculator",
    "Alt-G                Poly Graph",
    "Alt-O                DOS shell",
    "F10/Alt-X            Exit to DOS",

    "Ctrl-QF              Search String",
    "F6/Ctrl-L            Search Next",
    "Alt-T                Filter File",
    "F9                   Filter Next",
    "Alt-Y                View Expression",
    "Ctrl-X               Cut Field",
    "Ctrl-V               Paste Field",
    "Alt-M                View Memo",

    "\x18                    Up one record"sv,
    "\x19                    Down one record"sv,
    "\x1b                    Left one field"sv,
    "\x1a                    Right one field"sv,
    "PgUp                 Up one page",
    "PgDn                 Down one page",
    "Ctrl-PgUp            Top of File",
    "Ctrl-PgDn            Bottom of File",

    "HOME                 Top of Screen",
    "END                  Bottom of Screen",
    "Ctrl-J               Goto any Record",
    "Alt-A                Append Record",
    "Ctrl-U               Delete/Recall Record",
    "",
    "",
    "",

    "F7                   Previous Window",
    "F8                   Next Window",
    "Ctrl-G               Goto any window",
    "Ctrl-S               Resize Current Window",
    "Ctrl-M               Move Current Window",
    "",
    "",
    "",

    "F4/Ctrl-KB           Mark Beginning Block",
    "F5/Ctrl-KK           Mark Ending Block",
    "Ctrl-KA              Mark All records",
    "Ctrl-KH              Hide/Display Block",
    "Ctrl-KD              Delete Marked Block",
    "Ctrl-KR              Recall Marked Block",
    "Ctrl-KC              Copy Marked Block",
    "Ctrl-KP              Print Marked Block",
};

// Page 0 or below gets the next-page hint, page helpPageCount - 1 (5) or above gets the prior-page
// hint, and any page between gets both; the two one-way hints are padded with blanks to the 46
// characters of the two-way one.
std::string_view helpPageHint(int page) {
    if (page <= 0) return "         Press <PgDn> for next page           ";
    if (page >= helpPageCount - 1) return "         Press <PgUp> for Prior page          ";
    return "<PgUp> for prior page, or <PgDn> for next page";
}

void showHelp(Ui& ui) {
    // One attribute, from the prompt-line colour, serves the heading, the help lines and the
    // clearing of the page area.
    const std::uint8_t text = attr(ui.colors.promptLine);
    PagedPopup help;
    help.top = 7;
    help.left = 10;
    help.bottom = 21;
    help.right = 69;
    help.style = promptStyle(ui.colors);
    help.title = " Tabulon Help Screen ";
    help.pageCount = helpPageCount;
    // The lines' area, so that shorter lines leave nothing behind.
    help.pageAreaTop = 11;
    help.pageAreaLeft = 11;
    help.pageAreaBottom = 19;
    help.pageAreaRight = 68;
    help.pageAreaAttr = text;
    // Page 0 shows the first footer, pages 1 to 4 the middle one, and page 5 the last.
    help.firstFooter = helpPageHint(0);
    help.middleFooter = helpPageHint(1);
    help.lastFooter = helpPageHint(helpPageCount - 1);
    help.footerRow = 12;
    help.footerColumn = 4;
    help.footerAttr = attr(ui.colors.promptFrame);
    runPagedPopup(
        ui, help,
        [&ui, text](PopupWindow& window) {
            putWindowText(ui, window, "Tabulon", text, 1, 2);
            // The heading takes window rows 1 and 2, so the page lines begin on row 3.
            putWindowText(ui, window, std::string(53, '-'), text, 2, 2);
        },
        [&ui, text](PopupWindow& window, int page) {
            // The page is counted from 0: page 2 writes entries 16 to 23, the arrow and page keys,
            // on window rows 3 to 10.
            for (int i = 0; i < helpLinesPerPage; ++i) {
                putWindowText(ui, window, helpLines[static_cast<std::size_t>(page * helpLinesPerPage + i)], text,
                              3 + i, 2);
            }
        });
}
