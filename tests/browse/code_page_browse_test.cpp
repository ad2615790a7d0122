// Tables in their code pages on the browse screen and in the record form:
// what the cells show, what typing stores, bytes left as they are by
// browsing, copying and pasting, and tables open for reading only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/read_only_folder.h"
#include "block_test_support.h"
#include "browse/blocks.h"
#include "browse/cut_paste.h"
#include "browse/record_form.h"
#include "browse_test_support.h"
#include "screen/unicode.h"

namespace {

namespace fs = std::filesystem;

using blocktest::recordOnDisk;
using blocktest::ScreenWatcher;
using browsetest::BrowseFixture;

const std::string kTables = std::string(TABULON_SOURCE_DIR) + "/tests/data/codepages/";
const char* const kReadOnly = "The file is read only";

class CodePageBrowse : public BrowseFixture {
protected:
    void SetUp() override { unsetenv("TABULON_CODEPAGE"); }
    void TearDown() override {
        BrowseFixture::TearDown();
        unsetenv("TABULON_CODEPAGE");
    }

    // A copy of a code-page table (and its .cpg file) in the scratch folder.
    std::string copy(const std::string& name) {
        fs::copy_file(kTables + name, dir.file(name));
        const std::string cpg = fs::path(name).replace_extension(".cpg").string();
        if (fs::exists(kTables + cpg)) fs::copy_file(kTables + cpg, dir.file(cpg));
        return dir.file(name);
    }

    // Interior row r of the current window, n cells as UTF-8.
    std::string shownRow(int r, int n) {
        const StackedWindow* window = session.currentTableWindow().window;
        return console.utf8Text(window->rect.top + 1 + r, window->rect.left + 1, n);
    }

    // Edits the current record with the keys (the form's first field first).
    void edit(const std::string& keys) {
        console.addKeys(keys);
        editCurrentRecord(session);
        EXPECT_EQ(console.keysLeft(), 0u) << keys;
    }
};

// The status row's file name place for a table open for reading only: the
// name cut to leave room for the mark.
std::string readOnlyStatus(const std::string& path) {
    return path.substr(0, std::min<std::size_t>(path.size(), 32)) + " [R/O]";
}

// NAME (15 bytes) and N (3) laid out in their columns: the name's
// characters, blanks to 15 cells, two blanks, N right-aligned in 3.
std::string row(const std::string& name, int n) {
    std::string text = name + std::string(15 - decodeUtf8(name).size(), ' ') + "    " + std::to_string(n);
    return text;
}

}  // namespace

TEST_F(CodePageBrowse, RowsShowTheTablesCharacters) {
    struct Case { const char* table; const char* variable; std::vector<std::string> names; } cases[] = {
        {"W1252.DBF", nullptr, {"Müller", "Ørsted", "5 €"}},
        {"CYR866.DBF", nullptr, {"Пушкин", "Ёлка"}},
        {"UTF8.DBF", nullptr, {"Müller", "Ørsted", "Пушкин"}},
        {"LD03.DBF", nullptr, {"Müller", "Ørsted"}},
        // The variable wins over the language-driver byte: 0xFC is № in 866.
        {"LD03.DBF", "866", {"M№ller", "╪rsted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        if (c.variable != nullptr) setenv("TABULON_CODEPAGE", c.variable, 1);
        const std::string path = dir.file(c.table);
        if (!fs::exists(path)) copy(c.table);
        openFirst(path);
        for (std::size_t r = 0; r < c.names.size(); ++r) {
            // A UTF-8 name keeps its field's 15 cells: N stays in its column.
            EXPECT_EQ(shownRow(static_cast<int>(r), 20), row(c.names[r], static_cast<int>(r) + 1)) << r;
        }
        closeAllWindows(session);
        unsetenv("TABULON_CODEPAGE");
    }
}

TEST_F(CodePageBrowse, TypingStoresTheCodePagesBytes) {
    const std::string path = copy("W1252.DBF");
    openFirst(path);
    const std::string before = recordOnDisk(path, 1);
    // ő is not in 1252: refused with a tone, the field as it was.
    edit("ő<F10>");
    EXPECT_EQ(console.tones.size(), 1u);
    EXPECT_EQ(recordOnDisk(path, 1), before);
    // ö is 0xF6; € is 0x80.
    edit("ö<Right>€<F10>");
    EXPECT_EQ(recordOnDisk(path, 1).substr(1, 6), "\xF6\xFC\x80ler");
    EXPECT_EQ(shownRow(0, 6), "öü€ler");
    EXPECT_EQ(console.tones.size(), 1u);
}

// In a UTF-8 table a character is taken while the field's bytes fit: seven
// two-byte letters and a one-byte one fill NAME's 15 bytes.
TEST_F(CodePageBrowse, Utf8FieldsTakeCharactersWhileTheBytesFit) {
    const std::string path = copy("UTF8.DBF");
    openFirst(path);
    edit("<C-t>ÅÄÖÅÄÖÅÖa<F10>");
    EXPECT_EQ(console.tones.size(), 1u);  // the eighth Ö needs two bytes, one is left
    EXPECT_EQ(recordOnDisk(path, 1).substr(1, 15), encodeUtf8(U"ÅÄÖÅÄÖÅa"));
    EXPECT_EQ(shownRow(0, 20), row("ÅÄÖÅÄÖÅa", 1));
    // Record 3 (Пушкин, 12 bytes) edited in the middle: the bytes move, the
    // other fields stay.
    centreOnRecord(session, 2);
    edit("<Right><Right><Del><Ins>ж<F10>");
    EXPECT_EQ(recordOnDisk(path, 3).substr(1, 18), encodeUtf8(U"Пужкин") + "   " + "  3");
}

// Opening, browsing and closing keep every byte; a copied block is the
// source's bytes.
TEST_F(CodePageBrowse, BytesStayAsTheyAre) {
    for (const char* name : {"W1252.DBF", "UTF8.DBF", "CYR866.DBF"}) {
        SCOPED_TRACE(name);
        const std::string path = copy(name);
        const std::string original = tabletest::readBytes(path);
        openFirst(path);
        pageDown(session);
        fileTop(session);
        cursorDown(session);
        console.addKeys("<Esc>");
        editCurrentRecord(session);  // looked at in the form, left with Esc
        closeAllWindows(session);
        EXPECT_EQ(tabletest::readBytes(path), original);
    }
    // Records 1-2 copied over 3-4 (the UTF-8 table has four).
    const std::string path = dir.file("UTF8.DBF");
    const std::string first = recordOnDisk(path, 1);
    const std::string second = recordOnDisk(path, 2);
    openFirst(path);
    markBlockBegin(session);
    cursorDown(session);
    markBlockEnd(session);
    cursorDown(session);
    ASSERT_EQ(copyBlock(session), 0);
    closeAllWindows(session);
    EXPECT_EQ(recordOnDisk(path, 3), first);
    EXPECT_EQ(recordOnDisk(path, 4), second);
}

// Text pasted into a table of another code page is written in that one.
TEST_F(CodePageBrowse, PasteWritesTheDestinationsCodePage) {
    struct Case { const char* to; int cutRecord; bool fits; std::string stored; } cases[] = {
        {"UTF8.DBF", 3, true, "5 \xE2\x82\xAC"},  // € from 1252
        {"UTF8.DBF", 2, true, "\xC3\x98rsted"},
        {"CYR866.DBF", 2, false, ""},             // 866 has no Ø
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string from = dir.file("W1252.DBF");
        if (!fs::exists(from)) copy("W1252.DBF");
        const std::string to = dir.file(c.to);
        if (!fs::exists(to)) copy(c.to);
        openFirst(from);
        centreOnRecord(session, c.cutRecord - 1);
        console.addKeys("1<Enter>");
        ASSERT_EQ(cutField(session), 0);
        ASSERT_EQ(openAnother(to), 0);
        const std::string before = recordOnDisk(to, 1);
        ScreenWatcher watcher(console);
        console.addKeys(c.fits ? "1<Enter>" : "1<Enter><Space>");
        EXPECT_EQ(pasteField(session), c.fits ? 0 : 1);
        if (c.fits) {
            std::string field = c.stored;
            field.resize(15, ' ');
            EXPECT_EQ(recordOnDisk(to, 1).substr(1, 15), field);
        } else {
            EXPECT_EQ(watcher.timesShown("The input value is not valid"), 1);
            EXPECT_EQ(recordOnDisk(to, 1), before);
        }
        closeAllWindows(session);
    }
}

namespace {

// A table opened for reading only, as in BrowseFixture::openFirst.
void openReadOnly(Session& session, const std::string& path) {
    TableWindow& window = session.tableWindows[0];
    window.table.fileName = path;
    ASSERT_EQ(openTable(window.table, OpenMode::readOnly), TableStatus::ok);
    window.window = createTableWindowFrame(session);
    ASSERT_NE(window.window, nullptr);
    ASSERT_EQ(setUpWindow(session, 0), 0);
    showWindow(session, window.window, false);
    drawWindowRows(session);
    showStatus(session);
    showFileName(session);
}

}  // namespace

// Every command that would write says so and changes nothing; the status
// row marks the table; closing writes nothing.
TEST_F(CodePageBrowse, ReadOnlyTablesRefuseEveryWrite) {
    const std::string path = copy("W1252.DBF");
    const std::string original = tabletest::readBytes(path);
    openReadOnly(session, path);
    EXPECT_EQ(console.utf8Text(4, 25, static_cast<int>(readOnlyStatus(path).size())), readOnlyStatus(path));
    // A block over records 1-2, the cursor on 3, a value cut, for the block
    // and paste commands to have something to do.
    markBlockBegin(session);
    cursorDown(session);
    markBlockEnd(session);
    cursorDown(session);
    console.addKeys("1<Enter>");
    ASSERT_EQ(cutField(session), 0);
    struct Case { const char* what; void (*command)(Session&); } cases[] = {
        {"edit", editCurrentRecord},
        {"append", appendRecords},
        {"deletion mark", toggleRecordDeletion},
        {"block delete", deleteBlock},
        {"block recall", recallBlock},
        {"block copy", copyBlockCommand},
        {"paste", pasteFieldCommand},
    };
    for (const Case& c : cases) {
        ScreenWatcher watcher(console);
        console.addKeys("<Enter>");
        c.command(session);
        EXPECT_EQ(watcher.timesShown(kReadOnly), 1) << c.what;
        EXPECT_EQ(console.keysLeft(), 0u) << c.what;
    }
    closeAllWindows(session);
    EXPECT_EQ(tabletest::readBytes(path), original);
}


// A table the system will not let be written opens for viewing instead of
// failing with "No such file in the disk".
TEST_F(CodePageBrowse, UnwritableTablesOpenReadOnly) {
    const std::string folder = dir.file("ro");
    fs::create_directory(folder);
    const testfiles::ReadOnlyFolder readOnly(folder, kTables + "CYR866.DBF", "CYR866.DBF");
    if (readOnly.path().empty()) GTEST_SKIP() << "no read-only file system can be mounted here";
    const std::string original = tabletest::readBytes(readOnly.path());
    openFirst(readOnly.path());
    EXPECT_TRUE(session.currentTableWindow().table.readOnly);
    const std::string status = readOnlyStatus(readOnly.path());
    EXPECT_EQ(console.utf8Text(4, 25, static_cast<int>(status.size())), status);
    EXPECT_EQ(shownRow(0, 6), "Пушкин");
    ScreenWatcher watcher(console);
    console.addKeys("<Enter>");
    toggleRecordDeletion(session);
    EXPECT_EQ(watcher.timesShown(kReadOnly), 1);
    closeAllWindows(session);
    EXPECT_EQ(tabletest::readBytes(readOnly.path()), original);
}
