// One table and more than one program, end to end: two editors in tmux
// appending to the same table, an append that runs into the file-size limit
// in a scripted run, and the flush of a changed table when it is closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "../table/table_test_support.h"
#include "script_run.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using testfiles::readBytes;
using testfiles::runCommand;
using testfiles::TempDir;
using testfiles::writeBytes;

// A table of `count` records with one field NAME C `length`, record n
// holding "Rn".
std::string namesTable(int count, int length = 8) {
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n) records.push_back(" R" + std::to_string(n));
    return tabletest::tableBytes({{"NAME", 'C', length}}, records);
}

// What /usr/bin/python3 dbfread reads: the header's count, then every
// record's NAME, the deleted ones too.
std::string dbfreadNames(const std::string& path) {
    const std::string script = "import dbfread, sys\n"
                               "t = dbfread.DBF(sys.argv[1])\n"
                               "print(t.header.numrecords)\n"
                               "for r in list(t) + list(t.deleted): print(r['NAME'])\n";
    std::string output;
    if (!runCommand("/usr/bin/python3 -c " + tabletest::shellQuote(script) + " " + tabletest::shellQuote(path),
                    output)) {
        return "(dbfread failed) " + output;
    }
    return output;
}

// Runs a shell line in the folder without a terminal, the build's program
// first on PATH; the shell's wait status.
using e2e::runLine;

TmuxOptions editor(const TempDir& dir, const std::string& table) {
    TmuxOptions options;
    options.args = {table};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    return options;
}

}  // namespace

// Two copies of the editor on one table, both in the middle of appending:
// A appends AAAA, then B appends BBBB; both quit. Neither record is lost, and
// A's window shows B's record once a key is pressed there.
TEST(TwoEditors, AppendingToOneTableLosesNothing) {
    SKIP_WITHOUT_TMUX();
    if (!tabletest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    TempDir dir;
    writeBytes(dir.file("PEOPLE.DBF"), namesTable(5));
    TmuxSession a(editor(dir, "PEOPLE.DBF"));
    TmuxSession b(editor(dir, "PEOPLE.DBF"));
    ASSERT_TRUE(a.waitFor("Total : 5")) << a.screenText();
    ASSERT_TRUE(b.waitFor("Total : 5")) << b.screenText();

    a.sendKeys({"M-a"});
    ASSERT_TRUE(a.waitFor("F10-Next")) << a.screenText();
    a.sendText("AAAA");
    b.sendKeys({"M-a"});
    ASSERT_TRUE(b.waitFor("F10-Next")) << b.screenText();
    b.sendText("BBBB");

    a.sendKeys({"F10", "Escape"});
    ASSERT_TRUE(a.waitFor("F4-Mark Beg")) << a.screenText();
    ASSERT_TRUE(a.waitFor("Total : 6")) << a.screenText();
    b.sendKeys({"F10", "Escape"});
    ASSERT_TRUE(b.waitFor("F4-Mark Beg")) << b.screenText();
    EXPECT_TRUE(b.waitFor("Total : 7")) << b.screenText();
    EXPECT_TRUE(b.waitFor("AAAA")) << b.screenText();
    EXPECT_TRUE(b.waitFor("BBBB")) << b.screenText();

    // A learns of B's record at its next key.
    a.sendKeys({"Down"});
    EXPECT_TRUE(a.waitFor("Total : 7")) << a.screenText();
    EXPECT_TRUE(a.waitFor("BBBB")) << a.screenText();

    a.sendKeys({"F10"});
    EXPECT_EQ(a.waitForExit(), 0);
    b.sendKeys({"F10"});
    EXPECT_EQ(b.waitForExit(), 0);
    EXPECT_EQ(dbfreadNames(dir.file("PEOPLE.DBF")), "7\nR1\nR2\nR3\nR4\nR5\nAAAA\nBBBB\n");
}

// An append that the file-size limit (ulimit -f) cuts short fails as on a
// full disk: the program goes on, says so, and ends normally; the table is
// whole, without the record.
TEST(FileSizeLimit, AnAppendPastTheLimitIsUndoneAndReported) {
    TempDir dir;
    // The shell's unit for ulimit -f: what a write of 2000 bytes leaves under
    // a limit of one unit.
    runLine(dir, "sh -c 'ulimit -f 1; head -c 2000 /dev/zero > probe'");
    const std::size_t unit = readBytes(dir.file("probe")).size();
    ASSERT_TRUE(unit == 512 || unit == 1024) << unit;
    // Records of 30 bytes after a header of 65; the limit falls inside the
    // next record, which the append writes over the end-of-file byte.
    const int records = static_cast<int>((unit - 66) / 30);
    const std::string before = namesTable(records, 29);
    ASSERT_LE(before.size(), unit);
    ASSERT_GT(before.size() - 1 + 30, unit);
    writeBytes(dir.file("T.DBF"), before);

    // Alt-A, a record typed, F10 appends it (and fails), Enter closes the
    // message, F10 quits.
    const e2e::ScriptRun run = runLine(dir, "sh -c 'ulimit -f 1; exec tabulon --keys \"<A-a>NEW<F10><Enter><F10>\" T.DBF'");
    ASSERT_NE(run.status, -1);
    EXPECT_NE(run.status, 128 + SIGXFSZ) << "ended by SIGXFSZ";
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string after = readBytes(dir.file("T.DBF"));
    EXPECT_EQ(tabletest::get32(after, 4), static_cast<std::uint32_t>(records));
    EXPECT_EQ(after.substr(0, before.size() - 1).substr(12), before.substr(0, before.size() - 1).substr(12));
    EXPECT_EQ(after.substr(before.size() - 1), "\x1A\x1A");  // the old end byte and the one closing adds
    if (tabletest::haveDbfread()) {
        std::string expected = std::to_string(records) + "\n";
        for (int n = 1; n <= records; ++n) expected += "R" + std::to_string(n) + "\n";
        EXPECT_EQ(dbfreadNames(dir.file("T.DBF")), expected);
    }
}

// Closing a changed table flushes it to the disk; closing one only read
// does not touch it.
TEST(Durability, AChangedTableIsFlushedWhenClosed) {
    TempDir dir;
    if (runLine(dir, "strace -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot run here";
    struct Case {
        const char* keys;
        bool flushed;
    } cases[] = {
        {"<A-a>NEW<F10><Esc><F10>", true},
        {"<C-u><F10>", true},
        {"<Down><F10>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        writeBytes(dir.file("T.DBF"), namesTable(5));
        const e2e::ScriptRun run =
            // LeakSanitizer cannot run under ptrace: the sanitizer build traces
            // without its leak check.
            runLine(dir, std::string("ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=fsync,fdatasync -o trace.txt "
                                     "tabulon --keys '") +
                             c.keys + "' T.DBF");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string trace = readBytes(dir.file("trace.txt"));
        EXPECT_EQ(trace.find("T.DBF>) = 0") != std::string::npos, c.flushed) << trace;
    }
}
