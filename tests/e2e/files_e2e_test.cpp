// Sorting end to end: the editor in tmux sorts a table by a field into a new
// table, which another DBF reader reads in that order.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/temp_dir.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using testfiles::runCommand;
using testfiles::TempDir;

TEST(FilesEndToEnd, AltSSortsByCityIntoANewTable) {
    SKIP_WITHOUT_TMUX();
    std::string output;
    if (!runCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", output)) {
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    TempDir dir;
    fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
    TmuxOptions options;
    options.args = {"people.dbf"};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();

    // The whole table as the block, then Alt-S: CITY (the second field) as
    // the key, and the new table's name.
    session.sendKeys({"C-k", "a", "M-s"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Down", "Enter", "F10"});
    ASSERT_TRUE(session.waitForGone(" Fields ")) << session.screenText();
    ASSERT_TRUE(session.waitFor(" Save the sorted database as ")) << session.screenText();
    session.sendText("bycity");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForGone(" Save the sorted database as ")) << session.screenText();
    ASSERT_TRUE(session.waitForGone("Sorting... Please Wait.")) << session.screenText();
    session.sendKeys({"F10"});
    ASSERT_EQ(session.waitForExit(), 0);

    ASSERT_TRUE(fs::exists(dir.file("BYCITY.DBF")));
    const std::string script = "import sys, dbfread\n"
                               "for r in dbfread.DBF(sys.argv[1]): print(r['CITY'], r['NAME'])\n";
    ASSERT_TRUE(runCommand("/usr/bin/python3 -c \"" + script + "\" " + dir.file("BYCITY.DBF"), output)) << output;
    // Equal cities keep the table's order; Miller, deleted, is not read.
    EXPECT_EQ(output,
              "Austin Brown\nAustin Moore\nBoston Smith\nBoston Wilson\nDenver jones\nDenver Garcia\n"
              "Seattle Davis\n");
}

}  // namespace
