/*
 * Runs runStartup end to end on a Session built over a RecordingConsole. The home for each test is
 * a scratch folder holding a copy of PEOPLE.DBF, with XDG_CONFIG_HOME pointing at its "config"
 * folder. The tests cover creating, reading and failing to read TABULON.CFG, the /MONO switch and
 * the argument count, forming and opening the named table, the Get File prompt and the quit
 * question, the start drive and directory, and the first screen drawn. Each test calls sessionOn
 * before start, because start uses whatever session the fixture holds, and each case's keys are
 * what ends or dismisses the run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "screen/color_scheme.h"
#include "app/config_file.h"
#include "app/startup.h"
#include "app/title_screen.h"
#include "app_test_support.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/screen.h"
#include "ui/drive_map.h"
#include "ui/status_row.h"

using apptest::RecordingConsole;
using apptest::Snapshot;
using apptest::TempDir;

namespace {

// This text is 48 characters, so expectMessage looks for it from column 40 - 24 = 16.
const std::string configError = "Error reading the TABULON.CFG configuration file";

// A scratch home with a configuration folder and a copy of a small table.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This only names the file's place under XDG_CONFIG_HOME/tabulon. Nothing is created here,
        // so each test decides whether the file exists.
        config = dir.file("config/tabulon/TABULON.CFG");
        std::filesystem::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
        // The environment holds only XDG_CONFIG_HOME, so the configuration path depends on the
        // scratch folder alone.
        environment.environment = apptest::environmentOf({{"XDG_CONFIG_HOME", dir.file("config")}});
        environment.currentDirectory = dir.path();
    }
    void TearDown() override {
        // Closes the tables of the last session made, so no table file stays open after the test.
        if (session) closeAllTables(*session);
    }

    // A fresh session on the test's console (the one before is dropped).
    Session& sessionOn(Console& console) {
        // The earlier session's tables are closed before it is replaced, since the unique_ptr
        // reset destroys it.
        if (session) closeAllTables(*session);
        session = std::make_unique<Session>(console);
        return *session;
    }

    int start(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"/usr/local/bin/tabulon"};
        // The absolute program path stands first as the program name, as a real command line would
        // have it. The test's arguments follow.
        all.insert(all.end(), arguments.begin(), arguments.end());
        // runStartup's result is reduced to an exit status: 0 for a normal end, with other values
        // for the failures the tests below expect.
        return exitCode(runStartup(*session, all, environment));
    }
    std::string table() const { return dir.file("people.dbf"); }

    TempDir dir;
    std::string config;
    StartupEnvironment environment;
    std::unique_ptr<Session> session;
};

// Where a message box shows its text: row 17, from column 40 - n / 2.
void expectMessage(const Snapshot* s, const std::string& text, std::uint8_t attribute) {
    ASSERT_NE(s, nullptr) << text;
    // The text is centred on the 80 columns of row 17. For a 48-character text that is column 16.
    const int column = 40 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(s->text(17, column, static_cast<int>(text.size())), text);
    EXPECT_EQ(s->attribute(17, column), attribute) << text;
}

// With no file present, the scheme is picked from the video mode. Mode 0 is treated like colour
// text, and only monochrome text gets the monochrome scheme and sets monochromeDisplay to 1. The
// 32 bytes written are the scheme's bytes, with the first two zero.
TEST_F(StartupTest, FirstRunCreatesTheConfigurationForTheDisplay) {
    struct Case {
        int videoMode;
        ColorScheme expected;
        int monochrome;
    } cases[] = {
        {VideoMode::colourText, ColorScheme::colourDefaults(), 0},
        {0, ColorScheme::colourDefaults(), 0},
        {VideoMode::monochromeText, ColorScheme::monochromeDefaults(), 1},
    };
    for (const Case& c : cases) {
        // Removing the folder makes every case a first run.
        std::filesystem::remove_all(dir.file("config"));
        RecordingConsole console("<F10>", c.videoMode);
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start({table()}), 0) << c.videoMode;
        const std::string bytes = apptest::readBytes(config);
        ASSERT_EQ(bytes.size(), 32u) << c.videoMode;
        EXPECT_EQ(bytes, apptest::schemeBytes(c.expected)) << c.videoMode;
        EXPECT_EQ(bytes.substr(0, 2), std::string(2, '\0'));  // word 0
        EXPECT_EQ(session.monochromeDisplay, c.monochrome) << c.videoMode;
    }
}

// An existing file wins over a monochrome display: its colours are used and monochromeDisplay
// stays 0. Row 4 takes headerLine (0x2A) and row 24 takes footerLine (0x17). Setting reserved
// shows that word 0 is also read back as stored.
TEST_F(StartupTest, ExistingConfigurationIsUsedWhateverTheDisplay) {
    ColorScheme custom = ColorScheme::colourDefaults();
    custom.reserved = 0x1234;
    custom.headerLine = 0x2A;
    custom.footerLine = 0x17;
    apptest::writeBytes(config, apptest::schemeBytes(custom));
    RecordingConsole console("<F10>", VideoMode::monochromeText);
    [[maybe_unused]] Session& session = sessionOn(console);
    EXPECT_EQ(start({table()}), 0);
    EXPECT_EQ(apptest::schemeBytes(session.colors), apptest::schemeBytes(custom));
    EXPECT_EQ(session.monochromeDisplay, 0);
    ASSERT_FALSE(console.seen.empty());
    EXPECT_EQ(console.seen.back().attribute(4, 0), 0x2A);
    EXPECT_EQ(console.seen.back().attribute(24, 0), 0x17);
}

TEST_F(StartupTest, LongerConfigurationIsReadForItsFirst32Bytes) {
    ColorScheme custom = ColorScheme::monochromeDefaults();
    // Bytes after the 32nd are ignored, so trailing data does not count as a bad file.
    apptest::writeBytes(config, apptest::schemeBytes(custom) + "trailing bytes");
    RecordingConsole console("<F10>");
    [[maybe_unused]] Session& session = sessionOn(console);
    EXPECT_EQ(start({table()}), 0);
    EXPECT_EQ(apptest::schemeBytes(session.colors), apptest::schemeBytes(custom));
}

// Every configuration failure ends with status 1. The "no text mode" case (video mode 13) ends
// with status 5 and must stop before any file is written. The case where the folder cannot be made
// shows its message in 0x4A, while the other cases show theirs in 0x07.
TEST_F(StartupTest, ConfigurationFailuresStopStartUp) {
    struct Case {
        const char* what;
        int videoMode;
        int status;
        std::string message;
        std::uint8_t attribute;
    } cases[] = {
        {"31 bytes", VideoMode::colourText, 1, configError, 0x07},
        {"empty file", VideoMode::colourText, 1, configError, 0x07},
        {"a folder in its place", VideoMode::colourText, 1, configError, 0x07},
        {"folder cannot be made", VideoMode::colourText, 1, configError, 0x4A},
        {"no text mode", 13, 5, "This program must be used in text mode", 0x07},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.file("config"));
        const std::string what = c.what;
        // A short file (31 bytes), an empty file and a directory at the file's path cannot be read
        // as a 32-byte scheme.
        if (what == "31 bytes") {
            apptest::writeBytes(config, apptest::schemeBytes(ColorScheme::colourDefaults()).substr(0, 31));
        } else if (what == "empty file") {
            apptest::writeBytes(config, "");
        } else if (what == "a folder in its place") {
            std::filesystem::create_directories(config);
        } else if (what == "folder cannot be made") {
            // A plain file at config/tabulon stops the folder from being created.
            apptest::writeBytes(dir.file("config/tabulon"), "a file where the folder should be");
        }
        // The single key "x" dismisses the only message, so just one snapshot is recorded.
        RecordingConsole console("x", c.videoMode);
        [[maybe_unused]] Session& session = sessionOn(console);
        // Something of the user's on the screen, to see it given back.
        putString(session, "user screen", 0x1E, 3, 7);
        setCursorPosition(session, 10, 20);
        const TextScreen before = session.video();
        EXPECT_EQ(start({table()}), c.status) << c.what;
        ASSERT_EQ(console.seen.size(), 1u) << c.what;  // one message, one key
        expectMessage(&console.seen[0], c.message, c.attribute);
        // Start-up must hand back the user's screen: the cells, the cursor at 10,20 and an empty
        // screen stack.
        EXPECT_EQ(session.video().cells, before.cells) << c.what;
        EXPECT_EQ(session.video().cursorRow, 10) << c.what;
        EXPECT_EQ(session.video().cursorColumn, 20) << c.what;
        EXPECT_EQ(screenStackDepth(session), 0) << c.what;
        if (what == "no text mode") {
            EXPECT_FALSE(std::filesystem::exists(config));
        }
        if (what == "31 bytes") {
            // A file too short to read is left as it was, not overwritten with defaults.
            EXPECT_EQ(apptest::readBytes(config).size(), 31u);
        }
    }
}

// /MONO is matched in any case, but only as the whole word. Any other switch before the name is
// dropped. A name followed by anything more is a wrong argument count (status 1), even if that
// argument looks like a switch. The first "--" ends the switches and is not counted, and a second
// "--" counts as a name. markedBlock is 0x70 with /MONO and 0x1D without.
TEST_F(StartupTest, SwitchesAndArgumentCount) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        int monochrome;
        std::uint16_t markedBlock;
    } cases[] = {
        {{"/MONO", "@"}, 0, 1, 0x70},
        {{"/mono", "@"}, 0, 1, 0x70},
        {{"/Mono", "@"}, 0, 1, 0x70},
        {{"/X", "@"}, 0, 0, 0x1D},        // any other switch is dropped
        {{"/MONOCHROME", "@"}, 0, 0, 0x1D},
        {{"@"}, 0, 0, 0x1D},
        {{"@", "/MONO"}, 1, 0, 0x1D},    // a switch after the name is a second name
        {{"@", "@"}, 1, 0, 0x1D},
        {{"/MONO", "@", "@"}, 1, 1, 0x70},
        {{"/tmp/x.dbf", "@"}, 1, 0, 0x1D},  // an absolute path is a name, not a switch
        // "--" ends the switches and is no argument itself.
        {{"--", "@"}, 0, 0, 0x1D},
        {{"/MONO", "--", "@"}, 0, 1, 0x70},
        {{"--", "/MONO", "@"}, 1, 0, 0x1D},  // after it, a switch's form is a name
        {{"--", "@", "--"}, 1, 0, 0x1D},     // a second one is a name
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.file("config"));
        apptest::writeBytes(config, apptest::schemeBytes(ColorScheme::colourDefaults()));
        std::vector<std::string> arguments;
        std::string label;
        for (const std::string& a : c.arguments) {
            // "@" is replaced by the absolute path of the table copy; the label keeps the short
            // form.
            arguments.push_back(a == "@" ? table() : a);
            label += a + " ";
        }
        // A successful start needs <F10> to end. A failing one needs only one key to dismiss its
        // message.
        RecordingConsole console(c.status == 0 ? "<F10>" : "x");
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start(arguments), c.status) << label;
        EXPECT_EQ(session.monochromeDisplay, c.monochrome) << label;
        EXPECT_EQ(session.colors.markedBlock, c.markedBlock) << label;
        // The switch never rewrites the file.
        EXPECT_EQ(apptest::readBytes(config), apptest::schemeBytes(ColorScheme::colourDefaults())) << label;
        if (c.status == 1) {
            ASSERT_EQ(console.seen.size(), 1u) << label;
            // The message comes after the title, so row 24 already shows the key help beneath the
            // message box.
            expectMessage(&console.seen[0], "Wrong number of arguments", attr(session.colors.errorMessage));
            // The title is already drawn beneath the message.
            EXPECT_EQ(console.seen[0].text(24, 0, 7), "F1-Help") << label;
        }
    }
}

// A name ending in a dot and three characters is kept as typed. Otherwise ".DBF" is appended in
// upper case, whatever case the name is in. So "a.db" becomes "a.db.DBF", and an empty argument
// gives just ".DBF".
TEST(CommandLineTableName, AppendsTheExtensionAsTyped) {
    struct Case {
        const char* argument;
        const char* name;
    } cases[] = {
        {"sales", "sales.DBF"},
        {"sales.dbf", "sales.dbf"},
        {"SALES.TXT", "SALES.TXT"},
        {"a.dbf", "a.dbf"},  // a three-letter extension is kept however short the name
        {"ab", "ab.DBF"},
        {"a.db", "a.db.DBF"},
        {"sale.db", "sale.db.DBF"},
        {"abcdef", "abcdef.DBF"},
        {"ab.dbf", "ab.dbf"},
        {"data/sales", "data/sales.DBF"},
        {"", ".DBF"},
    };
    for (const Case& c : cases) EXPECT_EQ(commandLineTableName(c.argument), c.name) << c.argument;
}

TEST_F(StartupTest, OpensTheNamedTableAndShowsItOnTheStatusRow) {
    // "people" has no extension: ".DBF" is added and the file is found
    // without regard to case; the status row shows the file's real name.
    RecordingConsole console("<F10>");
    [[maybe_unused]] Session& session = sessionOn(console);
    const std::string name = dir.file("people");
    EXPECT_EQ(start({name}), 0);
    ASSERT_EQ(console.seen.size(), 1u);
    const Snapshot& s = console.seen[0];
    // The status row shows the table's path in a 38-column field, cut off or padded with blanks to
    // fit.
    std::string shownName = table().substr(0, 38);
    shownName.resize(38, ' ');
    EXPECT_EQ(s.text(4, StatusColumn::fileName, 38), shownName);
    EXPECT_EQ(s.text(4, 65, 15), "Total : 8      ");
    EXPECT_EQ(s.text(4, 4, 14), "Current : 1   ");
    // The table was open while the run lasted and is closed by the time runStartup returns.
    EXPECT_FALSE(session.tableWindows[0].table.isOpen());  // closed on the way out
}

TEST_F(StartupTest, EndKeysEndWithStatusZero) {
    // <F10> and <A-x> both end the run. In "xyz<F10>" the letters are read before <F10> ends it,
    // and keysLeft() of 0 shows every key was consumed.
    for (const char* keys : {"<F10>", "<A-x>", "xyz<F10>"}) {
        RecordingConsole console(keys);
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start({table()}), 0) << keys;
        EXPECT_EQ(console.keysLeft(), 0u) << keys;
        EXPECT_EQ(screenStackDepth(session), 0) << keys;
    }
}

TEST_F(StartupTest, NoTableNamedAsksForOne) {
    // No table argument means the first thing asked for is a name. The keys type the folder plus
    // "people", press Enter, then end with <F10>.
    RecordingConsole console(dir.path() + "/people<Enter><F10>");
    [[maybe_unused]] Session& session = sessionOn(console);
    EXPECT_EQ(start({}), 0);
    const Snapshot* prompt = apptest::firstShowing(console.seen, " Get File ");
    ASSERT_NE(prompt, nullptr);
    // The prompt's title starts at row 12, column 35. The entry line is checked at both ends,
    // columns 32 and 72.
    EXPECT_EQ(prompt->find(" Get File "), std::make_pair(12, 35));
    EXPECT_EQ(prompt->text(14, 8, 22), "Name of file to READ :");
    EXPECT_EQ(prompt->attribute(14, 32), attr(session.colors.entryLine));
    EXPECT_EQ(prompt->attribute(14, 72), attr(session.colors.entryLine));
    // The name typed, found without regard to case once formed: the real
    // file name is shown.
    EXPECT_TRUE(console.seen.back().row(4).find(table().substr(0, 38)) != std::string::npos)
        << console.seen.back().row(4);
}

// Escape at the prompt asks whether to quit. Yes, "Y" and Enter end with status 2. No, Cancel and
// Escape return to the prompt, and each return leads to another question. The last case answers No
// and then opens a table normally.
TEST_F(StartupTest, EscapeAtThePromptAsksWhetherToQuit) {
    struct Case {
        std::string keys;
        int status;
        int questions;
    } cases[] = {
        {"<Esc>y", 2, 1},
        {"<Esc>Y", 2, 1},
        {"<Esc><Enter>", 2, 1},                 // Yes has the focus
        {"<Esc>n<Esc>y", 2, 2},                 // No returns to the prompt
        {"<Esc>c<Esc><Esc><Esc>y", 2, 3},       // so do Cancel and Escape
        {"<Esc>n" + dir.path() + "/people.dbf<Enter><F10>", 0, 1},
    };
    for (const Case& c : cases) {
        RecordingConsole console(c.keys);
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start({}), c.status) << c.keys;
        int questions = 0;
        bool inQuestion = false;
        // A question is counted once per run of consecutive snapshots that show it. Each time it
        // first appears, the "Escape is pressed." line must be on row 15 in the error colours.
        for (const Snapshot& s : console.seen) {
            const bool shown = s.contains("Do you want to quit the program?");
            if (shown && !inQuestion) {
                ++questions;
                const auto at = s.find("Escape is pressed.");
                EXPECT_EQ(at.first, 15) << c.keys;
                EXPECT_EQ(s.attribute(at.first, at.second), attr(session.colors.errorMessage)) << c.keys;
            }
            inQuestion = shown;
        }
        EXPECT_EQ(questions, c.questions) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(screenStackDepth(session), 0) << c.keys;
    }
}

TEST_F(StartupTest, TablesThatCannotBeOpenedAskForAnotherName) {
    apptest::writeBytes(dir.file("notes.txt"), "this is not a table at all, just words\n");
    apptest::writeBytes(dir.file("a.dbf"), apptest::readBytes(table()));
    std::string dBase2 = apptest::readBytes(table());
    // Byte 0 of the copy is set to 0x02 so the file has a valid layout but an unaccepted version.
    dBase2[0] = 0x02;  // dBASE II: a version no table of this editor's has
    apptest::writeBytes(dir.file("old.dbf"), dBase2);
    struct Case {
        std::string argument;
        std::string message;
    } cases[] = {
        {dir.file("missing"), "No such file in the disk"},
        {dir.file("notes.txt"), "This is not a DBASE format file"},
        {dir.file("old.dbf"), "This is not a DBASE format file"},
    };
    for (const Case& c : cases) {
        // For each case the first snapshot is the error, "x" dismisses it, and the Get File prompt
        // follows. The typed name then opens people.dbf, so every case still ends with status 0.
        RecordingConsole console("x" + dir.path() + "/people<Enter><F10>");
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start({c.argument}), 0) << c.argument;
        ASSERT_FALSE(console.seen.empty());
        expectMessage(&console.seen[0], c.message, attr(session.colors.errorMessage));
        EXPECT_NE(apptest::firstShowing(console.seen, " Get File "), nullptr) << c.argument;
    }
    // A five-character name with a three-letter extension is used as typed,
    // from the working folder as from anywhere else.
    std::filesystem::path previous = std::filesystem::current_path();
    // The working directory is changed so that the relative "a.dbf" resolves to the scratch copy.
    // It is put back right after start, before any check runs.
    std::filesystem::current_path(dir.path());
    RecordingConsole console("<F10>");
    [[maybe_unused]] Session& session = sessionOn(console);
    const int status = start({"a.dbf"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(status, 0);
    // No "No such file" message appears, so "a.dbf" was opened as typed without ".DBF" being
    // added.
    EXPECT_EQ(apptest::firstShowing(console.seen, "No such file in the disk"), nullptr);
}

// A trailing "/" is added to the working directory unless one is already there, and "/" stays "/".
// With no drive map given, the drive is "C:".
TEST_F(StartupTest, StartDirectoryIsTheWorkingDirectory) {
    struct Case {
        std::string directory;
        std::string expected;
    } cases[] = {
        {"/home/user/data", "/home/user/data/"},
        {"/home/user/data/", "/home/user/data/"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        environment.currentDirectory = c.directory;
        RecordingConsole console("<F10>");
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start({table()}), 0);
        EXPECT_EQ(session.startDrive, "C:");
        EXPECT_EQ(session.startDirectory, c.expected);
    }
    // The session checked here is the one from the last case; the configuration path is the same
    // for every case.
    EXPECT_EQ(session->configurationPath, config);
}

// The working directory under the drive that holds it: C first, else the
// drive with the longest root holding it; C's root when none does. The first
// picker lists it.
TEST_F(StartupTest, StartDriveIsTheDriveHoldingTheWorkingDirectory) {
    // data/sub gives a deeper folder, and other/link is a symlink back to the scratch root, so a
    // root can reach the working directory through a link.
    std::filesystem::create_directories(dir.file("data/sub"));
    std::filesystem::create_directories(dir.file("other"));
    std::filesystem::create_directory_symlink(dir.path(), dir.file("other/link"));
    apptest::writeBytes(dir.file("data/inside.dbf"), "x");
    struct Case {
        std::vector<std::pair<int, std::string>> roots;  // drive number, folder
        std::string workingDirectory;
        std::string drive;
        std::string directory;
    } cases[] = {
        {{{2, dir.path()}}, dir.file("data"), "C:", "/data/"},
        {{{2, dir.path() + "/"}}, dir.path(), "C:", "/"},
        {{{2, dir.file("other")}, {3, dir.path()}}, dir.file("data"), "D:", "/data/"},
        {{{2, dir.file("other")}, {3, dir.path()}, {4, dir.file("data")}}, dir.file("data/sub"), "E:", "/sub/"},
        {{{2, dir.path()}, {3, dir.file("data")}}, dir.file("data/sub"), "C:", "/data/sub/"},  // C comes first
        {{{2, dir.file("other/link")}}, dir.file("data"), "C:", "/data/"},  // a root through a link
        {{{2, dir.file("other")}}, dir.file("data"), "C:", "/"},             // no drive holds it
    };
    // Drive numbers 2, 3 and 4 are shown as C:, D: and E:. For example, with roots other, scratch
    // and data and the working directory data/sub, D: and E: both hold it. E: has the longer root,
    // so the result is "E:" with "/sub/". When C: holds it, C: wins even over a deeper root, as in
    // case five.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workingDirectory + " " + c.directory);
        FixedDriveMap drives;
        for (const auto& [drive, folder] : c.roots) drives.setRoot(drive, folder);
        environment.currentDirectory = c.workingDirectory;
        // These keys open the first picker, move down, back out of it and the screen, and end the
        // run. Each case must consume them all to reach status 0.
        RecordingConsole console("<F3><Down><Esc><Esc><F10>");
        Session& session = sessionOn(console);
        // The session keeps a pointer to this loop-local map, which lives until the end of the
        // iteration and so outlasts start.
        session.drives = &drives;
        EXPECT_EQ(start({table()}), 0);
        EXPECT_EQ(session.startDrive, c.drive);
        EXPECT_EQ(session.startDirectory, c.directory);
        if (c.directory == "/data/") {
            const Snapshot* picker = apptest::firstShowing(console.seen, " Files ");
            ASSERT_NE(picker, nullptr);
            EXPECT_TRUE(picker->contains("inside.dbf"));
        }
    }
}

// A table at the root of the file system has one "/" in its name: an argument
// that names an existing file is that table, not a switch.
TEST_F(StartupTest, ArgumentNamingAFileAtTheRootIsATable) {
    // The process id keeps the name apart from other runs. The skip covers machines where the root
    // folder cannot be written.
    const std::string name = "/tabulon-test-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::copy_file(table(), name + ".dbf", error);
    if (error) GTEST_SKIP() << "the root folder cannot be written";
    struct Remove {
        std::string path;
        // The destructor removes the copy when the test leaves scope, including after a failed
        // ASSERT.
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{name + ".dbf"};
    // The name with ".dbf" and without it must open the same table. Without it, ".DBF" is added
    // and the file is still found.
    for (const std::string& argument : {name + ".dbf", name}) {
        SCOPED_TRACE(argument);
        RecordingConsole console("<F10>");
        [[maybe_unused]] Session& session = sessionOn(console);
        EXPECT_EQ(start({argument}), 0);
        ASSERT_EQ(console.seen.size(), 1u);
        // The status row shows the real file name, which is the argument plus ".dbf", so the width
        // is the name's length plus 4.
        EXPECT_EQ(console.seen[0].text(4, StatusColumn::fileName, static_cast<int>(name.size()) + 4), name + ".dbf");
        EXPECT_EQ(console.seen[0].text(4, 65, 9), "Total : 8");
    }
}

// The first key is read only after the whole first screen is drawn, so the single snapshot already
// has everything: the title on row 1 from column 23, the key help on row 24, the window frame on
// rows 5-22 and a hidden cursor.
TEST_F(StartupTest, TitleAndBandsAreDrawnBeforeTheFirstKey) {
    RecordingConsole console("<F10>");
    [[maybe_unused]] Session& session = sessionOn(console);
    EXPECT_EQ(start({table()}), 0);
    ASSERT_EQ(console.seen.size(), 1u);
    const Snapshot& s = console.seen[0];
    EXPECT_EQ(s.row(1).find("T A B U L O N   V E R S I O N   1.2"), 23u);
    EXPECT_EQ(s.row(24), keyHelpNormal);
    // Rows 5-22 hold the first table's window; row 23 is blank.
    EXPECT_EQ(s.character(5, 0), 0xC9);
    EXPECT_EQ(s.character(22, 79), 0xBC);
    EXPECT_EQ(s.row(23), std::string(80, ' '));
    EXPECT_FALSE(s.screen.cursorVisible());
}

}  // namespace
