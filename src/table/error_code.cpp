/*
 * Holds the texts of the 40 error messages and looks one up by its ErrorCode. A code's number is
 * its index in the table. errorMessageText turns away any index from 40 up, so the closing null
 * entry is never returned through it.
 */
#include "table/error_code.h"

// Entry i is the text of code i. The order must follow ErrorCode's values: moving one line would
// show the wrong text for that code and every code after it.
const char* const errorMessages[errorMessageCount + 1] = {
    "This program must be used in text mode",
    "Error reading the TABULON.CFG configuration file",
    "Wrong number of arguments",
    "This is not a DBASE format file",
    "No such file in the disk",
    "Not enough memory to allocate",
    "Error writing the database file",
    "Error reading the database file",
    "No record is present in the database",
    "The input value is not valid",
    "Too many windows are opened",
    "Cannot run the COMMAND.COM shell",
    "Error : Field Length larger than key",
    "No such key in the file",
    "No record in the specified range",
    "No range is specified",
    "A numeric field is required",
    "Error reading the index file",
    "Syntax Error in the expression",
    "Unbalanced Parentheses in the expression",
    "No Expression Present",
    "The type of the field should be C, N or D",
    "No more record satisfy the filter",
    "No block is specified",
    "Two blocks are overlapped. Cannot copy",
    "CUT should be donw before PASTE",
    "Unmatched type in CUT and PASTE",
    "Wrong number of fields",
    "Not an appropriate file name",
    "Error openning the file",
    "No field is selected",
    "No numeric field in the database",
    "Too many fields to plot",
    "Not enough record to do the function",
    "Cannot find the BGI driver",
    "No graphics device can be detected",
    "Requested graphics device is not supported",
    "Too many record to plot",
    "Error opening a working file",
    "The record was changed by another program",
    nullptr,
};

const char* errorMessageText(ErrorCode code) {
    // The cast is to 16 unsigned bits, so a code made by errorCodeOf(-1) reads as 65535 and
    // errorCodeOf(45) reads as 45. Both fail the test below and give null.
    const auto index = static_cast<std::uint16_t>(code);
    if (index >= errorMessageCount) return nullptr;
    return errorMessages[index];
}
