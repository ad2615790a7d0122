/*
 * Builds a table's information window and its printed form. showTableInfo collects six label and
 * value pairs and fills a PagedPopup over rows 5-22. It then hands runPagedPopup two callbacks:
 * one draws the fixed facts and the column heading, and the other draws five fields of the list
 * for a given page number. printTableInfo builds every line as text first, with the whole field
 * list on one page, then prints the lines in one PrintJob and stops at the first line that fails.
 * Both paths use dateText, codePageText and tableKindText, so the window and the paper show the
 * same wording.
 */
#include "print/table_info.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "table/field_text.h"
#include "table/field_value.h"
#include "table/table_format.h"
#include "print/printer.h"
#include "print/printing.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "ui/popup_window.h"

namespace {

// Formats into a 256-byte stack buffer first. Only when snprintf reports a longer result is a
// string of exactly that length made and formatted a second time. A negative return from snprintf
// gives an empty string.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    // One extra byte holds the terminator snprintf always writes; the resize below cuts it off
    // again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Month, day and year are each zero-padded to two digits: month 3, day 7, year 94 give "03/07/94".
std::string dateText(const TableHeader& header) {
    return format("%02u/%02u/%02u", unsigned{header.updateMonth}, unsigned{header.updateDay},
                  unsigned{header.updateYear});
}

// Screen layout of the window (absolute rows and columns).
constexpr int kTop = 5;
constexpr int kLeft = 10;
constexpr int kBottom = 22;
constexpr int kRight = 69;
// Five fields per page fill rows 15-19, inside the page area of rows 15-20 set below.
constexpr int kFirstFieldRow = 15;
constexpr int kPageFields = 5;

// Writes at an absolute screen position inside the window, cut at its right
// frame line.
template <typename Text>
void putInside(Screen& screen, const PopupWindow& window, const Text& text, std::uint8_t attribute, int row,
               int column) {
    // Converts to window-relative coordinates by taking off the window origin and its frame line.
    // Row 7, column 30 becomes window row 1, column 19, with at most 39 characters before the
    // right frame.
    putWindowTextLimited(screen, window, text, attribute, {row - kTop - 1, column - kLeft - 1, kRight - column});
}

// Where the code page stands: on the row of the field count, to the right.
constexpr int kCodePageColumn = 45;
// On printed lines, the code page and table kind start in this column; the lines are padded out to
// it.
constexpr int kPrintedCodePageColumn = 57;

// Draws fields first to first+4 and stops at fieldCount, so the last page can have fewer rows.
// Numbers are shown from 1: first = 5 puts fields 6-10 on rows 15-19.
void showFieldPage(Screen& screen, const PopupWindow& window, const TableFile& table, int first, std::uint8_t lineAttr) {
    for (int i = first; i < first + kPageFields && i < table.fieldCount; ++i) {
        const FieldDescriptor& field = table.fields[static_cast<std::size_t>(i)];
        const int row = kFirstFieldRow + i - first;
        putInside(screen, window, format("%3u", unsigned(i + 1)), lineAttr, row, 13);
        // A dBASE 7 name of up to 32 characters stops short of the type column.
        putInside(screen, window, shownFieldName(table.codePage, field, 12), lineAttr, row, 25);
        putInside(screen, window, std::string(1, field.type), lineAttr, row, 38);
        putInside(screen, window, format("%3u", unsigned{storedFieldLength(field)}), lineAttr, row, 46);
        putInside(screen, window, format("%3u", unsigned{field.decimals}), lineAttr, row, 53);
    }
}

}  // namespace

// bytes >> 10 is whole kilobytes rounded down. The widths 7 and 4 left-justify each number and pad
// it with blanks.
std::string freeMemoryText(std::int64_t bytes) {
    return format("%-7lldbytes (%-4lldK)", static_cast<long long>(bytes), static_cast<long long>(bytes >> 10));
}

void showTableInfo(Printing& printing, const TableFile& table) {
    // The probe is called once, before the window opens, so the figure does not change while
    // paging.
    const std::int64_t freeMemory = printing.freeMemory != nullptr ? printing.freeMemory() : 0;
    const std::uint8_t lineAttr = attr(printing.colors.promptLine);
    const std::uint8_t frameAttr = attr(printing.colors.promptFrame);
    // The indexes match labels[]. Slot 0 stays empty because the file name is drawn on its own row
    // further down.
    const std::string values[6] = {
        {},  // the file name, in its own characters below
        format("%-u", unsigned{table.fieldCount}),
        format("%-u", unsigned{table.storedLength()}),
        format("%lu", static_cast<unsigned long>(table.header.recordCount)),
        dateText(table.header),
        freeMemoryText(freeMemory),
    };
    const char* const labels[6] = {
        "Filename       :", "Fields         :", "Record Size    :",
        "Records        :", "Last Update    :", "Free memory    :",
    };

    PagedPopup popup;
    popup.top = kTop;
    popup.left = kLeft;
    popup.bottom = kBottom;
    popup.right = kRight;
    popup.style = promptStyle(printing.colors, 1);
    popup.title = " Tabulon Information Screen ";
    // Ceiling division with at least one page: 0 fields give 1 page, 11 fields give 3.
    popup.pageCount = std::max(1, (table.fieldCount + kPageFields - 1) / kPageFields);
    popup.pageAreaTop = kFirstFieldRow;
    popup.pageAreaLeft = 11;
    popup.pageAreaBottom = 20;
    popup.pageAreaRight = 68;
    popup.pageAreaAttr = lineAttr;
    popup.firstFooter = "          Press <PgDn> for next page          ";
    popup.middleFooter = "<PgUp> for prior page, or <PgDn> for next page";
    popup.lastFooter = "          Press <PgUp> for prior page         ";
    // Row 21 on screen, converted to a window row the same way putInside converts rows.
    popup.footerRow = 21 - kTop - 1;
    popup.footerColumn = -1;
    popup.footerAttr = frameAttr;
    popup.hidesCursor = true;
    runPagedPopup(
        printing, popup,
        [&](PopupWindow& window) {
            // Labels start at column 13 and values at column 30, on rows 7-12.
            for (int i = 0; i < 6; ++i) {
                putInside(printing, window, labels[i], lineAttr, 7 + i, 13);
                putInside(printing, window, values[i], lineAttr, 7 + i, 30);
            }
            // The name is decoded from UTF-8 into characters instead of being written as raw
            // bytes.
            putInside(printing, window, decodeUtf8(table.fileName), lineAttr, 7, 30);
            // These sit to the right of the Fields and Record Size values, at column 45.
            putInside(printing, window, codePageText(table), lineAttr, 8, kCodePageColumn);
            putInside(printing, window, tableKindText(table), lineAttr, 9, kCodePageColumn);
            putInside(printing, window, std::string(58, '-'), lineAttr, 13, 11);
            putInside(printing, window, "# FIELD     NAME         TYPE    LEN    DEC", lineAttr, 14, 13);
        },
        [&](PopupWindow& window, int page) { showFieldPage(printing, window, table, page * kPageFields, lineAttr); });
}

std::string codePageText(const TableFile& table) { return "Code page : " + table.codePage.name(); }

std::string tableKindText(const TableFile& table) {
    // A version already held by the table wins. Otherwise the header's version byte is looked up,
    // and "dBASE III" is used when neither gives one.
    const TableVersion* version = table.version != nullptr ? table.version : findTableVersion(table.header.version);
    return std::string("Type : ") + (version != nullptr ? version->kind : "dBASE III");
}

int printTableInfo(Printing& printing, const TableFile& table) {
    const std::uint8_t attribute = attr(printing.colors.errorMessage);
    std::string fieldsLine = format("                         Fields         : %-u", unsigned{table.fieldCount});
    // Pads to column 57 but always adds at least one blank. A 42-character prefix plus "12" is 44
    // characters and grows to 57; a longer value still keeps one blank before the code page.
    fieldsLine.resize(std::max<std::size_t>(fieldsLine.size() + 1, kPrintedCodePageColumn), ' ');
    fieldsLine += codePageText(table) + "\n";
    const std::string rule = std::string(79, '-') + "\n";
    std::string sizeLine = format("                         Record Size    : %-u", unsigned{table.storedLength()});
    sizeLine.resize(std::max<std::size_t>(sizeLine.size() + 1, kPrintedCodePageColumn), ' ');
    sizeLine += tableKindText(table) + "\n";
    std::string header = "Tabulon File Information";
    // Padding to 67 characters places "PAGE : 1" right after them.
    header.resize(67, ' ');
    header += "PAGE : 1\n\n";

    // Every line is built before printing starts, so no text formatting happens while the printer
    // is busy.
    std::vector<std::string> lines = {
        header,
        "                         Filename       : " + table.fileName + "\n",
        fieldsLine,
        sizeLine,
        format("                         Records        : %lu\n", static_cast<unsigned long>(table.header.recordCount)),
        "                         Last Update    : " + dateText(table.header) + "\n\n",
        rule,
        "               # FIELD     NAME         TYPE    LEN    DEC\n",
        rule,
    };
    for (int i = 0; i < table.fieldCount; ++i) {
        const FieldDescriptor& field = table.fields[static_cast<std::size_t>(i)];
        // The name in its own characters, printed as UTF-8 and right-aligned
        // in 10 characters (not bytes).
        const std::u32string name = shownFieldName(table.codePage, field);
        // The padding counts decoded characters, not UTF-8 bytes. A name of 10 or more characters
        // gets no padding and pushes the later columns to the right.
        const std::string aligned = std::string(name.size() < 10 ? 10 - name.size() : 0, ' ') + encodeUtf8(name);
        lines.push_back(format("               %3u         %s   %c       %3u    %3u\n", unsigned(i + 1),
                               aligned.c_str(), field.type, unsigned{storedFieldLength(field)},
                               unsigned{field.decimals}));
    }
    // The form feed ends the single page.
    lines.emplace_back("\f");

    // The job is opened before the first line. Printing::openJobs lets a job opened while another
    // is open join that one.
    PrintJob job(printing);
    for (const std::string& line : lines) {
        // The first line that fails ends printing with 1, and the remaining lines are never sent.
        if (printString(printing, line, attribute) != 0) return 1;
    }
    return job.finish(attribute);
}
