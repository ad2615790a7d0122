// The options a Linux user expects before anything else: --help and
// --version answer on standard output without touching the terminal or the
// configuration file; any other "--word" is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view programVersion = "tabulon 1.2";

// What the command line asks for before the editor starts.
enum class OptionAction {
    runEditor,    // no option: start the editor with the arguments as given
    showHelp,     // --help or -h: usage on standard output, status 0
    showVersion,  // --version or -V: the version on standard output, status 0
    badOption,    // any other argument beginning with "--": usage on standard error, status 1
};

struct OptionChoice {
    OptionAction action = OptionAction::runEditor;
    std::string badOption;  // the refused argument
};

// Looks at the arguments after the program's name. An option anywhere wins
// over a table name; the first option found decides.
OptionChoice readOptions(const std::vector<std::string>& arguments);

// The short usage: synopsis, switches, the table argument and the
// environment variables.
std::string usageText();
