/*
 * Turns a marked block of records into printed text as one PrintJob, so every page goes into a
 * single spool job. blockTitleLine lays out the titles in a string of characters before encoding
 * it as UTF-8, and blockRecordLine formats whatever record table.record holds. printBlock
 * therefore fetches each record through the cache before formatting it, writes the header and
 * titles at the top of each page and ends each full page with nine line feeds.
 */
#include "print/block_print.h"

#include <cstdio>
#include <string_view>

#include "print/printer.h"
#include "print/printing.h"
#include "screen/unicode.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "table/record_cache.h"
#include "ui/messages.h"

namespace {

constexpr std::size_t kTitleLineLength = 299;
constexpr std::size_t kFirstColumn = 10;

std::string pageHeader(int page) {
    std::string header = "Tabulon";
    // Padding to 68 characters puts "PAGE : " at column 68.
    header.resize(68, ' ');
    header += "PAGE : " + std::to_string(page) + "\n\n";
    return header;
}

}  // namespace

std::string blockTitleLine(const TableFile& table) {
    // Laid out in characters, as the record lines below it are.
    std::u32string line(kTitleLineLength, U' ');
    line.replace(0, 7, U"Rec No.");
    std::size_t column = kFirstColumn;
    for (const FieldDescriptor& field : table.fields) {
        const std::u32string name = shownFieldName(table.codePage, field);
        if (column + name.size() > line.size()) line.resize(column + name.size(), U' ');
        line.replace(column, name.size(), name);
        // The next column starts columnWidth further on, so a name longer than its column is
        // partly covered by the next name.
        column += static_cast<std::size_t>(columnWidth(field));
    }
    return encodeUtf8(line);
}

std::string blockRecordLine(const TableFile& table, std::int32_t n) {
    char number[16];
    // For n = 0 the text is " 1" followed by six blanks: one blank, then 1 left-aligned in seven
    // characters.
    std::snprintf(number, sizeof number, " %-7ld", static_cast<long>(n) + 1);
    std::string line = number;
    // A record buffer that starts with '*' marks the line with '*' in place of the leading blank.
    if (!table.record.empty() && table.record[0] == '*') line[0] = '*';
    // The values in their own characters, as UTF-8 text.
    if (table.fieldCount > 0) {
        line += "  " + encodeUtf8(recordText(table, table.record.data(), 1, table.fieldCount, false));
    }
    return line;
}

BlockPrint printBlock(Printing& printing, TableFile& table, RecordCache& cache, const MarkedBlock& block) {
    // Both flags must be exactly 1 and the ends must be in order.
    if (block.valid != 1 || block.shown != 1 || block.begin < 0 || block.begin > block.end) return BlockPrint::noBlock;
    const std::uint8_t attribute = attr(printing.colors.errorMessage);
    // printString calls made while this job is open join it, so the whole block is one job.
    PrintJob job(printing);
    int page = 1;
    int line = 1;
    const std::string titles = blockTitleLine(table) + "\n";
    for (std::int32_t n = block.begin; n <= block.end; ++n) {
        if (line == 1) {
            if (printString(printing, pageHeader(page), attribute) != 0 ||
                printString(printing, titles, attribute) != 0) {
                return BlockPrint::aborted;
            }
        }
        // fetchRecord counts records from 1, hence n + 1.
        if (fetchRecord(table, cache, static_cast<std::uint32_t>(n) + 1) != TableStatus::ok) {
            showError(printing, Error::tableRead, printing.colors.errorMessage);
            // What was printed up to here still goes to the printer.
            return job.finish(attribute) != 0 ? BlockPrint::aborted : BlockPrint::readError;
        }
        if (printString(printing, blockRecordLine(table, n) + "\n", attribute) != 0) return BlockPrint::aborted;
        if (line == blockPageLines) {
            if (printString(printing, "\n\n\n\n\n\n\n\n\n", attribute) != 0) return BlockPrint::aborted;
            ++page;
            line = 0;
        }
        ++line;
    }
    // A form feed ends the last page.
    if (printString(printing, "\f", attribute) != 0) return BlockPrint::aborted;
    return job.finish(attribute) != 0 ? BlockPrint::aborted : BlockPrint::printed;
}
