// The window kit's part of a session: everything the popups, stacked windows,
// dialogs, menus and the file picker keep between calls, on top of the
// screen's part. Layers above extend it; a test builds one around a headless
// console.
#pragma once

#include <cstdint>
#include <list>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "ui/drive_map.h"
#include "ui/menu_bar.h"
#include "ui/stacked_window.h"

struct Ui : Screen {
    explicit Ui(Console& console) : Screen(console) {}

    // The drive letters' folders; the built-in map (C is "/", the others
    // unset) while none is set.
    DriveMap& driveMap() { return drives != nullptr ? *drives : builtInDrives; }

    DriveMap* drives = nullptr;  // door: the system's drives, or a test's map
    FixedDriveMap builtInDrives = FixedDriveMap::rootOnly();

    // The colours every screen is drawn with, filled at start-up.
    ColorScheme colors = ColorScheme::colourDefaults();
    // Set when start-up chose the monochrome defaults or applied /MONO.
    bool monochromeDisplay = false;

    // Number of popups open.
    int popupCount = 0;
    // The stacked windows, lowest first. A window's handle is its address
    // here, which stays the same while the order changes; the windows still
    // open at the end go with the session, without drawing.
    std::list<StackedWindow> stackedWindows;
    // The lowest and the highest stacked window (null when there is none).
    StackedWindow* bottomWindow() { return stackedWindows.empty() ? nullptr : &stackedWindows.front(); }
    StackedWindow* topWindow() { return stackedWindows.empty() ? nullptr : &stackedWindows.back(); }

    MenuBar menuBar;

    // Set while the hint row holds what a finished command did ("1000 records
    // written to SORTED.DBF"): the command loop blanks it at the next key.
    bool hintUntilKey = false;
};
