// Scripted runs of the real binary that write new files next to what must
// survive them: the open table, the source's .cpg, the targets of links at
// the new names, and a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "script_run.h"

namespace {

namespace fs = std::filesystem;

using testfiles::readBytes;
using testfiles::TempDir;
using testfiles::writeBytes;

using e2e::ScriptRun;

// Runs tabulon with the keys on `table` in the folder, without a terminal,
// stopped after 20 seconds (a write into a FIFO would wait for ever).
ScriptRun runKeys(const TempDir& dir, const std::string& keys, const std::string& table) {
    return e2e::runLine(dir, "timeout 20 tabulon --keys '" + keys + "' --screen " + table);
}

void copySample(const TempDir& dir, const std::string& name) {
    fs::copy_file(std::string(TABULON_SOURCE_DIR) + "/samples/SAMPLE.DBF", dir.file(name));
}

// A graph saved under the name of the open table refuses it: the table stays
// a table, and the session goes on with it.
TEST(NewFilesScripted, GraphSavedOverTheOpenTableIsRefused) {
    TempDir dir;
    copySample(dir, "GS.DBF");
    const std::string table = readBytes(dir.file("GS.DBF"));
    const std::string graph = "<C-k>a<A-g><Down><Enter><Down><Down><Enter><F2>";
    // The same keys save a picture under a new name.
    ScriptRun run = runKeys(dir, graph + "pic<Enter>", "GS.DBF");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(readBytes(dir.file("PIC.GIF")).substr(0, 6), "GIF87a") << run.out << run.err;

    run = runKeys(dir, graph + "gs.dbf<Enter>Y", "GS.DBF");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readBytes(dir.file("GS.DBF")), table);

    // Keys that run out while the name is typed leave the picture unsaved.
    run = runKeys(dir, graph + "gs2", "GS.DBF");
    EXPECT_EQ(run.status, 7) << run.out << run.err;
    EXPECT_NE(run.err.find("the keys ran out at: Enter the filename to save :"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("GS2.GIF")));
}

// Copy structure and sort next to SALES.DBF, whose SALES.cpg names 1251: the
// source's .cpg is never written, and no other .cpg is made, since the new
// table's name shares it.
TEST(NewFilesScripted, SourceCodePageFileIsKept) {
    struct Case {
        const char* keys;
        const char* created;
    } cases[] = {
        {"<A-b>SALES.TAB<Enter>", "SALES.TAB"},
        {"<C-k>a<A-s><F10>sales.srt<Enter>", "SALES.SRT"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copySample(dir, "SALES.DBF");
        writeBytes(dir.file("SALES.cpg"), "1251");
        const ScriptRun run = runKeys(dir, c.keys, "SALES.DBF");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(readBytes(dir.file("SALES.cpg")), "1251") << c.keys;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string()[0] != '.') names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"SALES.DBF", c.created, "SALES.cpg"})) << c.keys;
    }
    // The sorted table reads as 1251: the information screen shows it.
    TempDir dir;
    copySample(dir, "SALES.DBF");
    writeBytes(dir.file("SALES.cpg"), "1251");
    runKeys(dir, "<C-k>a<A-s><F10>sales.srt<Enter>", "SALES.DBF");
    const ScriptRun info = runKeys(dir, "<A-i>", "SALES.SRT");
    EXPECT_NE(info.out.find("Code page : 1251"), std::string::npos) << info.out;
}

// Links at the new names, to a file or to nothing: a new file never writes
// through them. A link is replaced itself after Yes to the replace question;
// a dangling one is asked about too, and No leaves it as it was.
TEST(NewFilesScripted, LinksAtNewNamesAreNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* link;  // the name that is a link
        bool dangling;
        const char* keys;
        bool replaced;  // the link is a file of its own afterwards
    } cases[] = {
        {"the new table's .cpg", "OUT.cpg", false, "<A-b>out<Enter>y", true},
        {"copy structure", "OUT.DBF", true, "<A-b>out<Enter>n<Esc>", false},
        {"copy structure, Yes", "OUT.DBF", true, "<A-b>out<Enter>y", true},
        {"sort", "OUT.DBF", true, "<C-k>a<A-s><F10>out<Enter>n<Esc>", false},
        {"sort, Yes", "OUT.DBF", false, "<C-k>a<A-s><F10>out<Enter>y", true},
        {"text export", "OUT.TXT", true, "<C-k>a<Esc>sout.txt<Enter>n<Esc>", false},
        {"text export, Yes", "OUT.TXT", false, "<C-k>a<Esc>sout.txt<Enter>y", true},
        {"graph", "OUT.GIF", true, "<C-k>a<A-g><Down><Enter><Down><Down><Enter><F2>out<Enter>n", false},
        {"graph, Yes", "OUT.GIF", false, "<C-k>a<A-g><Down><Enter><Down><Down><Enter><F2>out<Enter>y", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copySample(dir, "SALES.DBF");
        writeBytes(dir.file("SALES.cpg"), "1251");
        if (!c.dangling) writeBytes(dir.file("TARGET"), "target");
        fs::create_symlink(dir.file("TARGET"), dir.file(c.link));
        const ScriptRun run = runKeys(dir, c.keys, "SALES.DBF");
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out << run.err;
        if (c.dangling) {
            EXPECT_FALSE(fs::exists(dir.file("TARGET"))) << c.what;
        } else {
            EXPECT_EQ(readBytes(dir.file("TARGET")), "target") << c.what;
        }
        EXPECT_EQ(fs::is_symlink(dir.file(c.link)), !c.replaced) << c.what << "\n" << run.out << run.err;
        if (c.replaced) {
            EXPECT_TRUE(fs::is_regular_file(dir.file(c.link))) << c.what;
        }
    }
}

// Exporting text to the name of a FIFO is refused at once instead of waiting
// for a reader; the FIFO stays.
TEST(NewFilesScripted, TextExportToAFifoIsRefused) {
    TempDir dir;
    copySample(dir, "SALES.DBF");
    ASSERT_EQ(::mkfifo(dir.file("PIPE").c_str(), 0644), 0);
    const ScriptRun run = runKeys(dir, "<C-k>a<Esc>spipe<Enter>", "SALES.DBF");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Error openning the file"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(fs::is_fifo(dir.file("PIPE")));
}

}  // namespace
