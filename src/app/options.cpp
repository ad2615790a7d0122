#include "app/options.h"

OptionChoice readOptions(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") return {OptionAction::showHelp, {}};
        if (argument == "--version" || argument == "-V") return {OptionAction::showVersion, {}};
        if (argument.rfind("--", 0) == 0) return {OptionAction::badOption, argument};
    }
    return {};
}

std::string usageText() {
    return "Usage: tabulon [/MONO] [table]\n"
           "       tabulon --help | --version\n"
           "\n"
           "A full-screen editor for dBASE tables (.DBF) in a terminal of 80x24 or larger.\n"
           "\n"
           "  /MONO          draw in the monochrome colour set for this run\n"
           "  table          the table to open first; a name without a three-letter\n"
           "                 extension gets .DBF, and a name that does not exist\n"
           "                 exactly is matched without regard to case\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Environment:\n"
           "  TABULON_DRIVE_A ... TABULON_DRIVE_F  the folders of the drive letters\n"
           "  TABULON_PRINTER   print destination: a file, or |command (default |lp)\n"
           "  TABULON_GRAPHICS  graphics adapter: vga, ega, ega64, egamono, herc, cga, none\n"
           "  NO_COLOR          when set, the first start writes the monochrome colours\n"
           "  XDG_CONFIG_HOME   where tabulon/TABULON.CFG lives (default ~/.config)\n"
           "\n"
           "Keys: F1 help, Esc the menu bar, F10 quit. See tabulon(1).\n";
}
