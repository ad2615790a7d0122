// The configuration file TABULON.CFG: the 32 bytes of the colour roles, where
// it lives, reading and writing it, and the two run-time commands that load and
// save it.
#pragma once

#include <string>

#include "screen/color_scheme.h"
#include "ui/environment.h"

// $XDG_CONFIG_HOME/tabulon/TABULON.CFG when XDG_CONFIG_HOME holds an absolute
// path, otherwise $HOME/.config/tabulon/TABULON.CFG. Empty when neither
// variable names a folder (nothing can be read or created then).
std::string configurationPathFor(const EnvironmentLookup& environment);

struct Session;
struct Ui;

// Results of reading and writing the file.
enum class ConfigStatus {
    ok = 0,
    cannotOpen = 1,  // missing, unreadable, or cannot be created
    incomplete = 2,  // fewer than 32 bytes read or written
};

// True when something (a file, or anything else) exists at the path.
bool configurationExists(const std::string& path);

// Reads the first 32 bytes of the file into the scheme. Returns 0; 1 when the
// file cannot be opened (the scheme is untouched); 2 when it holds fewer than
// 32 bytes, in which case the bytes that were read have replaced the scheme's
// first bytes and the rest of the scheme is as it was.
[[nodiscard]] ConfigStatus readConfiguration(const std::string& path, ColorScheme& scheme);

// Creates or truncates the file (and its folder when missing) and writes the
// 32 bytes. Returns 0; 1 when the file cannot be created; 2 when the bytes are
// not all written.
[[nodiscard]] ConfigStatus writeConfiguration(const std::string& path, const ColorScheme& scheme);

// Gives the fixed screen bands their roles' attributes, leaving the characters:
// rows 0-3 "Logo Frame", rows 1-2 columns 1-78 "Logo Text", row 4 "Header
// Line", row 24 "Footer Line", row 23 "Help Line".
void recolourScreenBands(Ui& ui);

// Recolours the open table windows after the colours changed: every window
// takes "Normal Text", "Prompt Frame" and "Current Line" as its interior, frame
// and highlight attributes, and the current one is repainted (frame, column
// titles and record rows). Does nothing before window 0 exists.
void recolourTableWindows(Session& session);

// The "load config" command: reads session.configurationPath into
// session.colors and recolours the screen bands and the table windows. A file
// that cannot be opened shows Error::configFile in 0x07; a short file shows it
// in "Error Message" and recolours nothing (the bytes read stay in the scheme).
void loadConfiguration(Session& session);

// The "save config" command: writes session.colors to the configuration path.
// A file that cannot be created shows Error::configFile in 0x07; a short write
// shows it in "Error Message".
void saveConfiguration(Session& session);
