/*
 * Tests readOptions and usageText. The first table feeds whole argument vectors and checks which
 * action is chosen, which option is rejected and the message given for it. The second table checks
 * that --keys, --keys-file and --screen are taken out with their values, and that every other
 * argument is left in editorArguments, in order, for start-up. The last test only checks that
 * certain texts appear somewhere in the usage text.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

// Read the cases in order. The first option that decides wins, so "-V --help" shows the version
// and "sales -h" shows help. A value taken by --keys is not an option, so in "--keys <F10> --help"
// the help comes from the last argument. After "--" nothing counts as an option, but an unknown
// option placed before "--" is still rejected. A single dash ("-x.dbf") does not make an option.
TEST(Options, FirstOptionDecidesAndTableNamesRunTheEditor) {
    struct Case {
        std::vector<std::string> arguments;
        OptionAction action;
        const char* bad;
        const char* problem;
    } cases[] = {
        {{"tabulon"}, OptionAction::runEditor, "", ""},
        {{"tabulon", "/MONO", "sales"}, OptionAction::runEditor, "", ""},
        {{"tabulon", "-x.dbf"}, OptionAction::runEditor, "", ""},  // one dash: a table's name
        {{"tabulon", "--help"}, OptionAction::showHelp, "", ""},
        {{"tabulon", "sales", "-h"}, OptionAction::showHelp, "", ""},
        {{"tabulon", "--version"}, OptionAction::showVersion, "", ""},
        {{"tabulon", "-V", "--help"}, OptionAction::showVersion, "", ""},
        {{"tabulon", "--keys", "<F10>", "--help"}, OptionAction::showHelp, "", ""},
        {{"tabulon", "--colour"}, OptionAction::badOption, "--colour", "unknown option --colour"},
        {{"tabulon", "--"}, OptionAction::runEditor, "", ""},
        {{"tabulon", "--", "--help"}, OptionAction::runEditor, "", ""},  // a table's name after "--"
        {{"tabulon", "--", "--bogus"}, OptionAction::runEditor, "", ""},
        {{"tabulon", "--bogus", "--"}, OptionAction::badOption, "--bogus", "unknown option --bogus"},
        {{"tabulon", "--keys=a", "--bogus"}, OptionAction::badOption, "--bogus", "unknown option --bogus"},
        {{"tabulon", "sales", "--keys"}, OptionAction::badOption, "--keys", "option --keys needs a value"},
        {{"tabulon", "--keys", "a", "--keys-file", "f"}, OptionAction::badOption, "--keys-file",
         "give --keys or --keys-file once"},
        {{"tabulon", "--screen", "sales"}, OptionAction::badOption, "--screen", "--screen needs --keys or --keys-file"},
    };
    for (const Case& c : cases) {
        const OptionChoice choice = readOptions(c.arguments);
        // The last argument labels a failing case. Several cases share one, so a failure may need
        // the full table to place it.
        EXPECT_EQ(choice.action, c.action) << c.arguments.back();
        EXPECT_EQ(choice.badOption, c.bad) << c.arguments.back();
        EXPECT_EQ(choice.problem, c.problem) << c.arguments.back();
    }
}

// Each case here is a successful run. "--keys --help" takes "--help" as the value, and "--keys="
// gives an empty value, which still counts as given.
TEST(Options, ScriptOptionsTakeTheirValuesAndLeaveTheEditorArguments) {
    struct Case {
        std::vector<std::string> arguments;
        const char* keys;      // null: not given
        const char* keysFile;  // null: not given
        bool screen;
        std::vector<std::string> editorArguments;
    } cases[] = {
        {{"tabulon", "--keys", "<A-p>", "/MONO", "sales"}, "<A-p>", nullptr, false, {"tabulon", "/MONO", "sales"}},
        {{"tabulon", "/MONO", "--keys=a=b", "--screen", "sales"}, "a=b", nullptr, true, {"tabulon", "/MONO", "sales"}},
        {{"tabulon", "sales", "--screen", "--keys-file", "-"}, nullptr, "-", true, {"tabulon", "sales"}},
        {{"tabulon", "--keys", "--help"}, "--help", nullptr, false, {"tabulon"}},  // a value, not an option
        {{"tabulon", "--keys="}, "", nullptr, false, {"tabulon"}},
        {{"tabulon", "sales"}, nullptr, nullptr, false, {"tabulon", "sales"}},
        // "--" and what follows it are kept for start-up, unread.
        {{"tabulon", "--keys", "a", "--", "--screen", "-x"}, "a", nullptr, false, {"tabulon", "--", "--screen", "-x"}},
        {{"tabulon", "/MONO", "--", "/MONO", "--"}, nullptr, nullptr, false, {"tabulon", "/MONO", "--", "/MONO", "--"}},
    };
    for (const Case& c : cases) {
        const OptionChoice choice = readOptions(c.arguments);
        // ASSERT_EQ returns from the whole test on failure, so one wrong action stops the cases
        // after it. Every case has at least two arguments, so arguments[1] always exists as a
        // label.
        ASSERT_EQ(choice.action, OptionAction::runEditor) << c.arguments[1];
        // value_or("(none)") lets a missing optional and a null expectation meet as the same
        // marker. An empty given value ("") still differs from it.
        EXPECT_EQ(choice.keys.value_or("(none)"), c.keys ? c.keys : "(none)") << c.arguments[1];
        EXPECT_EQ(choice.keysFile.value_or("(none)"), c.keysFile ? c.keysFile : "(none)") << c.arguments[1];
        // scripted() is expected to be true whenever either script source is given, including the
        // empty --keys= value.
        EXPECT_EQ(choice.scripted(), c.keys != nullptr || c.keysFile != nullptr) << c.arguments[1];
        EXPECT_EQ(choice.printScreen, c.screen) << c.arguments[1];
        EXPECT_EQ(choice.editorArguments, c.editorArguments) << c.arguments[1];
    }
}

// Each text only has to occur somewhere in the usage text; order and placement are not checked.
// The spacing inside "  --   " is matched as written.
TEST(Options, UsageNamesTheSwitchesOptionsAndTheEnvironment) {
    const std::string usage = usageText();
    for (const char* text : {"Usage: tabulon [/MONO] [table]", "--help", "--version", "--keys KEYS",
                             "--keys-file FILE", "--screen", "16 MiB", "  --   ", "TABULON_DRIVE_A", "TABULON_PRINTER", "TABULON_GRAPHICS",
                             "NO_COLOR", "XDG_CONFIG_HOME"}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
}

}  // namespace
