// Code pages and UTF-8 file names end to end: the editor in tmux shows tables
// of other code pages in their own characters, lists, opens and types into a
// table with a non-ASCII name, and shows a table it may not write as
// read-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/read_only_folder.h"
#include "../support/temp_dir.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using testfiles::readBytes;
using testfiles::TempDir;

const std::string kTables = std::string(TABULON_SOURCE_DIR) + "/tests/data/codepages/";

class CodePageEndToEnd : public ::testing::Test {
protected:
    TmuxOptions editor(std::vector<std::string> args) {
        TmuxOptions options;
        options.args = std::move(args);
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
        options.workingDirectory = dir.path();
        return options;
    }

    TempDir dir;
};

}  // namespace

TEST_F(CodePageEndToEnd, TablesShowInTheirOwnCharacters) {
    SKIP_WITHOUT_TMUX();
    fs::copy_file(kTables + "W1252.DBF", dir.file("W1252.DBF"));
    fs::copy_file(kTables + "CYR866.DBF", dir.file("CYR866.DBF"));
    TmuxSession session(editor({"W1252.DBF"}));
    ASSERT_TRUE(session.waitFor("Total : 3")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Müller")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Ørsted")) << session.screenText();
    EXPECT_TRUE(session.waitFor("5 €")) << session.screenText();
    // The second table through the "Get File" prompt.
    session.sendKeys({"F3"});
    ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
    session.sendText("cyr866");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("Пушкин")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Ёлка")) << session.screenText();
    // Alt-I: the information screen names the code page.
    session.sendKeys({"M-i"});
    EXPECT_TRUE(session.waitFor("Code page : 866")) << session.screenText();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForGone("Code page : 866")) << session.screenText();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(CodePageEndToEnd, ANonAsciiFileNameIsListedOpenedAndTyped) {
    SKIP_WITHOUT_TMUX();
    const std::string path = dir.file("café.dbf");
    fs::copy_file(kTables + "W1252.DBF", path);
    {
        TmuxSession session(editor({}));
        ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
        // Listed in the picker (files come after the folders), and opened.
        session.sendKeys({"Down"});
        ASSERT_TRUE(session.waitFor("café.dbf")) << session.screenText();
        session.sendKeys({"C-NPage", "Enter"});
        ASSERT_TRUE(session.waitFor("Total : 3")) << session.screenText();
        // The status row shows the name in its own characters (in capitals,
        // or as the file has it).
        const std::string status = session.screen().at(4);
        EXPECT_NE(status.find("é."), std::string::npos) << status;
        // é typed into the first record's name.
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor("F10-End")) << session.screenText();
        session.sendText("é");
        session.sendKeys({"F10"});
        EXPECT_TRUE(session.waitFor("éüller")) << session.screenText();
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForExit(), 0);
    }
    const std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 104u);
    EXPECT_EQ(bytes.substr(98, 6), "\xE9\xFCller");  // é and ü in 1252

    // Typed at the prompt in capitals, the name finds the file all the same.
    TmuxSession session(editor({}));
    ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
    session.sendText("CAFÉ");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("éüller")) << session.screenText();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(CodePageEndToEnd, AnUnwritableTableOpensReadOnly) {
    SKIP_WITHOUT_TMUX();
    const std::string folder = dir.file("ro");
    fs::create_directory(folder);
    const testfiles::ReadOnlyFolder readOnly(folder, kTables + "CYR866.DBF", "CYR866.DBF");
    if (readOnly.path().empty()) GTEST_SKIP() << "no read-only file system can be mounted here";
    const std::string original = readBytes(readOnly.path());
    TmuxSession session(editor({"ro/CYR866.DBF"}));
    ASSERT_TRUE(session.waitFor("ro/CYR866.DBF [R/O]")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Пушкин")) << session.screenText();
    session.sendKeys({"C-u"});
    EXPECT_TRUE(session.waitFor("The file is read only")) << session.screenText();
    session.sendKeys({"Enter", "Enter"});
    EXPECT_TRUE(session.waitFor("The file is read only")) << "editing is refused too";
    session.sendKeys({"Enter", "F10"});
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(readBytes(readOnly.path()), original);
}
