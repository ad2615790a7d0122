// The file and drive picker: a popup list of the subdirectories and matching
// files of a folder, in which the user walks into subdirectories and up again,
// changes drives through a small drive selector and chooses a file. Also the
// file-existence test used before a new file replaces an old one.
//
// A place is a drive string ("C:", a letter A-F and a colon) and a directory
// beginning and ending in "/" ("/" for the drive's root, "/DATA/SALES/" two
// levels down); the drive map turns the drive into its root folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "ui/popup_window.h"

struct Ui;

// The place the picker starts from and leaves the user in: a drive ("C:")
// and the folder on it ("/DATA/"), held by the caller.
struct PickerPlace {
    std::string& drive;
    std::string& directory;
};

// How the picker is drawn: the file list in `list` (frame style and scroll bar
// included), the drive selector in its attributes and frame style 0, the
// folder on screen row pathRow in pathAttr.
struct PickerLook {
    int pathRow = 0;
    PopupStyle list;
    std::uint8_t pathAttr = 0;
};

// Lets the user choose a file matching mask (such as "*.dbf"; letters match
// in either case) starting in place.drive + place.directory, showing the
// folder on the path row; ui.driveMap() gives the drives' folders. Returns 0
// when a file was chosen: result holds the file's full path and
// place.directory the directory it was chosen in. Returns 1 when the user
// left with Esc, when memory was lacking or when the popup could not be
// opened. A drive chosen in the drive selector changes place.drive at once,
// whether a file is then chosen or not. The path row is left as written.
int pickFile(Ui& ui, std::string& result, std::string_view mask, PickerPlace place, const PickerLook& look);

// The drive selector: six boxes A to F in a popup whose top frame line is on
// row top, current (0-5) selected first. Returns the chosen drive number, or
// -1 when the user left with Esc, chose the current drive again, or the popup
// could not be opened. A or B that is not ready is reported and not chosen.
int selectDrive(Ui& ui, int current, int top, const PopupStyle& style);

// The mask against a name: '*' stands for any run of characters, '?' for any
// one character; letters match in either case.
bool maskMatches(std::string_view mask, std::string_view name);

// One line of the picker's list.
struct PickerEntry {
    enum class Kind { drive, directory, file };
    Kind kind;
    std::string name;   // the directory's or file's name as stored
    std::string shown;  // "=DRIVE=", "<name>" or the name, cut to the list's width
};

// The order of names in the picker: without regard to ASCII case, and names
// equal but for case in byte order ("a.dbf" < "B.DBF" < "b.dbf" < "b1.dbf").
bool pickerNameBefore(std::string_view a, std::string_view b);

// The list the picker shows for a folder: "=DRIVE=", then "." and "..", then
// its other subdirectories and then its files that match mask, each group in
// the order of pickerNameBefore. Hidden names (beginning with "." other than
// "." and "..") are left out, and so is ".." at a drive's root. A folder that
// is empty as a string, missing or unreadable gives "=DRIVE=" alone. Throws
// std::bad_alloc.
std::vector<PickerEntry> readPickerEntries(const std::string& folder, std::string_view mask, bool atDriveRoot);
