// Editing, deletion marks and block printing end to end: the editor in tmux
// on tables of its own, the table read back by another DBF reader, and the
// printed block read back from a print destination file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using testfiles::readBytes;
using testfiles::TempDir;
using testfiles::runCommand;
using testfiles::writeBytes;

bool haveDbfread() {
    std::string output;
    return runCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", output);
}

// A table of `count` records with one field, NUMBER C 6 holding the record
// number.
std::string numberedTable(int count) {
    std::string bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[1] = 124;
    bytes[2] = 5;
    bytes[3] = 6;
    for (int i = 0; i < 4; ++i) bytes[4 + static_cast<std::size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    bytes[8] = 65;  // header: 32 + 32 + 1
    bytes[10] = 7;  // record: flag + 6
    std::string descriptor(32, '\0');
    descriptor.replace(0, 6, "NUMBER");
    descriptor[11] = 'C';
    descriptor[16] = 6;
    bytes += descriptor;
    bytes += '\x0D';
    for (int n = 1; n <= count; ++n) {
        char record[16];
        std::snprintf(record, sizeof record, " %-6d", n);
        bytes += record;
    }
    bytes += '\x1A';
    return bytes;
}

// The status row (screen row 4).
std::string statusRow(const TmuxSession& session) {
    const std::vector<std::string> screen = session.screen();
    return screen.size() > 4 ? screen[4] : std::string();
}

// Waits until the file ends with `tail` or the time is up.
bool waitForFileEnding(const std::string& path, const std::string& tail) {
    for (int i = 0; i < 200; ++i) {
        const std::string bytes = readBytes(path);
        if (bytes.size() >= tail.size() && bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class EditEndToEnd : public ::testing::Test {
protected:
    TmuxOptions editor(const std::string& table, std::vector<std::pair<std::string, std::string>> env = {}) {
        TmuxOptions options;
        options.args = {table};
        options.env = std::move(env);
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
        options.workingDirectory = dir.path();
        return options;
    }

    TempDir dir;
};

TEST_F(EditEndToEnd, AppendTwoEditOneDeleteOneAndAnotherReaderSeesIt) {
    SKIP_WITHOUT_TMUX();
    if (!haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
    TmuxSession session(editor("people.dbf"));
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();

    // Two records appended: NAME, CITY, AGE, SALARY passed over (left blank:
    // the form writes only what is typed), BORN as MM/DD/YY, ACTIVE; the
    // second with three fields, the others never visited and left blank.
    session.sendKeys({"M-a"});
    ASSERT_TRUE(session.waitFor("F10-Next")) << session.screenText();
    session.sendText("Ann");
    session.sendKeys({"Enter"});
    session.sendText("Oslo");
    session.sendKeys({"Enter"});
    session.sendText("30");
    session.sendKeys({"Enter", "Enter"});
    session.sendText("070490");
    session.sendKeys({"Enter"});
    session.sendText("T");
    session.sendKeys({"F10"});
    session.sendText("Bob");
    session.sendKeys({"Enter"});
    session.sendText("Rome");
    session.sendKeys({"Enter"});
    session.sendText("41");
    // F10 appends and offers the next blank record; Esc ends appending.
    session.sendKeys({"F10", "Escape"});
    ASSERT_TRUE(session.waitFor("F4-Mark Beg")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Total : 10")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Bob")) << session.screenText();

    // Record 1 edited: its name replaced (Ctrl-T takes the word away).
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("F10-End")) << session.screenText();
    session.sendKeys({"C-t"});
    session.sendText("Zed");
    session.sendKeys({"F10"});
    ASSERT_TRUE(session.waitFor("F4-Mark Beg")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Zed")) << session.screenText();

    // Record 2 marked deleted; "Del" follows it on the status row.
    session.sendKeys({"Down", "C-u"});
    ASSERT_TRUE(session.waitFor("Current : 2    Del")) << session.screenText();
    session.sendKeys({"Up"});
    ASSERT_TRUE(session.waitFor("Current : 1    ")) << session.screenText();
    EXPECT_EQ(statusRow(session).find("Del"), std::string::npos) << statusRow(session);

    session.sendKeys({"F10"});
    ASSERT_EQ(session.waitForExit(), 0);

    const std::string script =
        "import dbfread\n"
        "t = dbfread.DBF('" + dir.file("people.dbf") + "')\n"
        "print('count', t.header.numrecords)\n"
        "for r in t: print('|'.join(str(v) for v in r.values()))\n"
        "for r in t.deleted: print('deleted ' + '|'.join(str(v) for v in r.values()))\n";
    writeBytes(dir.file("read.py"), script);
    std::string output;
    ASSERT_TRUE(runCommand("/usr/bin/python3 " + dir.file("read.py"), output)) << output;
    EXPECT_EQ(output,
              "count 10\n"
              "Zed|Boston|42|5123.5|1982-03-15|True\n"
              "Brown|Austin|58|7300.25|1966-07-30|True\n"
              "Davis|Seattle|47|6250.0|1977-12-24|False\n"
              "Garcia|Denver|33|4800.75|1991-05-05|True\n"
              "Wilson|Boston|61|8100.0|1963-09-18|True\n"
              "Moore|Austin|25|3100.5|1999-02-28|False\n"
              "Ann|Oslo|30|None|1990-07-04|True\n"
              "Bob|Rome|41|None|None|None\n"
              "deleted jones|Denver|35|4100.0|1989-11-02|False\n"
              "deleted Miller|Boston|29|3999.99|1995-01-09|True\n");
}

// What the printer receives for the block of records first..last of the
// numbered table: pages of 55 records, each headed with its number and the
// column titles, nine line ends after a full page, a form feed at the end;
// every line end as carriage return and line feed.
std::string printedBlock(int first, int last) {
    std::string titles = "Rec No.   NUMBER";
    titles.resize(299, ' ');
    std::string text;
    int page = 1;
    int line = 1;
    for (int n = first; n <= last; ++n) {
        if (line == 1) {
            text += "Tabulon" + std::string(61, ' ') + "PAGE : " + std::to_string(page) + "\r\n\r\n";
            text += titles + "\r\n";
        }
        char record[32];
        std::snprintf(record, sizeof record, " %-7d  %-6d\r\n", n, n);
        text += record;
        if (line == 55) {
            for (int i = 0; i < 9; ++i) text += "\r\n";
            ++page;
            line = 0;
        }
        ++line;
    }
    return text + "\f";
}

TEST_F(EditEndToEnd, PrintingABlockOfSixtyRecordsToAFile) {
    SKIP_WITHOUT_TMUX();
    writeBytes(dir.file("SEVENTY.DBF"), numberedTable(70));
    const std::string printed = dir.file("printed.prn");
    TmuxSession session(editor("SEVENTY.DBF", {{"TABULON_PRINTER", printed}}));
    ASSERT_TRUE(session.waitFor("Total : 70")) << session.screenText();
    // Records 6-65: F4 on record 6, F5 on record 65 (reached with Ctrl-J).
    session.sendKeys({"Down", "Down", "Down", "Down", "Down", "F4", "C-j"});
    ASSERT_TRUE(session.waitFor("Enter record no.")) << session.screenText();
    session.sendText("65");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Current : 65")) << session.screenText();
    session.sendKeys({"F5", "C-k", "p"});
    ASSERT_TRUE(waitForFileEnding(printed, "\f")) << readBytes(printed);

    const std::string bytes = readBytes(printed);
    EXPECT_EQ(bytes, printedBlock(6, 65));
    // Two pages: records 6-60 on the first, 61-65 on the second, which is
    // headed with its number; nothing after the form feed.
    const std::size_t second = bytes.find("PAGE : 2\r\n");
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(bytes.find("\r\n 60      "), second);
    EXPECT_GT(bytes.find("\r\n 61      "), second);
    EXPECT_EQ(bytes.find("PAGE : 3"), std::string::npos);
    EXPECT_EQ(bytes.find('\f'), bytes.size() - 1);

    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(EditEndToEnd, AFailingPrintDestinationAsksAndAbortStopsThePrinting) {
    SKIP_WITHOUT_TMUX();
    writeBytes(dir.file("SIXTY.DBF"), numberedTable(60));
    // A folder that is not there yet: the destination cannot be opened.
    const std::string printed = dir.file("spool/printed.prn");
    TmuxSession session(editor("SIXTY.DBF", {{"TABULON_PRINTER", printed}}));
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    session.sendKeys({"C-k", "a", "C-k", "p"});
    ASSERT_TRUE(session.waitFor("Error Writing to Printer")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Enter R or A :")) << session.screenText();
    // Retry while the destination still fails asks again.
    session.sendKeys({"r"});
    ASSERT_TRUE(session.waitFor("Error Writing to Printer")) << session.screenText();
    session.sendKeys({"a"});
    ASSERT_TRUE(session.waitForGone("Error Writing to Printer")) << session.screenText();
    ASSERT_TRUE(session.waitFor("F4-Mark Beg")) << session.screenText();
    // Once the folder exists, nothing more arrives: the job was given up.
    fs::create_directories(dir.file("spool"));
    ASSERT_TRUE(session.waitForStable(TmuxSession::Timeout{500})) << session.screenText();
    EXPECT_FALSE(fs::exists(printed));
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
