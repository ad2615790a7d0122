// The error messages the user sees: their names (ErrorCode) and their texts,
// one table. Showing them is ui/'s showError; the table layer and the
// commands above it name the codes they report.
#pragma once

#include <cstdint>

// Index 0-39 into the message table.
enum class ErrorCode : std::uint16_t {
    notTextMode = 0,                 // "This program must be used in text mode"
    configFile = 1,                  // "Error reading the TABULON.CFG configuration file"
    argumentCount = 2,               // "Wrong number of arguments"
    notTable = 3,                    // "This is not a DBASE format file"
    noSuchFile = 4,                  // "No such file in the disk"
    noMemory = 5,                    // "Not enough memory to allocate"
    tableWrite = 6,                  // "Error writing the database file"
    tableRead = 7,                   // "Error reading the database file"
    noRecord = 8,                    // "No record is present in the database"
    invalidInput = 9,                // "The input value is not valid"
    tooManyWindows = 10,             // "Too many windows are opened"
    shellFailed = 11,                // "Cannot run the COMMAND.COM shell"
    fieldLongerThanKey = 12,         // "Error : Field Length larger than key"
    noSuchKey = 13,                  // "No such key in the file"
    noRecordInRange = 14,            // "No record in the specified range"
    noRange = 15,                    // "No range is specified"
    numericFieldRequired = 16,       // "A numeric field is required"
    indexRead = 17,                  // "Error reading the index file"
    expressionSyntax = 18,           // "Syntax Error in the expression"
    unbalancedParentheses = 19,      // "Unbalanced Parentheses in the expression"
    noExpression = 20,               // "No Expression Present"
    fieldTypeNotCnd = 21,            // "The type of the field should be C, N or D"
    noMoreFilterMatch = 22,          // "No more record satisfy the filter"
    noBlock = 23,                    // "No block is specified"
    blocksOverlap = 24,              // "Two blocks are overlapped. Cannot copy"
    nothingCut = 25,                 // "CUT should be donw before PASTE"
    cutPasteTypeMismatch = 26,       // "Unmatched type in CUT and PASTE"
    fieldCount = 27,                 // "Wrong number of fields"
    badFileName = 28,                // "Not an appropriate file name"
    fileOpen = 29,                   // "Error openning the file"
    noFieldSelected = 30,            // "No field is selected"
    noNumericField = 31,             // "No numeric field in the database"
    tooManyPlotFields = 32,          // "Too many fields to plot"
    tooFewRecords = 33,              // "Not enough record to do the function"
    graphicsDriverMissing = 34,      // "Cannot find the BGI driver"
    noGraphicsDevice = 35,           // "No graphics device can be detected"
    graphicsDeviceUnsupported = 36,  // "Requested graphics device is not supported"
    tooManyPlotRecords = 37,         // "Too many record to plot"
    workingFileOpen = 38,            // "Error opening a working file"
    recordChangedElsewhere = 39,     // "The record was changed by another program"
};

// The codes under the names the callers use: Error::noMemory.
namespace Error {
using enum ErrorCode;
}  // namespace Error

// Some results are a number: 0 when all went well, else the number of the
// ErrorCode to show (the file, export and plot commands). They cross to and
// from ErrorCode here.
[[nodiscard]] constexpr int errorNumber(ErrorCode code) { return static_cast<int>(code); }
[[nodiscard]] constexpr ErrorCode errorCodeOf(int number) { return static_cast<ErrorCode>(number); }

inline constexpr int errorMessageCount = 40;

// The 40 texts, exactly as shown, followed by a null entry.
extern const char* const errorMessages[errorMessageCount + 1];

// The text of a code; null for a code outside 0-39.
[[nodiscard]] const char* errorMessageText(ErrorCode code);
