// Table file names as the user types them, and finding them on a file system
// whose names are case-sensitive.
#pragma once

#include <string>
#include <string_view>

// Appends ".DBF" unless the name already ends in a three-letter extension
// (its fourth character from the end is a point and something stands before it).
std::string withTableExtension(std::string_view name);

// A name as typed at a prompt: trailing blanks removed, ASCII letters in upper case.
std::string trimmedUpper(std::string_view typed);

// The name of a table as typed at a prompt: trailing blanks removed, upper
// case (ASCII letters), then the ".DBF" rule of withTableExtension.
// "sales" -> "SALES.DBF", "A.DB" -> "A.DB.DBF", "orders.dbf" -> "ORDERS.DBF".
std::string formTableName(std::string_view typed);

// The path of an existing file or directory named `name`, found without regard
// to case, component by component: a component that exists exactly is taken as
// it is, otherwise the first entry of its folder (in name order) that matches it
// without regard to case (of every letter: names are UTF-8, "CAFÉ.DBF" finds
// "café.dbf"). "SALES.DBF" finds "sales.dbf". Returns the empty string
// when nothing matches.
std::string findPathIgnoringCase(std::string_view name);

// The existing file (not a folder) that a table name typed by the user names,
// the first of: the name as typed, trailing blanks removed; the name `formed`
// from it by a name rule (formTableName at a prompt, withTableExtension on the
// command line); the formed name found by findPathIgnoringCase. Empty when
// none of them is a file. So "case/sales.dbf" opens that file even when
// "case/SALES.DBF" is beside it, and "sales" opens "sales.dbf".
std::string findTableFile(std::string_view typed, std::string_view formed);

// Where a new file named `name` is created: its folders are found as by
// findPathIgnoringCase, its last component is kept exactly as given. When a
// folder is not found the name is returned unchanged (creating it then fails).
std::string pathForNewFile(std::string_view name);
