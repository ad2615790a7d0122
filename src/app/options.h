// The options a Linux user expects before anything else: --help and
// --version answer on standard output without touching the terminal or the
// configuration file; --keys, --keys-file and --screen run the program on a
// key script instead of a terminal; "--" ends the options; any other "--word"
// is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view programVersion = "tabulon 1.2";

// The argument that ends the options: the arguments after it are the
// editor's as they are (a table named "-x" or "--help"), and none of them is
// a switch (a table named "/MONO").
inline constexpr std::string_view endOfOptions = "--";

// What the command line asks for before the editor starts.
enum class OptionAction {
    runEditor,    // start the editor with editorArguments (on a terminal, or on the key script)
    showHelp,     // --help or -h: usage on standard output, status 0
    showVersion,  // --version or -V: the version on standard output, status 0
    badOption,    // a refused option: the problem and the usage on standard error, status 1
};

struct OptionChoice {
    OptionAction action = OptionAction::runEditor;
    std::string badOption;  // the refused argument
    std::string problem;    // why it was refused ("unknown option --bogus")
    // The program's path followed by the arguments that are not options
    // (/MONO and the table), in their order; "--" and what follows it are
    // kept as they were given, for start-up to read.
    std::vector<std::string> editorArguments;
    // The key script: the notation of --keys as given, or the file of
    // --keys-file ("-" is standard input). At most one of the two is set.
    std::optional<std::string> keys;
    std::optional<std::string> keysFile;
    bool printScreen = false;  // --screen: print the last screen when a scripted run ends

    bool scripted() const { return keys.has_value() || keysFile.has_value(); }
};

// Looks at the arguments after the program's name. --help and --version win
// over a table name and over the script options; the first of them, or the
// first refused option, decides. --keys and --keys-file take the next
// argument as their value ("--keys=KEYS" also does); one of them, not both.
// --screen needs one of them. "--" ends the options: it and the arguments
// after it go to editorArguments unread.
OptionChoice readOptions(const std::vector<std::string>& arguments);

// The short usage: synopsis, switches, options, the table argument and the
// environment variables.
std::string usageText();
