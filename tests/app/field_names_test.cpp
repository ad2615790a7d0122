// Field names written in the table's code page (1251, 866, UTF-8) in the
// places that name a field: each shows the name's own characters, laid out by
// characters, and the graph legend, drawn in the 8x8 font, what code page 437
// has of them ('?' for the rest).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../graph/graph_test_support.h"
#include "browse/memo_window.h"
#include "browse/record_form.h"
#include "graph/plot_setup.h"
#include "print/block_print.h"
#include "query/filter_command.h"
#include "query/search_command.h"
#include "screen/unicode.h"

namespace {

struct NamedTable {
    const char* codePage;  // as its .cpg file names it
    // The names ЦЕНА°, ИМЯ, ТЕКСТ and ФОТО in that code page.
    const char* price;
    const char* name;
    const char* text;
    const char* photo;
};

const NamedTable kTables[] = {
    {"1251", "\xD6\xC5\xCD\xC0\xB0", "\xC8\xCC\xDF", "\xD2\xC5\xCA\xD1\xD2", "\xD4\xCE\xD2\xCE"},
    {"866", "\x96\x85\x8D\x80\xF8", "\x88\x8C\x9F", "\x92\x85\x8A\x91\x92", "\x94\x8E\x92\x8E"},
    {"UTF-8", "\xD0\xA6\xD0\x95\xD0\x9D\xD0\x90\xC2\xB0", "\xD0\x98\xD0\x9C\xD0\xAF",
     "\xD0\xA2\xD0\x95\xD0\x9A\xD0\xA1\xD0\xA2", "\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E"},
};

void PrintTo(const NamedTable& table, std::ostream* out) { *out << table.codePage; }

// A dBASE III memo file whose block i + 1 holds texts[i].
std::string memoFile(const std::vector<std::string>& texts) {
    std::string bytes(512, '\0');
    for (const std::string& text : texts) {
        std::string block = text + "\x1A\x1A";
        block.resize(512, '\0');
        bytes += block;
    }
    tabletest::put32(bytes, 0, static_cast<std::uint32_t>(bytes.size() / 512));
    return bytes;
}

class FieldNames : public graphtest::GraphFixture, public ::testing::WithParamInterface<NamedTable> {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        unsetenv("TABULON_CODEPAGE");
    }

    // FIELDS.DBF with ЦЕНА° N(6), ИМЯ C(8), ТЕКСТ M and ФОТО M, its memo file
    // and its .cpg file, open in window 0 with both records in the block.
    void openNamedTable() {
        const NamedTable& t = GetParam();
        const std::string path = dir.file("FIELDS.DBF");
        tabletest::writeBytes(path, tabletest::tableBytes({{t.price, 'N', 6}, {t.name, 'C', 8}, {t.text, 'M', 10},
                                                           {t.photo, 'M', 10}},
                                                          {"     12Ivan             1         2",
                                                           "     30Olga                         "},
                                                          0x83));
        tabletest::writeBytes(dir.file("FIELDS.DBT"), memoFile({"notes", "photo"}));
        tabletest::writeBytes(dir.file("FIELDS.cpg"), t.codePage);
        openFirst(path);
        TableWindow& window = session.currentTableWindow();
        ASSERT_EQ(window.table.codePage.name(), t.codePage);
        window.blockBegin = 0;
        window.blockEnd = 1;
        window.blockValid = 1;
        window.blockShown = 1;
    }

    // Runs a command with the keys; returns every screen shown at a key read.
    std::string runWith(const std::string& keys, const std::function<void()>& command) {
        console.screens.clear();
        console.addKeys(keys);
        console.keeping = true;
        command();
        console.keeping = false;
        EXPECT_EQ(console.keysLeft(), 0u) << GetParam().codePage << " " << keys;
        std::string screens;
        for (const std::string& screen : console.screens) screens += screen;
        return screens;
    }
};

// The name followed by blanks to `columns` characters.
std::string padded(const std::string& name, std::size_t columns) {
    return name + std::string(columns - decodeUtf8(name).size(), ' ');
}

TEST_P(FieldNames, ShownInTheirOwnCharacters) {
    ASSERT_NO_FATAL_FAILURE(openNamedTable());
    TableWindow& window = session.currentTableWindow();
    struct Place {
        const char* what;
        std::function<std::string()> shown;  // what the place showed, as UTF-8
        std::vector<std::string> expected;   // each found in it
    } places[] = {
        {"record form labels", [&] { return runWith("<Esc>", [&] { editCurrentRecord(session); }); },
         {"ЦЕНА°", "ИМЯ", "ТЕКСТ", "ФОТО"}},
        {"filter expression",
         [&] {
             window.filter = {"12", 0, FilterComparison::equal, 'N'};
             window.filterPosition = 0;
             const std::string shown = runWith("<Esc>", [&] { showFilterExpression(session); });
             window.filterPosition = -1;
             return shown;
         },
         {"Expression : ЦЕНА° is equal to 12"}},
        {"search's field list",
         [&] {
             const std::string shown = runWith("x<Enter><Esc>", [&] { searchRecords(session); });
             window.searchPosition = -1;
             return shown;
         },
         {"=ALL=", "ЦЕНА°", "ИМЯ", "ТЕКСТ", "ФОТО"}},
        {"memo field list", [&] { return runWith("<Esc>", [&] { viewMemoCommand(session); }); },
         {"ТЕКСТ", "ФОТО"}},
        // The title on the frame, over the memo it names.
        {"memo window title", [&] { return runWith("<Down><Enter><Esc>", [&] { viewMemoCommand(session); }); },
         {"─ ФОТО ─", "photo"}},
        {"graph field list",
         [&] {
             return runWith(graphtest::pickFields(1, 1) + "<Esc>", [&] { graphCommand(session, GraphKind::line); });
         },
         {"  ЦЕНА°", "√ ЦЕНА°"}},
        {"graph legend",
         [&] {
             presenter.shown.clear();
             runWith(graphtest::pickFields(1, 1) + "<Esc>", [&] { graphCommand(session, GraphKind::line); });
             std::string texts;
             if (!presenter.shown.empty()) {
                 for (const GraphText& text : lastPicture().texts) texts += "[" + encodeUtf8(cp437Text(text.text)) + "]";
             }
             return texts;
         },
         {"[????°]"}},
        {"printed block's column titles", [&] { return blockTitleLine(window.table); },
         {padded("Rec No.", 10) + padded("ЦЕНА°", 12) + padded("ИМЯ", 12) + padded("ТЕКСТ", 12) +
          padded("ФОТО", 12)}},
    };
    for (const Place& place : places) {
        const std::string shown = place.shown();
        for (const std::string& expected : place.expected) {
            EXPECT_NE(shown.find(expected), std::string::npos)
                << GetParam().codePage << ", " << place.what << ": " << expected << "\n" << shown;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CodePages, FieldNames, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<NamedTable>& info) {
                             const std::string name = info.param.codePage;
                             return name == "UTF-8" ? std::string("UTF8") : "CP" + name;
                         });

}  // namespace
