// The one table of error messages the user sees, the names of its entries, and
// the error box that shows them. Callers name an ErrorCode and the attribute to
// draw it in.
#pragma once

#include <cstdint>

struct TableFile;
struct Ui;

// Index 0-39 into the message table.
using ErrorCode = std::uint16_t;

inline constexpr int errorMessageCount = 40;

// The 40 texts, exactly as shown, followed by a null entry.
extern const char* const errorMessages[errorMessageCount + 1];

// The entries of the message table, each named for what its text reports.
namespace Error {
inline constexpr ErrorCode notTextMode = 0;                 // "This program must be used in text mode"
inline constexpr ErrorCode configFile = 1;                  // "Error reading the TABULON.CFG configuration file"
inline constexpr ErrorCode argumentCount = 2;               // "Wrong number of arguments"
inline constexpr ErrorCode notTable = 3;                    // "This is not a DBASE format file"
inline constexpr ErrorCode noSuchFile = 4;                  // "No such file in the disk"
inline constexpr ErrorCode noMemory = 5;                    // "Not enough memory to allocate"
inline constexpr ErrorCode tableWrite = 6;                  // "Error writing the database file"
inline constexpr ErrorCode tableRead = 7;                   // "Error reading the database file"
inline constexpr ErrorCode noRecord = 8;                    // "No record is present in the database"
inline constexpr ErrorCode invalidInput = 9;                // "The input value is not valid"
inline constexpr ErrorCode tooManyWindows = 10;             // "Too many windows are opened"
inline constexpr ErrorCode shellFailed = 11;                // "Cannot run the COMMAND.COM shell"
inline constexpr ErrorCode fieldLongerThanKey = 12;         // "Error : Field Length larger than key"
inline constexpr ErrorCode noSuchKey = 13;                  // "No such key in the file"
inline constexpr ErrorCode noRecordInRange = 14;            // "No record in the specified range"
inline constexpr ErrorCode noRange = 15;                    // "No range is specified"
inline constexpr ErrorCode numericFieldRequired = 16;       // "A numeric field is required"
inline constexpr ErrorCode indexRead = 17;                  // "Error reading the index file"
inline constexpr ErrorCode expressionSyntax = 18;           // "Syntax Error in the expression"
inline constexpr ErrorCode unbalancedParentheses = 19;      // "Unbalanced Parentheses in the expression"
inline constexpr ErrorCode noExpression = 20;               // "No Expression Present"
inline constexpr ErrorCode fieldTypeNotCnd = 21;            // "The type of the field should be C, N or D"
inline constexpr ErrorCode noMoreFilterMatch = 22;          // "No more record satisfy the filter"
inline constexpr ErrorCode noBlock = 23;                    // "No block is specified"
inline constexpr ErrorCode blocksOverlap = 24;              // "Two blocks are overlapped. Cannot copy"
inline constexpr ErrorCode nothingCut = 25;                 // "CUT should be donw before PASTE"
inline constexpr ErrorCode cutPasteTypeMismatch = 26;       // "Unmatched type in CUT and PASTE"
inline constexpr ErrorCode fieldCount = 27;                 // "Wrong number of fields"
inline constexpr ErrorCode badFileName = 28;                // "Not an appropriate file name"
inline constexpr ErrorCode fileOpen = 29;                   // "Error openning the file"
inline constexpr ErrorCode noFieldSelected = 30;            // "No field is selected"
inline constexpr ErrorCode noNumericField = 31;             // "No numeric field in the database"
inline constexpr ErrorCode tooManyPlotFields = 32;          // "Too many fields to plot"
inline constexpr ErrorCode tooFewRecords = 33;              // "Not enough record to do the function"
inline constexpr ErrorCode graphicsDriverMissing = 34;      // "Cannot find the BGI driver"
inline constexpr ErrorCode noGraphicsDevice = 35;           // "No graphics device can be detected"
inline constexpr ErrorCode graphicsDeviceUnsupported = 36;  // "Requested graphics device is not supported"
inline constexpr ErrorCode tooManyPlotRecords = 37;         // "Too many record to plot"
inline constexpr ErrorCode workingFileOpen = 38;            // "Error opening a working file"
inline constexpr ErrorCode recordChangedElsewhere = 39;     // "The record was changed by another program"
}  // namespace Error

// The text of a code; null for a code outside 0-39.
const char* errorMessageText(ErrorCode code);

// Shows the message in the message box drawn in the low byte of attribute,
// sounding two tones, and returns when the user has pressed a key. When the
// box cannot be opened the tones sound and it returns at once; a code outside
// 0-39 shows nothing.
void showError(Ui& ui, ErrorCode code, std::uint16_t attribute);

// Shows the message for a failed table operation's status (a TableStatus
// other than ok) in "Error Message": the status's own message, or for a
// record that is not there the write or read error, as writing says. A write
// to a table open for reading only shows readOnlyMessage.
void showTableError(Ui& ui, int tableStatus, bool writing);

// What a command that would write a table open for reading only shows.
inline constexpr const char* readOnlyMessage = "The file is read only";

// For the commands that write the table: when it is open for reading only,
// shows readOnlyMessage in "Error Message" and returns true (the command then
// changes nothing); false otherwise.
bool refuseReadOnly(Ui& ui, const TableFile& table);
