#include <gtest/gtest.h>

#include "app/options.h"

namespace {

TEST(Options, FirstOptionDecidesAndTableNamesRunTheEditor) {
    struct Case {
        std::vector<std::string> arguments;
        OptionAction action;
        const char* bad;
    } cases[] = {
        {{"tabulon"}, OptionAction::runEditor, ""},
        {{"tabulon", "/MONO", "sales"}, OptionAction::runEditor, ""},
        {{"tabulon", "-x.dbf"}, OptionAction::runEditor, ""},  // one dash: a table's name
        {{"tabulon", "--help"}, OptionAction::showHelp, ""},
        {{"tabulon", "sales", "-h"}, OptionAction::showHelp, ""},
        {{"tabulon", "--version"}, OptionAction::showVersion, ""},
        {{"tabulon", "-V", "--help"}, OptionAction::showVersion, ""},
        {{"tabulon", "--colour"}, OptionAction::badOption, "--colour"},
        {{"tabulon", "--"}, OptionAction::badOption, "--"},
    };
    for (const Case& c : cases) {
        const OptionChoice choice = readOptions(c.arguments);
        EXPECT_EQ(choice.action, c.action) << c.arguments.back();
        EXPECT_EQ(choice.badOption, c.bad) << c.arguments.back();
    }
}

TEST(Options, UsageNamesTheSwitchesAndTheEnvironment) {
    const std::string usage = usageText();
    for (const char* text : {"Usage: tabulon [/MONO] [table]", "--help", "--version", "TABULON_DRIVE_A",
                             "TABULON_PRINTER", "TABULON_GRAPHICS", "NO_COLOR", "XDG_CONFIG_HOME"}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
}

}  // namespace
