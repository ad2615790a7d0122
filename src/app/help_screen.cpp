#include "app/help_screen.h"

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/popup_window.h"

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
    "",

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

std::string_view helpPageHint(int page) {
    if (page <= 0) return "         Press <PgDn> for next page           ";
    if (page >= helpPageCount - 1) return "         Press <PgUp> for Prior page          ";
    return "<PgUp> for prior page, or <PgDn> for next page";
}

void showHelp() {
    PopupHandle window = openPopup(7, 10, 21, 69, attr(colorScheme.promptLine), attr(colorScheme.promptFrame),
                                   attr(colorScheme.promptFrame), 0, false);
    if (!window) return;
    setPopupTitle(*window, " Tabulon Help Screen ");
    const std::uint8_t text = attr(colorScheme.promptLine);
    putWindowText(*window, "Tabulon", text, 1, 2);
    putWindowText(*window, std::string(53, '-'), text, 2, 2);
    int page = 0;
    for (;;) {
        for (int i = 0; i < helpLinesPerPage; ++i) {
            putWindowText(*window, helpLines[static_cast<std::size_t>(page * helpLinesPerPage + i)], text, 3 + i, 2);
        }
        putWindowText(*window, helpPageHint(page), attr(colorScheme.promptFrame), 12, 4);
        const KeyCode key = readKey();
        if (key == Key::Esc) break;
        if (key == Key::Up || key == Key::PgUp) {
            // The lines' area, so that shorter lines leave nothing behind.
            clearRect(11, 11, 19, 68, text);
            if (page > 0) --page;
        } else if (key == Key::Down || key == Key::PgDn) {
            clearRect(11, 11, 19, 68, text);
            if (page < helpPageCount - 1) ++page;
        }
    }
    closePopup(window);
}
