// Scripted runs through the real binary, without a terminal: the worked
// examples of the README's "Scripting" section, run as they are written
// there, and the command line's answers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "script_run.h"
#include "../table/table_test_support.h"
#include "app/commands.h"

namespace {

namespace fs = std::filesystem;

using testfiles::readBytes;
using testfiles::TempDir;
using testfiles::writeBytes;

using e2e::runLine;
using e2e::ScriptRun;

// The README holds the line word for word.
void expectInReadme(const std::string& line) {
    const std::string readme = readBytes(std::string(TABULON_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find(line), std::string::npos) << "README.md lacks: " << line;
}

// A copy of the sample table in a fresh folder.
void copySample(const TempDir& dir) {
    fs::copy_file(std::string(TABULON_SOURCE_DIR) + "/samples/SAMPLE.DBF", dir.file("SAMPLE.DBF"));
}

TEST(ScriptingExamples, ExportABlockAsText) {
    const std::string line = "tabulon --keys '<C-k>a<Esc>sSAMPLE.TXT<Enter>' SAMPLE.DBF";
    expectInReadme(line);
    TempDir dir;
    copySample(dir);
    const std::string before = readBytes(dir.file("SAMPLE.DBF"));
    const ScriptRun run = runLine(dir, line);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    // The live records' stored characters, fields one blank apart, CR LF.
    const std::string oracle =
        "import sys\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "n, h, r = int.from_bytes(b[4:8], 'little'), int.from_bytes(b[8:10], 'little'), "
        "int.from_bytes(b[10:12], 'little')\n"
        "widths = [b[32 + 32 * i + 16] for i in range((h - 33) // 32)]\n"
        "for k in range(n):\n"
        "    record = b[h + k * r:h + (k + 1) * r]\n"
        "    if record[:1] == b'*': continue\n"
        "    at, parts = 1, []\n"
        "    for w in widths: parts.append(record[at:at + w]); at += w\n"
        "    sys.stdout.buffer.write(b' '.join(parts) + b'\\r\\n')\n";
    writeBytes(dir.file("oracle.py"), oracle);
    std::string expected;
    ASSERT_TRUE(testfiles::runCommand("/usr/bin/python3 " + dir.file("oracle.py") + " " + dir.file("SAMPLE.DBF"),
                                      expected));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(readBytes(dir.file("SAMPLE.TXT")), expected);
    EXPECT_EQ(readBytes(dir.file("SAMPLE.DBF")), before);
}

// A name ending in .csv: the README's example writes CSV that Python's csv
// module reads back as dbfread reads the table (live records, values trimmed,
// dates as YYYY-MM-DD).
TEST(ScriptingExamples, ExportABlockAsCsv) {
    const std::string line = "tabulon --keys '<C-k>a<Esc>sSAMPLE.CSV<Enter>' SAMPLE.DBF";
    expectInReadme(line);
    TempDir dir;
    copySample(dir);
    const ScriptRun run = runLine(dir, line);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string compare =
        "import csv, sys, dbfread\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "table = dbfread.DBF(sys.argv[2])\n"
        "def same(text, value):\n"
        "    if value is None: return text in ('', '?')\n"
        "    if isinstance(value, bool): return (text in 'TtYy') == value and text != ''\n"
        "    if isinstance(value, (int, float)): return float(text) == value\n"
        "    if hasattr(value, 'isoformat'): return text == value.isoformat()\n"
        "    return text == value.rstrip()\n"
        "records = list(table)\n"
        "bad = [i for i, (row, r) in enumerate(zip(rows[1:], records))\n"
        "       if not all(same(t, r[f]) for t, f in zip(row, table.field_names))]\n"
        "print(rows[0] == table.field_names, len(rows) - 1 == len(records), bad[:3])\n";
    writeBytes(dir.file("compare.py"), compare);
    std::string out;
    ASSERT_TRUE(testfiles::runCommand(
        "/usr/bin/python3 " + dir.file("compare.py") + " " + dir.file("SAMPLE.CSV") + " " + dir.file("SAMPLE.DBF"),
        out));
    EXPECT_EQ(out, "True True []\n");
    const std::string csv = readBytes(dir.file("SAMPLE.CSV"));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "NAME,CITY,DEPT,AGE,SALARY,RATING,HIRED,ACTIVE");
}

TEST(ScriptingExamples, SortATableByAFieldIntoANewTable) {
    if (!tabletest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    const std::string line = "tabulon --keys '<C-k>a<A-s><Down><Enter><F10>BYCITY<Enter>' SAMPLE.DBF";
    expectInReadme(line);
    TempDir dir;
    copySample(dir);
    const ScriptRun run = runLine(dir, line);
    EXPECT_EQ(run.status, 0) << run.err;

    // Every record of the table, in the order of the city, case aside.
    const std::string check =
        "import sys, dbfread\n"
        "old, new = (dbfread.DBF(p, load=True) for p in sys.argv[1:3])\n"
        "cities = [r['CITY'].upper() for r in new]\n"
        "print(new.header.numrecords == old.header.numrecords, cities == sorted(cities),\n"
        "      sorted(map(str, old.records)) == sorted(map(str, new.records)))\n";
    writeBytes(dir.file("check.py"), check);
    std::string output;
    ASSERT_TRUE(testfiles::runCommand("/usr/bin/python3 " + dir.file("check.py") + " " + dir.file("SAMPLE.DBF") +
                                          " " + dir.file("BYCITY.DBF"),
                                      output))
        << output;
    EXPECT_EQ(output, "True True True\n");
}

TEST(ScriptingExamples, PrintTheInformationOfATable) {
    const std::string line = "TABULON_PRINTER=info.txt tabulon --keys '<A-p>' SAMPLE.DBF";
    expectInReadme(line);
    TempDir dir;
    copySample(dir);
    const ScriptRun run = runLine(dir, line);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string printed = readBytes(dir.file("info.txt"));
    for (const char* text : {"Tabulon File Information", "Filename       : SAMPLE.DBF\r\n",
                             "Records        : 200\r\n", "ACTIVE   L         1      0\r\n"}) {
        EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
    }
    EXPECT_EQ(printed.back(), '\f');
}

TEST(ScriptingCommandLine, AnswersWithoutATerminal) {
    struct Case {
        const char* line;
        const char* input;  // standard input
        int status;
        const char* out;  // in standard output ("": nothing at all)
        const char* err;  // standard error starts so
        bool configured;  // the configuration file was made: the program ran
    } cases[] = {
        {"tabulon --keys '<A-i>' --screen SAMPLE.DBF", "", 0, " Tabulon Information Screen ", "", true},
        {"tabulon --keys '<A-i>' SAMPLE.DBF", "", 0, "", "", true},
        {"tabulon --keys-file - --screen SAMPLE.DBF", "<A-i>\n<PgDn>\n", 0, "  8         ACTIVE", "", true},
        {"tabulon --keys '' --screen nosuch", "", 2, "No such file in the disk", "", true},
        {"tabulon --keys 'ab<F10' --screen SAMPLE.DBF", "", 0, "Total : 200", "", true},
        {"tabulon --keys 'ab<Nope>' SAMPLE.DBF", "", 1, "", "tabulon: unknown key <Nope>\n", false},
        {"tabulon --keys-file nosuch.keys SAMPLE.DBF", "", 1, "", "tabulon: cannot read the key file nosuch.keys",
         false},
        {"tabulon SAMPLE.DBF --keys", "", 1, "", "tabulon: option --keys needs a value\nUsage:", false},
        {"tabulon --screen SAMPLE.DBF", "", 1, "", "tabulon: --screen needs --keys or --keys-file\nUsage:", false},
        // Only a regular file or standard input of at most 16 MiB is read.
        {"tabulon --keys-file . SAMPLE.DBF", "", 1, "", "tabulon: the key file . is not a regular file\n", false},
        {"tabulon --keys-file /dev/zero SAMPLE.DBF", "", 1, "", "tabulon: the key file /dev/zero is not a regular file\n",
         false},
        {"sh -c 'yes | tabulon --keys-file - SAMPLE.DBF'", "", 1, "",
         "tabulon: the key script on standard input is longer than 16 MiB\n", false},
        // Keys running out at a prompt: the "Get File" prompt of start-up.
        {"tabulon --keys 'SAM' --screen", "", 7, " Get File ", "tabulon: the keys ran out at: Name of file to READ\n",
         true},
        // "--" ends the options: a table whose name begins with dashes.
        {"sh -c 'cp SAMPLE.DBF ./--odd.dbf && exec tabulon --keys \"<A-i>\" --screen -- --odd.dbf'", "", 0,
         " Tabulon Information Screen ", "", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copySample(dir);
        const std::string before = readBytes(dir.file("SAMPLE.DBF"));
        const ScriptRun run = runLine(dir, c.line, c.input);
        EXPECT_EQ(run.status, c.status) << c.line << "\n" << run.err;
        if (std::string(c.out).empty()) {
            EXPECT_EQ(run.out, "") << c.line;
        } else {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << c.line << "\n" << run.out;
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 25) << c.line;
        }
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.line << "\n" << run.err;
        EXPECT_EQ(fs::exists(dir.file(".config/tabulon/TABULON.CFG")), c.configured) << c.line;
        EXPECT_EQ(readBytes(dir.file("SAMPLE.DBF")), before) << c.line;
    }
}

// A table without records named on the command line, as copy structure
// makes them: the question whether to append a record comes first. Yes with a
// record typed keeps it (dbfread reads it back); Yes with nothing appended,
// No and Cancel refuse the table as before, ending start-up with status 4
// and the file untouched. A read-only table is refused without the question,
// and a script that ends at the question ends with status 7.
TEST(ScriptingEmptyTable, TheFirstRecordOrTheRefusal) {
    const std::vector<tabletest::FieldSpec> people = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};
    const std::vector<tabletest::FieldSpec> readOnly = {{"NAME", 'C', 10}, {"ID", 'I', 4}};  // I is never written
    const std::string refused = "No record is present in the database";
    const std::string question = "Do you want to append a record?";
    struct Case {
        const char* label;
        const std::vector<tabletest::FieldSpec>* fields;
        const char* keys;
        int status;
        std::string shown;  // on the last screen
        std::string err;
    } cases[] = {
        {"Yes, a record typed", &people, "yJONES<Down>42<F10><Esc><F10>", 0, "Total : 1", ""},
        {"Yes, then Esc", &people, "y<Esc>", 4, refused, ""},
        {"No", &people, "n", 4, refused, ""},
        {"Cancel", &people, "c", 4, refused, ""},
        {"read only", &readOnly, "", 4, refused, ""},
        {"keys running out", &people, "", 7, question,
         "tabulon: the keys ran out at: The file has no records Do you want to append a record?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string empty = tabletest::tableBytes(*c.fields, {});
        writeBytes(dir.file("EMPTY.DBF"), empty);
        const ScriptRun run = runLine(dir, std::string("tabulon --screen --keys '") + c.keys + "' EMPTY.DBF");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
        // Read only: refused without being asked.
        if (c.fields == &readOnly) {
            EXPECT_EQ(run.out.find(question), std::string::npos) << run.out;
        }
        if (c.status != 0) {
            EXPECT_EQ(readBytes(dir.file("EMPTY.DBF")), empty);
            continue;
        }
        if (!tabletest::haveDbfread()) continue;
        std::string records;
        ASSERT_TRUE(testfiles::runCommand(
            "/usr/bin/python3 -c 'import sys, dbfread; print([tuple(r.values()) for r in dbfread.DBF(sys.argv[1])])' " +
                dir.file("EMPTY.DBF"),
            records));
        EXPECT_EQ(records, "[('JONES', 42)]\n");
    }
}

// The README's export example run twice: the second run meets the question
// whether to replace the text file, and the keys run out there.
TEST(ScriptingEndings, KeysRunningOutAtAQuestionEndTheRunWithStatus7) {
    const std::string line = "tabulon --keys '<C-k>a<Esc>sSAMPLE.TXT<Enter>' SAMPLE.DBF";
    TempDir dir;
    copySample(dir);
    ASSERT_EQ(runLine(dir, line).status, 0);
    writeBytes(dir.file("SAMPLE.TXT"), "the first run's text, to be kept\n");
    const ScriptRun again = runLine(dir, line);
    EXPECT_EQ(again.status, 7);
    EXPECT_EQ(again.err, "tabulon: the keys ran out at: The file SAMPLE.TXT is already exist Do you want to replace it?\n");
    EXPECT_EQ(readBytes(dir.file("SAMPLE.TXT")), "the first run's text, to be kept\n");
    // Answered, the same run ends as the user's quitting does.
    const ScriptRun answered = runLine(dir, "tabulon --keys '<C-k>a<Esc>sSAMPLE.TXT<Enter>y' SAMPLE.DBF");
    EXPECT_EQ(answered.status, 0) << answered.err;
    EXPECT_EQ(answered.err, "");
    EXPECT_NE(readBytes(dir.file("SAMPLE.TXT")), "the first run's text, to be kept\n");
}

// A changed table whose end-of-file byte cannot be written when it is
// closed: the file may not grow (RLIMIT_FSIZE at its size, SIGXFSZ ignored
// so that the write fails instead of killing the program). However the run
// comes to the close, it ends with status 6 and the error on standard error.
TEST(ScriptingEndings, ATableThatCannotBeClosedCleanlyEndsWithStatus6) {
    const std::string capped =
        "/usr/bin/python3 -c 'import os, resource, signal, sys; "
        "signal.signal(signal.SIGXFSZ, signal.SIG_IGN); "
        "size = os.path.getsize(\"SAMPLE.DBF\"); "
        "resource.setrlimit(resource.RLIMIT_FSIZE, (size, size)); "
        "os.execvp(sys.argv[1], sys.argv[1:])' ";
    struct Case {
        const char* what;
        const char* keys;
        const char* err;
    } cases[] = {
        // Ran out in the editor: the tables are closed without a box.
        {"ran out", "<Enter>Z<F10>", "tabulon: Error writing the database file\n"},
        // F10: the error box takes the last key, or the keys run out at it.
        {"quit, box answered", "<Enter>Z<F10><F10>x", "tabulon: Error writing the database file\n"},
        {"quit, box open", "<Enter>Z<F10><F10>", "tabulon: Error writing the database file\n"},
        // A prompt open when the keys ran out: both are said, the failed close decides.
        {"prompt", "<Enter>Z<F10><C-j>", "tabulon: the keys ran out at: Enter record no.\n"
                                          "tabulon: Error writing the database file\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copySample(dir);
        // The configuration file is made by a run of its own, without the cap.
        ASSERT_EQ(runLine(dir, "tabulon --keys '<F10>' SAMPLE.DBF").status, 0);
        const std::string before = readBytes(dir.file("SAMPLE.DBF"));
        const ScriptRun run = runLine(dir, capped + "tabulon --keys '" + c.keys + "' SAMPLE.DBF");
        EXPECT_EQ(run.status, 6) << c.what << "\n" << run.err;
        EXPECT_EQ(run.err, c.err) << c.what;
        const std::string after = readBytes(dir.file("SAMPLE.DBF"));
        EXPECT_EQ(after.size(), before.size()) << c.what;  // the cap held
        EXPECT_NE(after, before) << c.what;                 // the record was written
    }
}

}  // namespace
