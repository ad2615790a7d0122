// Copy structure, save as text, sort file and view Index run through their
// keys on a copy of the PEOPLE fixture (NAME C20, CITY C15, AGE N3, SALARY
// N10.2, BORN D8, ACTIVE L1; 8 records, the 4th, Miller, marked deleted), with
// the files they write read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../browse/browse_test_support.h"
#include "app/command_loop.h"
#include "app/commands.h"
#include "browse/blocks.h"
#include "files/file_commands.h"
#include "files_test_support.h"
#include "table/clock.h"
#include "ui/status_row.h"

namespace {

namespace fs = std::filesystem;

using filestest::folderNames;
using filestest::readBytes;
using filestest::writeBytes;

// 32-byte header, 6 descriptors, the terminator and the end-of-file byte.
constexpr std::size_t emptyPeopleSize = 32 + 6 * 32 + 1 + 1;

// The names of the records of a table in file order, deleted ones marked "*".
std::vector<std::string> namesInFileOrder(const std::string& path) {
    const std::string bytes = readBytes(path);
    std::vector<std::string> names;
    if (bytes.size() < 12) return names;
    const std::size_t count = tabletest::get32(bytes, 4);
    const std::size_t first = tabletest::get16(bytes, 8);
    const std::size_t length = tabletest::get16(bytes, 10);
    for (std::size_t i = 0; i < count && first + (i + 1) * length <= bytes.size(); ++i) {
        std::string name = bytes.substr(first + i * length + 1, 20);
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back((bytes[first + i * length] == '*' ? "*" : "") + name);
    }
    return names;
}

std::string screenText(const TextScreen& screen, int row, int column, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(screen.character(row, column + i));
    return text;
}

// A console that removes a file when the key before the last `keysBefore`
// keys is taken: a file the picker listed that is gone when it is read.
class RemovingConsole : public browsetest::KeepingConsole {
public:
    using KeepingConsole::KeepingConsole;
    KeyCode readKey() override {
        if (!doomed.empty() && keysLeft() == keysBefore) {
            std::remove(doomed.c_str());
            doomed.clear();
        }
        return KeepingConsole::readKey();
    }
    std::string doomed;
    std::size_t keysBefore = 0;
};

class FileCommandTest : public browsetest::BrowseFixture {
protected:
    void SetUp() override {
        previous = fs::current_path();
        // Names typed at the prompts are relative to the scratch folder.
        fs::current_path(dir.path());
        fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("PEOPLE.DBF"));
        people = readBytes(dir.file("PEOPLE.DBF"));
        session.clockDoor = &clock;
        ASSERT_EQ(registerCommandMenus(session, programCommands()), 0);
        openFirst(dir.file("PEOPLE.DBF"));
        console.keeping = true;
    }
    void TearDown() override {
        BrowseFixture::TearDown();
        fs::current_path(previous);
    }

    // Runs a command's key with the keys that answer its dialogs; every key
    // must be taken, and the screen is left as it was.
    // What the command left on the hint row until the next key is kept in
    // `hint`, and taken away as the command loop does at the next key.
    void run(KeyCode key, const std::string& answers) {
        console.screens.clear();
        console.seen.clear();
        console.presented.clear();
        const std::string before = console.dump();
        console.addKeys(answers);
        dispatchCommand(session, key);
        EXPECT_EQ(console.keysLeft(), 0u) << console.dump();
        hint = console.row(23);
        endHintUntilKey(session);
        EXPECT_EQ(console.dump(), before);
    }
    // Whether a screen brought to the terminal held the text: a progress
    // text, drawn after the last key was read, seen while the work ran.
    bool presented(const std::string& text) const {
        for (const std::string& screen : console.presented) {
            if (screen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Whether a screen shown while the program waited for a key held the text.
    bool shown(const std::string& text) const {
        for (const std::string& screen : console.screens) {
            if (screen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void markBlock(std::int32_t begin, std::int32_t end) {
        TableWindow& window = session.currentTableWindow();
        window.blockBegin = begin;
        window.blockEnd = end;
        window.blockValid = 1;
        window.blockShown = 1;
    }
    // The files of the scratch folder besides the ones there from the start.
    std::vector<std::string> newFiles(const std::vector<std::string>& before = {"PEOPLE.DBF"}) const {
        std::vector<std::string> names;
        for (const std::string& name : folderNames(dir.path())) {
            if (std::find(before.begin(), before.end(), name) == before.end()) names.push_back(name);
        }
        return names;
    }

    FixedClock clock{CalendarDate{2031, 2, 3}};
    fs::path previous;
    std::string people;
    std::string hint;
};

// Row 23 holding text centred, as the hint row shows it.
std::string hintRowWith(const std::string& text) {
    std::string row(80, ' ');
    row.replace((80 - text.size()) / 2, text.size(), text);
    return row;
}

// The three commands that ask for a new name: their key, the keys before
// their prompt, and the error their prompt refuses with.
struct NamingCommand {
    const char* what;
    KeyCode key;
    const char* before;  // keys before the name: the menu item, the key fields
};
const NamingCommand copyCommand{"copy structure", altKey('B'), ""};
const NamingCommand textCommand{"save as text", Key::Esc, "s"};  // menu File, hot key S
const NamingCommand sortCommand{"sort file", altKey('S'), "<F10>"};

TEST_F(FileCommandTest, NamePrompts) {
    markBlock(0, 7);
    struct Case {
        NamingCommand command;
        std::string title;
        std::string label;
        int column;  // of the name field
    } cases[] = {
        {copyCommand, " Copy Structure ", "Name of file to WRITE :", 33},
        {textCommand, " Save as text file ", "Name of file to SAVE :", 32},
        {sortCommand, " Save the sorted database as ", "Name of file to SAVE :", 32},
    };
    for (const Case& c : cases) {
        run(c.command.key, std::string(c.command.before) + "<Esc>");
        ASSERT_FALSE(console.seen.empty()) << c.command.what;
        const TextScreen& prompt = console.seen.back();  // waiting for the name
        const int titleColumn = 4 + (72 - static_cast<int>(c.title.size())) / 2;
        EXPECT_EQ(screenText(prompt, 12, titleColumn, static_cast<int>(c.title.size())), c.title) << c.command.what;
        EXPECT_EQ(screenText(prompt, 14, 8, static_cast<int>(c.label.size())), c.label) << c.command.what;
        EXPECT_EQ(screenText(prompt, 14, c.column, 41), std::string(41, ' ')) << c.command.what;
        EXPECT_EQ(prompt.attribute(14, c.column), attr(session.colors.entryLine)) << c.command.what;
        EXPECT_EQ(prompt.attribute(14, c.column + 40), attr(session.colors.entryLine)) << c.command.what;
        EXPECT_EQ(prompt.attribute(14, c.column - 1), attr(session.colors.promptLine)) << c.command.what;
        EXPECT_EQ(prompt.cursorRow, 14) << c.command.what;
        EXPECT_EQ(prompt.cursorColumn, c.column) << c.command.what;
    }
}

TEST_F(FileCommandTest, CopyStructureNames) {
    fs::create_directory(dir.file("FOLDER.DBF"));
    const std::vector<std::string> before = {"FOLDER.DBF", "PEOPLE.DBF"};
    struct Case {
        const char* what;
        const char* keys;
        const char* created;  // "" for nothing
        const char* error;    // shown on the way, "" for none
    } cases[] = {
        {"a name gets .DBF", "copy<Enter>", "COPY.DBF", ""},
        {"20 characters", "quarterly_sales_2024<Enter>", "QUARTERLY_SALES_2024.DBF", ""},
        {"an extension of its own", "copy.tab  <Enter>", "COPY.TAB", ""},
        {"empty, then Esc", "<Enter> <Esc>", "", "Not an appropriate file name"},
        {"empty, then a name", "<Enter> new<Enter>", "NEW.DBF", "Not an appropriate file name"},
        {"a folder", "folder<Enter> <Esc>", "", "Not an appropriate file name"},
        {"the open table", "people<Enter> <Esc>", "", "Error openning the file"},
        {"a folder that does not exist", "nowhere/copy<Enter> ", "", "Error openning the file"},
        {"Esc", "copy<Esc>", "", ""},
    };
    for (const Case& c : cases) {
        run(altKey('B'), c.keys);
        const std::vector<std::string> created = newFiles(before);
        if (*c.created != '\0') {
            ASSERT_EQ(created, std::vector<std::string>{c.created}) << c.what;
            EXPECT_EQ(readBytes(dir.file(c.created)).size(), emptyPeopleSize) << c.what;
            fs::remove(dir.file(c.created));
        } else {
            EXPECT_TRUE(created.empty()) << c.what;
        }
        if (*c.error != '\0') {
            EXPECT_TRUE(shown(c.error)) << c.what;
        } else {
            EXPECT_FALSE(shown(" Message ")) << c.what;
        }
        EXPECT_EQ(readBytes(dir.file("PEOPLE.DBF")), people) << c.what;
    }
}

TEST_F(FileCommandTest, CopiedStructureReadBackByOtherReaders) {
    run(altKey('B'), "copy<Enter>");
    const std::string path = dir.file("COPY.DBF");
    ASSERT_TRUE(fs::exists(path));
    std::string output;
    if (filestest::haveDbfread()) {
        const std::string script = "import sys, dbfread\n"
                                   "t = dbfread.DBF(sys.argv[1], load=True)\n"
                                   "print(len(t.records), len(t.deleted), t.date)\n"
                                   "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n";
        ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 -c " + tabletest::shellQuote(script) + " " +
                                              tabletest::shellQuote(path) + " 2>&1",
                                          output))
            << output;
        EXPECT_EQ(output, "0 0 2031-02-03\nNAME C 20 0\nCITY C 15 0\nAGE N 3 0\nSALARY N 10 2\nBORN D 8 0\n"
                          "ACTIVE L 1 0\n");
    }
    if (tabletest::runCommand("command -v ogrinfo >/dev/null 2>&1", output)) {
        ASSERT_TRUE(tabletest::runCommand("ogrinfo -so -al " + tabletest::shellQuote(path) + " 2>&1", output))
            << output;
        for (const char* line : {"Feature Count: 0", "NAME: String (20.0)", "CITY: String (15.0)",
                                 "AGE: Integer (3.0)", "SALARY: Real (10.2)", "BORN: Date"}) {
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        }
    }
}

TEST_F(FileCommandTest, ReplaceQuestionYesAndNo) {
    struct Case {
        NamingCommand command;
        const char* name;      // typed
        const char* file;      // the file it names
        const char* question;  // the first line as shown
        bool yes;
    } cases[] = {
        {copyCommand, "old", "OLD.DBF", "The file OLD.DBF is already exist", true},
        {copyCommand, "old", "OLD.DBF", "The file OLD.DBF is already exist", false},
        {textCommand, "old", "OLD", "The file OLD is already exist", true},
        {textCommand, "old", "OLD", "The file OLD is already exist", false},
        // Padded to the shortest question that is shown at all.
        {textCommand, "a", "A", "The file A is already exist", true},
        {sortCommand, "old", "OLD.DBF", "The file OLD.DBF is already exist", true},
        {sortCommand, "old", "OLD.DBF", "The file OLD.DBF is already exist", false},
    };
    markBlock(0, 7);
    const std::string junk(300, 'x');
    for (const Case& c : cases) {
        const std::string path = dir.file(c.file);
        writeBytes(path, junk);
        run(c.command.key, std::string(c.command.before) + c.name + "<Enter>" + (c.yes ? "y" : "n<Esc>"));
        EXPECT_TRUE(shown(c.question)) << c.command.what << " " << c.name;
        EXPECT_TRUE(shown("Do you want to replace it?")) << c.command.what;
        if (c.yes) {
            EXPECT_NE(readBytes(path), junk) << c.command.what;
        } else {
            EXPECT_EQ(readBytes(path), junk) << c.command.what;
        }
        fs::remove(path);
        EXPECT_TRUE(newFiles().empty()) << c.command.what;
    }
}

// A table with a memo field: copy structure and sort ask before they replace
// a memo file of the new name, and write one beside the new table.
TEST_F(FileCommandTest, MemoFileOfTheNewNameAskedAboutAndWritten) {
    std::string memo(512, '\0');
    memo[0] = 2;
    memo += "some text\x1A\x1A";
    memo.resize(1024, '\0');
    writeBytes(dir.file("NOTES.DBF"),
               tabletest::tableBytes({{"NAME", 'C', 6}, {"NOTES", 'M', 10}}, {" B              1", " A                "}, 0x83));
    writeBytes(dir.file("NOTES.DBT"), memo);
    closeAllWindows(session);
    openFirst(dir.file("NOTES.DBF"));
    console.keeping = true;
    const std::vector<std::string> before = {"NOTES.DBF", "NOTES.DBT", "PEOPLE.DBF"};
    const std::string junk(300, 'x');
    writeBytes(dir.file("OLD.DBT"), junk);
    // No: asked again, nothing written.
    run(altKey('B'), "old<Enter>n<Esc>");
    EXPECT_TRUE(shown("The file OLD.DBT is already exist"));
    EXPECT_EQ(readBytes(dir.file("OLD.DBT")), junk);
    EXPECT_EQ(newFiles(before), std::vector<std::string>({"OLD.DBT"}));
    // Yes: the empty memo file replaces it.
    run(altKey('B'), "old<Enter>y");
    EXPECT_EQ(readBytes(dir.file("OLD.DBT")).size(), 512u);
    EXPECT_EQ(newFiles(before), std::vector<std::string>({"OLD.DBF", "OLD.DBT"}));
    // The sort takes the text along with its record.
    markBlock(0, 1);
    run(sortCommand.key, std::string(sortCommand.before) + "sorted<Enter>");
    const std::string sorted = readBytes(dir.file("SORTED.DBT"));
    ASSERT_EQ(sorted.size(), 1024u);
    EXPECT_EQ(sorted.substr(512, 9), "some text");
    const std::string table = readBytes(dir.file("SORTED.DBF"));
    const std::size_t first = tabletest::get16(table, 8);
    EXPECT_EQ(table.substr(first, 17), " A" + std::string(15, ' '));
    EXPECT_EQ(table.substr(first + 17, 17), " B              1");
}

TEST_F(FileCommandTest, TableOpenInAnyWindowIsNotReplaced) {
    fs::copy_file(dir.file("PEOPLE.DBF"), dir.file("OTHER.DBF"));
    console.keeping = false;
    ASSERT_EQ(openAnother(dir.file("OTHER.DBF")), 0);
    console.keeping = true;
    ASSERT_EQ(session.currentWindow, 1);
    markBlock(0, 7);
    // PEOPLE.DBF is open in window 0, not the current one. The refusal comes
    // at the prompt, which asks again: Esc then ends the command.
    for (const NamingCommand& command : {copyCommand, textCommand, sortCommand}) {
        const std::string name = command.key == textCommand.key ? "people.dbf" : "people";
        run(command.key, std::string(command.before) + name + "<Enter> <Esc>");
        EXPECT_TRUE(shown("Error openning the file")) << command.what;
        EXPECT_FALSE(shown("Do you want to replace it?")) << command.what;
        EXPECT_EQ(readBytes(dir.file("PEOPLE.DBF")), people) << command.what;
        EXPECT_EQ(newFiles({"OTHER.DBF", "PEOPLE.DBF"}), std::vector<std::string>{}) << command.what;
    }
}

TEST_F(FileCommandTest, SaveAsTextLines) {
    const std::string jones = "jones                Denver           35    4100.00 19891102 F\r\n";
    const std::string brown = "Brown                Austin           58    7300.25 19660730 T\r\n";
    struct Case {
        const char* what;
        std::int32_t begin, end;
        const char* keys;
        const char* file;
        std::string text;  // "" when only the line count is checked
        std::size_t lines;
    } cases[] = {
        // Records 2-4: Miller, deleted, is left out; no extension is added.
        {"records 2 to 4", 1, 3, "export<Enter>", "EXPORT", jones + brown, 2},
        {"the whole table", 0, 7, "all.txt<Enter>", "ALL.TXT", "", 7},
        {"20 characters", 1, 2, "quarterly_sales_2024<Enter>", "QUARTERLY_SALES_2024", jones + brown, 2},
        {"empty name, then Esc", 1, 2, "<Enter> <Esc>", "", "", 0},
    };
    for (const Case& c : cases) {
        markBlock(c.begin, c.end);
        run(textCommand.key, std::string(textCommand.before) + c.keys);
        if (*c.file == '\0') {
            EXPECT_TRUE(shown("Not an appropriate file name")) << c.what;
            EXPECT_TRUE(newFiles().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(newFiles(), std::vector<std::string>{c.file}) << c.what;
        const std::string text = readBytes(dir.file(c.file));
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.what;
        }
        EXPECT_EQ(text.size(), c.lines * jones.size()) << c.what;
        EXPECT_EQ(text.find("Miller"), std::string::npos) << c.what;
        // The progress text was seen while the file was written; what was
        // written stays until the next key.
        EXPECT_TRUE(presented("Saving... Please Wait.")) << c.what;
        EXPECT_EQ(hint, hintRowWith(std::to_string(c.lines) + " records written to " + c.file)) << c.what;
        fs::remove(dir.file(c.file));
    }
}

TEST_F(FileCommandTest, NoBlockNoTextNoSort) {
    for (const NamingCommand& command : {textCommand, sortCommand}) {
        run(command.key, std::string(command.key == textCommand.key ? "s" : "") + " ");
        EXPECT_TRUE(shown("No range is specified")) << command.what;
        EXPECT_TRUE(newFiles().empty()) << command.what;
    }
}

TEST_F(FileCommandTest, SortIntoNewTable) {
    if (!filestest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case {
        const char* what;
        const char* fields;  // keys in the field list, F10 included
        std::string live;    // NAME of the live records as dbfread reads them, in order
        std::vector<std::string> fileOrder;
    } cases[] = {
        // jones among the J's: keys compare without regard to case.
        {"by NAME", "<Enter><F10>", "Brown\nDavis\nGarcia\njones\nMoore\nSmith\nWilson\n",
         {"Brown", "Davis", "Garcia", "jones", "*Miller", "Moore", "Smith", "Wilson"}},
        // Equal cities keep the table's order.
        {"by CITY", "<Down><Enter><F10>", "Brown\nMoore\nSmith\nWilson\njones\nGarcia\nDavis\n",
         {"Brown", "Moore", "Smith", "*Miller", "Wilson", "jones", "Garcia", "Davis"}},
        {"by CITY, then NAME", "<Down><Enter><Up><Up><Enter><F10>",
         "Brown\nMoore\nSmith\nWilson\nGarcia\njones\nDavis\n",
         {"Brown", "Moore", "*Miller", "Smith", "Wilson", "Garcia", "jones", "Davis"}},
        {"by AGE", "<Down><Down><Enter><F10>", "Moore\nGarcia\njones\nSmith\nDavis\nBrown\nWilson\n",
         {"Moore", "*Miller", "Garcia", "jones", "Smith", "Davis", "Brown", "Wilson"}},
        // No field: the whole record, so the deleted record comes last.
        {"whole record", "<F10>", "Brown\nDavis\nGarcia\njones\nMoore\nSmith\nWilson\n",
         {"Brown", "Davis", "Garcia", "jones", "Moore", "Smith", "Wilson", "*Miller"}},
    };
    markBlock(0, 7);
    for (const Case& c : cases) {
        run(altKey('S'), std::string(c.fields) + "sorted<Enter>");
        ASSERT_EQ(newFiles(), std::vector<std::string>{"SORTED.DBF"}) << c.what;
        const std::string path = dir.file("SORTED.DBF");
        std::string live;
        ASSERT_TRUE(filestest::dbfreadValues(path, "NAME", live)) << live;
        EXPECT_EQ(live, c.live) << c.what;
        EXPECT_EQ(namesInFileOrder(path), c.fileOrder) << c.what;
        const std::string bytes = readBytes(path);
        EXPECT_EQ(bytes.substr(1, 3), std::string({char(131), char(2), char(3)})) << c.what;
        EXPECT_EQ(bytes.back(), '\x1A') << c.what;
        EXPECT_EQ(readBytes(dir.file("PEOPLE.DBF")), people) << c.what;
        EXPECT_TRUE(presented("Sorting... Please Wait.")) << c.what;
        EXPECT_EQ(hint, hintRowWith("8 records written to SORTED.DBF")) << c.what;
        fs::remove(path);
    }
    // A block of records 2-5 only.
    markBlock(1, 4);
    run(altKey('S'), "<Enter><F10>part<Enter>");
    EXPECT_EQ(namesInFileOrder(dir.file("PART.DBF")), (std::vector<std::string>{"Brown", "Davis", "jones", "*Miller"}));
}

TEST_F(FileCommandTest, SortThatCannotWriteLeavesNothing) {
    markBlock(0, 7);
    struct Case {
        const char* what;
        const char* keys;
        const char* error;
    } cases[] = {
        {"a folder that does not exist", "<F10>nowhere/sorted<Enter> ", "Error openning the file"},
        {"Esc in the field list", "<Esc>", ""},
        {"Esc at the name", "<F10>sorted<Esc>", ""},
        {"empty name", "<F10><Enter> <Esc>", "Not an appropriate file name"},
    };
    for (const Case& c : cases) {
        run(altKey('S'), c.keys);
        if (*c.error != '\0') {
            EXPECT_TRUE(shown(c.error)) << c.what;
        }
        EXPECT_TRUE(newFiles().empty()) << c.what;
        EXPECT_EQ(hint, std::string(80, ' ')) << c.what;
    }
}

TEST(ReplaceQuestion, ShownForEveryName) {
    struct Case {
        const char* name;
        std::string line;
    } cases[] = {
        {"A", "The file A is already exist "},
        {"AB", "The file AB is already exist"},
        {"SALES.DBF", "The file SALES.DBF is already exist"},
    };
    for (const Case& c : cases) EXPECT_EQ(replaceQuestion(c.name), c.line) << c.name;
}

class ViewIndexTest : public FileCommandTest {
protected:
    void SetUp() override {
        FileCommandTest::SetUp();
        fs::create_directory(dir.file("idx"));
        session.startDrive = "C:";
        session.startDirectory = dir.file("idx") + "/";
    }
};

TEST_F(ViewIndexTest, ExpressionUnderTheTitleOfItsLayout) {
    auto header = [](char first, std::size_t offset, const std::string& text) {
        std::string bytes(512, '\0');
        bytes[0] = first;
        bytes.replace(offset, text.size(), text);
        return bytes;
    };
    const std::string long80 = std::string(1, '\x06') + std::string(21, 'x') + "CUSTOMER+" + std::string(49, 'E');
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        const char* title;
        std::string expression;  // as shown: the 35 columns from inner column 14
    } cases[] = {
        {"Clipper", "NAMES.NTX", header('\x06', 22, "UPPER(NAME)"), " Clipper Index ", "UPPER(NAME)"},
        {"dBASE, first byte 1", "CITY.NDX", header('\x01', 24, "CITY+NAME"), " Dbase Index ", "CITY+NAME"},
        {"first byte 0", "last.ndx", header('\x00', 16, "LAST"), " Dbase Index ", "LAST"},
        // No NUL in the 80 bytes: the bytes read, cut to the window.
        {"no NUL", "LONG.NTX", long80, " Clipper Index ", "CUSTOMER+" + std::string(26, 'E')},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("idx/" + std::string(c.file));
        writeBytes(path, c.bytes);
        // The only file in the folder is the last item of the picker.
        run(altKey('V'), "<C-PgDn><Enter> ");
        ASSERT_FALSE(console.seen.empty()) << c.what;
        const TextScreen& window = console.seen.back();
        const std::string title = c.title;
        EXPECT_EQ(screenText(window, 6, 15 + (51 - static_cast<int>(title.size())) / 2, static_cast<int>(title.size())),
                  title)
            << c.what;
        EXPECT_EQ(screenText(window, 8, 17, 13), "Expression : ") << c.what;
        std::string expression = c.expression;
        expression.resize(35, ' ');
        EXPECT_EQ(screenText(window, 8, 30, 35), expression) << c.what;
        EXPECT_EQ(window.character(8, 65), window.character(7, 65)) << c.what;  // the frame stays
        EXPECT_EQ(screenText(window, 10, 28, 25), "Press any key to continue") << c.what;
        fs::remove(path);
    }
}

TEST(ViewIndexMissing, FileGoneWhenReadShowsError17) {
    RemovingConsole console;
    Session session{console};
    tabletest::TempDir dir;
    const std::string path = dir.file("GONE.NTX");
    writeBytes(path, std::string(80, '\x06'));
    session.startDirectory = dir.path() + "/";
    console.keeping = true;
    console.addKeys("<C-PgDn><Enter> ");
    console.doomed = path;
    console.keysBefore = 2;  // removed when Enter chooses it
    viewIndex(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    bool shown = false;
    for (const std::string& screen : console.screens) {
        shown = shown || screen.find("Error reading the index file") != std::string::npos;
    }
    EXPECT_TRUE(shown) << console.dump();

    // Esc in the picker shows nothing more.
    console.screens.clear();
    console.addKeys("<Esc>");
    viewIndex(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(console.row(23), std::string(80, ' '));
}

}  // namespace
