/*
 * Tests the pieces that run the program from a key script: parseKeyScript turns notation and UTF-8
 * text into key codes, readKeyScriptFile reads only regular files or standard input up to
 * keyScriptLimit, and screenText renders a TextScreen as UTF-8. ScriptConsole must hand out keys
 * only at waits. ScriptedRunTest runs the whole startup on a ScriptConsole and checks how each run
 * ends when the script runs out: the exit status, the unread keys, the last screen, the standard
 * error text and the table's bytes. The last test checks that a termination flag is acted on at
 * each look at the keyboard.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../table/table_test_support.h"
#include "app/key_script.h"
#include "app_test_support.h"
#include "browse/session.h"
#include "screen/color_scheme.h"

namespace {

TEST(KeyScript, NotationLineEndsAndCharactersBeyondAscii) {
    // Line ends are not keys: LF and CRLF are both dropped, and only <Enter> types Enter. Notation
    // names are case-sensitive, so <f10> is refused, and bytes that are not UTF-8 fail the whole
    // script, including a lone lead byte at its end.
    struct Case {
        const char* script;
        std::vector<KeyCode> keys;
        const char* error;
    } cases[] = {
        {"a<C-k>b<F10>", {keyForChar('a'), ctrlKey('K'), keyForChar('b'), Key::F10}, ""},
        {"a\n<Enter>\r\nb\n", {keyForChar('a'), Key::Enter, keyForChar('b')}, ""},
        {"<lt>x", {0x333C, keyForChar('x')}, ""},
        {"Mü", {keyForChar('M'), unicodeKey(U'ü')}, ""},  // as a UTF-8 terminal types it
        {"é\xC2\xA0€", {unicodeKey(U'é'), unicodeKey(U'\u00A0'), unicodeKey(U'€')}, ""},
        {"", {}, ""},
        {"ab<Bogus>", {}, "unknown key <Bogus>"},
        {"<f10>", {}, "unknown key <f10>"},
        {"a\xFF", {}, "the key script is not UTF-8 text"},
        {"a\xC3", {}, "the key script is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        std::vector<KeyCode> keys;
        std::string error;
        // A case with an error expects false and exactly that message; the key list is compared
        // only on success.
        EXPECT_EQ(parseKeyScript(c.script, keys, error), std::string(c.error).empty()) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        if (error.empty()) {
            EXPECT_EQ(keys, c.keys) << c.script;
        }
    }
}

// A key file is read only when it is a regular file (or standard input) of
// at most 16 MiB; devices, directories and FIFOs are refused unread.
TEST(KeyScript, KeyFilesAreRegularFilesOfBoundedLength) {
    apptest::TempDir dir;
    apptest::writeBytes(dir.file("keys"), "<A-i>\n");
    // The limit is inclusive: full is exactly keyScriptLimit bytes and must be read, while over is
    // one byte longer and must be refused.
    apptest::writeBytes(dir.file("full"), std::string(keyScriptLimit, 'a'));
    apptest::writeBytes(dir.file("over"), std::string(keyScriptLimit + 1, 'a'));
    // Opening a FIFO for reading blocks until a writer appears, so this case also shows that the
    // file's type is checked without waiting for one.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    // The relative target is resolved beside the link, so link reaches keys and is followed to a
    // regular file.
    std::filesystem::create_symlink("keys", dir.file("link"));
    struct Case {
        std::string path;
        std::size_t length;  // read, when it is read
        std::string error;   // starts so; "" when it is read
    } cases[] = {
        {dir.file("keys"), 6, ""},
        {dir.file("link"), 6, ""},  // a link to a regular file
        {dir.file("full"), keyScriptLimit, ""},
        {dir.file("over"), 0, "the key file " + dir.file("over") + " is longer than 16 MiB"},
        {dir.file("fifo"), 0, "the key file " + dir.file("fifo") + " is not a regular file"},
        {dir.file("folder"), 0, "the key file " + dir.file("folder") + " is not a regular file"},
        {"/dev/zero", 0, "the key file /dev/zero is not a regular file"},
        {dir.file("none"), 0, "cannot read the key file " + dir.file("none") + ": No such file"},
    };
    for (const Case& c : cases) {
        std::istringstream unused;
        std::string text;
        std::string error;
        EXPECT_EQ(readKeyScriptFile(c.path, unused, text, error), c.error.empty()) << c.path;
        // rfind at position 0 returns 0 only when error begins with c.error, so the system's
        // wording after the prefix may vary; an empty c.error always passes here, and success is
        // checked through the return value.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.path << ": " << error;
        if (c.error.empty()) {
            EXPECT_EQ(text.size(), c.length) << c.path;
        }
    }

    // Standard input: up to the limit, and never more than one byte past it.
    for (const std::size_t length : {std::size_t{0}, keyScriptLimit, keyScriptLimit + 1, 3 * keyScriptLimit}) {
        std::istringstream input(std::string(length, 'a'));
        std::string text;
        std::string error;
        // A zero-length input fits and gives an empty script.
        const bool fits = length <= keyScriptLimit;
        EXPECT_EQ(readKeyScriptFile("-", input, text, error), fits) << length;
        EXPECT_EQ(error, fits ? "" : "the key script on standard input is longer than 16 MiB") << length;
        if (fits) {
            EXPECT_EQ(text.size(), length);
        }
        if (length == 3 * keyScriptLimit) {
            // The stream position bounds how much was consumed: at most 64 KiB past the limit, so
            // an overlong input is abandoned rather than read to its end.
            EXPECT_LE(static_cast<std::size_t>(input.tellg()), keyScriptLimit + (std::size_t{1} << 16));
        }
    }
}

// screenText writes 25 rows of 80 cells as UTF-8, each ending in a newline with its trailing
// blanks dropped; a zero character shows as a blank, and a character outside code page 437 passes
// through unchanged.
TEST(KeyScript, ScreenTextShowsTheCodePageWithoutTrailingBlanks) {
    TextScreen screen;
    screen.blank();
    const std::u32string top = U"╔═╗";
    for (int i = 0; i < 3; ++i) screen.character(0, i) = top[static_cast<std::size_t>(i)];
    screen.character(2, 0) = 'a';
    screen.character(2, 1) = 0x00;  // shows as a blank
    screen.character(2, 2) = U'é';
    screen.character(2, 3) = U'€';  // a table's character beyond code page 437
    screen.character(24, 79) = U'█';
    std::string expected = "╔═╗\n\na é€\n";
    // Rows 3 to 23 hold nothing and give only their newlines; row 24 keeps its 79 leading blanks
    // because a character follows them.
    for (int row = 3; row < 24; ++row) expected += "\n";
    expected += std::string(79, ' ') + "█\n";
    EXPECT_EQ(screenText(screen), expected);
}

// Keys come when the program waits: not to a command looking at the keyboard
// as it works, but to a loop that polls between pauses.
TEST(KeyScript, ScriptKeysAreTypedAtWaitsOnly) {
    // peekKey gives a script key only when a pause lies between two polls; readKey takes the next
    // key at once, because a read is itself a wait.
    ScriptConsole console("ab");
    console.delay(10);  // an animation before anything looks
    EXPECT_EQ(console.peekKey(), 0);
    EXPECT_EQ(console.peekKey(), 0);  // a long command looking between records
    console.delay(50);
    EXPECT_EQ(console.peekKey(), keyForChar('a'));  // polled, paused, polled: a wait
    EXPECT_EQ(console.readKey(), keyForChar('a'));
    // Once a key is taken, the pattern starts over, so a single poll gives nothing.
    EXPECT_EQ(console.peekKey(), 0);
    EXPECT_EQ(console.readKey(), keyForChar('b'));
    EXPECT_EQ(console.peekKey(), 0);
    console.delay(50);
    EXPECT_THROW(console.peekKey(), KeyScriptExhausted);  // a wait with the script run out
}

// The message shown when TABULON.CFG cannot be read; the short configuration case expects it on
// the last screen.
const std::string configError = "Error reading the TABULON.CFG configuration file";

// The whole program on a scripted console, as `--keys` runs it.
class ScriptedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Through XDG_CONFIG_HOME the configuration is looked up under config/tabulon in the
        // temporary directory, which is also the current directory.
        config = dir.file("config/tabulon/TABULON.CFG");
        environment.environment = apptest::environmentOf({{"XDG_CONFIG_HOME", dir.file("config")}});
        environment.currentDirectory = dir.path();
    }
    void TearDown() override {
        if (session) closeAllTables(*session);
    }

    int run(ScriptConsole& console, const std::vector<std::string>& arguments) {
        // Tables of the previous run are closed before a new Session replaces it, and TearDown
        // closes those of the last run.
        if (session) closeAllTables(*session);
        session = std::make_unique<Session>(console);
        // The header's date bytes come from this fixed clock, so the edit case can compare them
        // exactly.
        session->clockDoor = &clock;
        // The program path comes first, as argv[0], with the case's arguments after it.
        std::vector<std::string> all = {"/usr/local/bin/tabulon"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return exitCode(runScriptedStartup(*session, all, environment));
    }

    apptest::TempDir dir;
    std::string config;
    StartupEnvironment environment;
    FixedClock clock{CalendarDate{2031, 2, 3}};
    std::unique_ptr<Session> session;
};

TEST_F(ScriptedRunTest, KeysRunningOutEndTheRunAsQuittingWhereItStood) {
    const std::vector<tabletest::FieldSpec> fields = {{"NAME", 'C', 12}, {"AGE", 'N', 3}};
    const std::string ranOut = "tabulon: the keys ran out at: ";
    // Running out in the editor counts as quitting, status 0, and keys after the quit stay unread;
    // at an error box the status is that error's; at a question, prompt, form or list it is 7,
    // with a line on standard error naming where the run stood.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // "@": the three-record table
        const char* keys;
        int status;
        std::size_t keysLeft;
        const char* shown;  // on the last screen shown
        std::string said;   // on standard error
    } cases[] = {
        // In the editor: as the quit command, the changed table's header rewritten.
        {"edit", {"@"}, "<Enter>Z<F10>", 0, 0, "Total : 3", ""},
        {"quit", {"@"}, "<F10>ab", 0, 2, "Total : 3", ""},
        {"information", {"@"}, "<A-i>", 0, 0, " Tabulon Information Screen ", ""},  // any key closes it
        // At an error box: the status of its error.
        {"missing table", {"nosuch"}, "", 2, 0, "No such file in the disk", ""},
        {"two names", {"@", "@"}, "", 1, 0, "Wrong number of arguments", ""},
        {"short configuration", {"@"}, "", 1, 0, configError.c_str(), ""},
        {"no records", {"EMPTY.DBF"}, "n", 4, 0, "No record is present in the database", ""},
        // At a question or a prompt: what the script meant to do there was not done.
        {"no name", {}, "", 7, 0, " Get File ", ranOut + "Name of file to READ\n"},
        {"missing, prompt", {"nosuch"}, "x", 7, 0, " Get File ", ranOut + "Name of file to READ\n"},
        {"quit question", {}, "<Esc>", 7, 0, "Do you want to quit the program?",
         ranOut + "Escape is pressed. Do you want to quit the program?\n"},
        {"append question", {"EMPTY.DBF"}, "", 7, 0, "Do you want to append a record?",
         ranOut + "The file has no records Do you want to append a record?\n"},
        {"record form", {"@"}, "<Enter>Z", 7, 0, " TABULON ", ranOut + "the record form\n"},
        {"goto record", {"@"}, "<C-j>2", 7, 0, " Goto Record ", ranOut + "Enter record no.\n"},
        {"another table", {"@"}, "<F3>", 7, 0, " Get File ", ranOut + "Name of file to READ\n"},
        {"file list", {"@"}, "<F3><Down>", 7, 0, " Files ", ranOut + "the Files list\n"},
        {"search text", {"@"}, "<C-q>fP", 7, 0, "Enter string to SEARCH", ranOut + "Enter string to SEARCH\n"},
        {"filter field", {"@"}, "<A-t>", 7, 0, "Enter Field no.", ranOut + "Enter Field no.\n"},
    };
    for (const Case& c : cases) {
        // Each case starts with no configuration directory and freshly written tables, so only the
        // short configuration case has a configuration file.
        std::filesystem::remove_all(dir.file("config"));
        const std::string path = dir.file("PEOPLE.DBF");
        tabletest::writeBytes(path, tabletest::tableBytes(fields, {" P1", " P2", " P3"}));
        tabletest::writeBytes(dir.file("EMPTY.DBF"), tabletest::tableBytes(fields, {}));
        if (std::string(c.what) == "short configuration") {
            // The first 31 bytes of the default scheme's file: a configuration that ends early.
            apptest::writeBytes(config, apptest::schemeBytes(ColorScheme::colourDefaults()).substr(0, 31));
        }
        std::vector<std::string> arguments;
        // Other names are taken in the temporary directory, where nosuch does not exist.
        for (const std::string& a : c.arguments) arguments.push_back(a == "@" ? path : dir.file(a));

        ScriptConsole console(c.keys);
        // Standard error is captured around the run so the ran-out line can be compared exactly;
        // it must be empty when the run ends in the editor or at an error box.
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(console, arguments), c.status) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.what;
        EXPECT_EQ(console.keysLeft(), c.keysLeft) << c.what;
        EXPECT_NE(screenText(console.shownScreen()).find(c.shown), std::string::npos)
            << c.what << "\n" << screenText(console.shownScreen());
        // However the run ended, the table in every table window is closed.
        for (const TableWindow& window : session->tableWindows) EXPECT_FALSE(window.table.isOpen()) << c.what;

        const std::string bytes = tabletest::readBytes(path);
        // Only the edit run changes the file: the three bytes after record 1's deletion flag, at
        // the header length stored at offset 8 plus one, read Z1 afterwards, and header bytes 1 to
        // 3 hold the fixed clock's year less 1900, its month and its day.
        if (std::string(c.what) == "edit") {
            EXPECT_EQ(bytes.substr(tabletest::get16(bytes, 8) + 1, 3), "Z1 ");
            EXPECT_EQ(bytes.substr(1, 3), std::string({char(131), char(2), char(3)}));
        } else {
            // Every other run, quit included, leaves PEOPLE.DBF byte for byte as it was written.
            EXPECT_EQ(bytes, tabletest::tableBytes(fields, {" P1", " P2", " P3"})) << c.what;
        }
    }
}

}  // namespace

namespace {

TEST(ScriptConsole, ATerminationRequestEndsAtTheNextLookAtTheKeyboard) {
    // A volatile sig_atomic_t is the kind of object that a signal handler may set.
    volatile std::sig_atomic_t asked = 0;
    ScriptConsole console("ab");
    console.watchTermination(&asked);
    int endings = 0;
    // While the flag stays set, each look at the keyboard, by peekKey or by readKey, calls the
    // termination handler again, and readKey still returns the next script key.
    console.setTerminationHandler([&endings] { ++endings; });
    EXPECT_EQ(console.readKey(), keyForChar('a'));
    EXPECT_EQ(endings, 0);
    asked = 1;  // as the signal handler sets it
    console.peekKey();
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(console.readKey(), keyForChar('b'));
    EXPECT_EQ(endings, 2);
}

}  // namespace
