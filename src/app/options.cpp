/*
 * Reads the command line into an OptionChoice in one pass, and supplies the usage text.
 * readOptions keeps the program path first and walks the rest in order: help and version return at
 * once, --screen sets a flag, --keys and --keys-file take an inline or following value, any other
 * argument starting with "--" is refused, and everything else goes to the editor. Two local
 * helpers build the choices that end the walk early.
 */
#include "app/options.h"

#include <utility>

namespace {

// Every other field keeps its default, so a help or version choice carries no editor arguments and
// no script.
OptionChoice only(OptionAction action) {
    OptionChoice choice;
    choice.action = action;
    return choice;
}

// The choice names the argument as the user gave it, with or without its "=value", together with
// the reason it was refused.
OptionChoice refused(const std::string& argument, std::string problem) {
    OptionChoice choice = only(OptionAction::badOption);
    choice.badOption = argument;
    choice.problem = std::move(problem);
    return choice;
}

}  // namespace

OptionChoice readOptions(const std::vector<std::string>& arguments) {
    OptionChoice choice;
    // Empty arguments give empty editorArguments; otherwise the program path is always their first
    // entry.
    if (!arguments.empty()) choice.editorArguments.push_back(arguments[0]);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // This test comes before the "--" prefix refusal below, so a bare "--" is never refused.
        // For example, tabulon -- -x gives editorArguments of tabulon, --, -x.
        if (argument == endOfOptions) {
            // Everything after it is the editor's, kept with the marker so
            // that start-up takes no switch from it either.
            choice.editorArguments.insert(choice.editorArguments.end(), arguments.begin() + static_cast<long>(i),
                                          arguments.end());
            break;
        }
        // Returning here drops whatever came before: "--help --bogus" shows help, but "--bogus
        // --help" is refused at --bogus.
        if (argument == "--help" || argument == "-h") return only(OptionAction::showHelp);
        if (argument == "--version" || argument == "-V") return only(OptionAction::showVersion);
        if (argument == "--screen") {
            choice.printScreen = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Only an argument starting with "--" is split at its first '='. "--keys=<A-p>" gives the
        // name --keys and the value <A-p>. "--screen=x" fails the exact test above and is refused
        // below as unknown.
        if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        if (name == "--keys" || name == "--keys-file") {
            if (!value) {
                // The next argument is taken whatever it says, so in "--keys --help" the text
                // --help becomes the script.
                if (i + 1 == arguments.size()) return refused(argument, "option " + name + " needs a value");
                value = arguments[++i];
            }
            // This refuses a second script option of either kind, whether it repeats the first one
            // or not.
            if (choice.scripted()) return refused(argument, "give --keys or --keys-file once");
            (name == "--keys" ? choice.keys : choice.keysFile) = *value;
            continue;
        }
        // Single-dash arguments other than -h and -V pass through, so "-x" and "/MONO" reach the
        // editor.
        if (argument.rfind("--", 0) == 0) return refused(argument, "unknown option " + argument);
        choice.editorArguments.push_back(argument);
    }
    // This is checked after the loop, so --screen may come before or after its --keys.
    if (choice.printScreen && !choice.scripted()) return refused("--screen", "--screen needs --keys or --keys-file");
    return choice;
}

std::string usageText() {
    return "Usage: tabulon [/MONO] [table]\n"
           "       tabulon --keys KEYS | --keys-file FILE [--screen] [/MONO] [table]\n"
           "       tabulon --help | --version\n"
           "\n"
           "A full-screen editor for dBASE tables (.DBF) in a terminal of 80x24 or larger.\n"
           "\n"
           "  /MONO            draw in the monochrome colour set for this run\n"
           "  table            the table to open first; a name without a three-letter\n"
           "                   extension gets .DBF, and a name that does not exist\n"
           "                   exactly is matched without regard to case\n"
           "  --keys KEYS      run without a terminal on these keys, then end as the\n"
           "                   quit command does (\"<A-p><F10>\"; see tabulon(1))\n"
           "  --keys-file FILE the same keys read from a file (- for standard input) of\n"
           "                   at most 16 MiB; line ends are ignored, <Enter> is a key\n"
           "  --screen         with --keys or --keys-file: print the last screen as\n"
           "                   text on standard output when the run ends\n"
           "  -h, --help       show this help and exit\n"
           "  -V, --version    show the version and exit\n"
           "  --               the end of the options: what follows is the table, even\n"
           "                   when it begins with - or /\n"
           "\n"
           "Environment:\n"
           "  TABULON_DRIVE_A ... TABULON_DRIVE_F  the folders of the drive letters\n"
           "  TABULON_PRINTER   print destination: a file, or |command (default |lp)\n"
           "  TABULON_GRAPHICS  graphics adapter: vga, ega, ega64, egamono, herc, cga, none\n"
           "  TABULON_PICTURES  how graphs reach the terminal: sixel, kitty, symbols\n"
           "  TABULON_CODEPAGE  the code page of every table (1252, 866, UTF-8, ...)\n"
           "  NO_COLOR          when set, the first start writes the monochrome colours\n"
           "  XDG_CONFIG_HOME   where tabulon/TABULON.CFG lives (default ~/.config)\n"
           "\n"
           "Keys: F1 help, Esc the menu bar, F10 quit. See tabulon(1).\n";
}
