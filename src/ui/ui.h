// The window kit's part of a session: everything the popups, stacked windows,
// dialogs, menus and the file picker keep between calls, on top of the
// screen's part. Layers above extend it; a test builds one around a headless
// console.
#pragma once

#include <cstdint>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "ui/drive_map.h"
#include "ui/menu_bar.h"

struct PopupWindow;
struct Ui;

// How lists and scroll bars reach a stacked window's cells while no popup is
// open: the stacked-window manager sets its cell write (interior-relative,
// the frame at -1 and width - 2) and its interior scroll (up for lines > 0,
// down for lines < 0, 0 blanks) when it makes its first window. Without them,
// the window is taken to be the topmost shown one and the screen is written
// directly.
struct StackedCellAccess {
    void (*putCell)(Ui& ui, PopupWindow* window, char32_t character, std::uint8_t attribute, int row,
                    int column) = nullptr;
    void (*scrollWindow)(Ui& ui, PopupWindow* window, int lines) = nullptr;
};

struct Ui : Screen {
    explicit Ui(Console& console) : Screen(console) {}
    // Frees the stacked windows still open, without drawing: the screen they
    // would be taken off is going too.
    ~Ui();

    // The drive letters' folders; the built-in map (C is "/", the others
    // unset) while none is set.
    DriveMap& driveMap() { return drives != nullptr ? *drives : builtInDrives; }

    DriveMap* drives = nullptr;  // door: the system's drives, or a test's map
    FixedDriveMap builtInDrives = FixedDriveMap::rootOnly();

    // The colours every screen is drawn with, filled at start-up.
    ColorScheme colors = ColorScheme::colourDefaults();
    // Set when start-up chose the monochrome defaults or applied /MONO.
    bool monochromeDisplay = false;

    // Number of popups open. While it is above 0, lists and scroll bars draw
    // straight on the screen (the list runs in the topmost popup); at 0 they
    // run in a stacked window and go through its cell operations.
    int popupCount = 0;
    // The lowest and the highest stacked window (null when there is none).
    PopupWindow* bottomWindow = nullptr;
    PopupWindow* topWindow = nullptr;
    StackedCellAccess stackedCells;

    MenuBar menuBar;

    // Set while the hint row holds what a finished command did ("1000 records
    // written to SORTED.DBF"): the command loop blanks it at the next key.
    bool hintUntilKey = false;
};
