// F2 on a finished graph: the save dialog's name, the replace question, the
// picture written as a GIF file that decoders read back as the screen, and a
// failed write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "graph/gif_writer.h"
#include "browse/graph_state.h"
#include "graph/plot_setup.h"
#include "graph_test_support.h"

namespace {

using graphtest::GraphFixture;
using graphtest::pickFields;
using graphtest::pixelAt;
using tabletest::readBytes;

class SaveGraph : public GraphFixture {
protected:
    // A line graph of two records, saved with the keys typed at F2.
    void drawAndSave(const std::string& keys) {
        console.addKeys(pickFields(1, 1) + "<F2>" + keys);
        graphCommand(session, GraphKind::line);
    }
};

// The RGB bytes gif2rgb decodes from the file.
std::string decodedRgb(const std::string& path, const std::string& scratch) {
    std::string out;
    if (!testfiles::runCommand("gif2rgb -1 -o '" + scratch + "' '" + path + "' 2>&1", out)) return "gif2rgb: " + out;
    return readBytes(scratch);
}

TEST_F(SaveGraph, WrittenFileDecodesToTheScreen) {
    struct Case {
        std::optional<std::string> adapter;
        bool monochrome;
        int driver;
        int width, height;  // of the picture written
        int packed;         // the screen descriptor's packed byte
    } cases[] = {
        {std::nullopt, false, 9, 640, 350, 0x93},
        {std::nullopt, true, 5, 640, 350, 0x80},
        {"herc", false, 7, 720, 348, 0x80},
        {"cga", false, 1, 640, 198, 0x80},
    };
    graphtest::WorkingFolder inside(dir.path());
    openNumbers(1, {{3}, {-1}, {4}, {2}});
    for (const Case& c : cases) {
        const std::string name = c.adapter.value_or(c.monochrome ? "mono" : "vga");
        session.graphs.state.reset();
        session.graphs.adapterVariable = c.adapter;
        session.monochromeDisplay = c.monochrome;
        presenter.shown.clear();
        drawAndSave(name + "<Enter>");
        ASSERT_FALSE(presenter.shown.empty()) << name;
        EXPECT_EQ(console.keysLeft(), 0u) << name;

        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        const std::string file = readBytes(dir.file(upper + ".GIF"));
        ASSERT_GT(file.size(), 13u) << name;
        EXPECT_EQ(file.substr(0, 6), "GIF87a") << name;
        EXPECT_EQ(static_cast<unsigned char>(file[6]) | static_cast<unsigned char>(file[7]) << 8, c.width) << name;
        EXPECT_EQ(static_cast<unsigned char>(file[8]) | static_cast<unsigned char>(file[9]) << 8, c.height) << name;
        EXPECT_EQ(static_cast<unsigned char>(file[10]), c.packed) << name;

        // The screen as it was shown when the writing began; rows from the
        // progress row - 2 down repeat the row above them.
        const GraphPicture& screen = presenter.shown.back();
        const GraphState& state = *session.graphs.state;
        const std::vector<GifColor> palette = gifPalette(c.driver, state.device.maxColor);
        const int lastRead = state.progressRow - 3;
        std::string expected;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                int index = pixelAt(screen, x, std::min(y, lastRead));
                if (c.driver == 5) index = index != 0 ? 1 : 0;
                const GifColor colour = palette[static_cast<std::size_t>(index)];
                expected += static_cast<char>(colour.red);
                expected += static_cast<char>(colour.green);
                expected += static_cast<char>(colour.blue);
            }
        }
        EXPECT_TRUE(decodedRgb(dir.file(upper + ".GIF"), dir.file("decoded.rgb")) == expected) << name;
    }
}

TEST_F(SaveGraph, NamesAndTheReplaceQuestion) {
    struct Case {
        std::string keys;
        const char* existing;  // a file there before, holding "old"
        const char* file;      // the file expected to hold a picture
        int beeps;
        bool insertAfter;
    } cases[] = {
        {"graph<Enter>", nullptr, "GRAPH.GIF", 0, true},
        {"chart.pcx<Enter>", nullptr, "CHART.PCX", 0, true},
        {"abcdefghijklm<Enter>", nullptr, "ABCDEFGHIJKL.GIF", 1, true},    // the 13th character only beeps
        {"abc<Home><Ins>x<Enter>", nullptr, "XBC.GIF", 0, false},          // overwrite mode, kept
        {"abc<Home>x<Enter>", nullptr, "XABC.GIF", 0, true},               // insert mode
        {"abc<BS><Left><Del>z<Enter>", nullptr, "AZ.GIF", 0, true},
        {"old<Enter>y", "OLD.GIF", "OLD.GIF", 0, true},
        {"old<Enter>n", "OLD.GIF", nullptr, 0, true},
        {"old<Enter><Esc>", "OLD.GIF", nullptr, 0, true},
        {"name<Esc>", nullptr, nullptr, 0, true},
    };
    graphtest::WorkingFolder inside(dir.path());
    openNumbers(1, {{3}, {4}});
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.file("out"));
        std::filesystem::create_directory(dir.file("out"));
        graphtest::WorkingFolder out(dir.file("out"));
        if (c.existing != nullptr) tabletest::writeBytes(dir.file(std::string("out/") + c.existing), "old");
        session.graphs.saveInsertMode = true;
        console.tones.clear();
        drawAndSave(c.keys);
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(static_cast<int>(console.tones.size()), c.beeps) << c.keys;
        EXPECT_EQ(session.graphs.saveInsertMode, c.insertAfter) << c.keys;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("out"))) {
            files.push_back(entry.path().filename().string());
        }
        if (c.file != nullptr) {
            EXPECT_EQ(readBytes(dir.file(std::string("out/") + c.file)).substr(0, 6), "GIF87a") << c.keys;
            EXPECT_EQ(files.size(), 1u) << c.keys;
        } else if (c.existing != nullptr) {
            EXPECT_EQ(readBytes(dir.file(std::string("out/") + c.existing)), "old") << c.keys;
            EXPECT_EQ(files.size(), 1u) << c.keys;
        } else {
            EXPECT_TRUE(files.empty()) << c.keys;
        }
    }
}

TEST_F(SaveGraph, FailedWriteIsShownAndLeavesNoFile) {
    // A working folder that is gone: the file cannot be made.
    std::filesystem::create_directory(dir.file("gone"));
    graphtest::WorkingFolder inside(dir.file("gone"));
    openNumbers(1, {{3}, {4}});
    std::filesystem::remove(dir.file("gone"));
    drawAndSave("plot<Enter>q");
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // NUMBERS.DBF

    // The message replaces the saving text, centred on (319, 341), in the
    // text colour (0).
    ASSERT_FALSE(presenter.shown.empty());
    const GraphPicture& screen = presenter.shown.back();
    EXPECT_TRUE(graphtest::showsText(screen, "Error writing the file", 319, 341, 1, 1, 0));
    const std::vector<std::pair<int, int>> saving =
        graphtest::textPixels("Saving the file PLOT.GIF. Please Wait . . .", 319, 341, 1, 1);
    ASSERT_FALSE(saving.empty());
    for (const auto& [x, y] : saving) {
        if (x >= 230 && x <= 410) continue;  // where the message stands
        EXPECT_NE(pixelAt(screen, x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(presenter.ends, 1);
}

// Names the dialog refuses, with the message shown until a key is pressed,
// and names that exist: links replaced themselves, never written through.
TEST_F(SaveGraph, RefusedNamesAndLinks) {
    graphtest::WorkingFolder inside(dir.path());
    openNumbers(1, {{3}, {4}});
    const std::string table = readBytes(dir.file("NUMBERS.DBF"));
    std::filesystem::create_directory(dir.file("SUB.GIF"));
    ASSERT_EQ(::mkfifo(dir.file("FIFO.GIF").c_str(), 0644), 0);
    tabletest::writeBytes(dir.file("target"), "target");
    std::filesystem::create_symlink(dir.file("target"), dir.file("LINK.GIF"));
    std::filesystem::create_symlink(dir.file("missing"), dir.file("DANGLE.GIF"));
    struct Case {
        std::string keys;
        const char* message;  // "" for none
        const char* question;  // "" for none
    } cases[] = {
        // "/" would put the file in another folder, and without ".GIF".
        {"../up<Enter>q", "Not an appropriate file name", ""},
        {"a/b<Enter>q", "Not an appropriate file name", ""},
        {"sub<Enter>q", "Not an appropriate file name", ""},
        // The table open in the window keeps its name.
        {"numbers.dbf<Enter>q", "Error openning the file", ""},
        {"fifo<Enter>q", "Error openning the file", ""},
        {"dangle<Enter>n", "", "DANGLE.GIF is already exist. Replace it ?(Y/N)"},
        {"link<Enter>n", "", "LINK.GIF is already exist. Replace it ?(Y/N)"},
        {"dangle<Enter>y", "", "DANGLE.GIF is already exist. Replace it ?(Y/N)"},
        {"link<Enter>y", "", "LINK.GIF is already exist. Replace it ?(Y/N)"},
    };
    for (const Case& c : cases) {
        presenter.shown.clear();
        drawAndSave(c.keys);
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        bool messageShown = false;
        bool questionShown = false;
        for (const GraphPicture& picture : presenter.shown) {
            if (*c.message && graphtest::showsText(picture, c.message, 319, 341, 1, 1, 0)) messageShown = true;
            if (*c.question && graphtest::showsText(picture, c.question, 319, 341, 1, 1, 0)) questionShown = true;
        }
        EXPECT_EQ(messageShown, *c.message != '\0') << c.keys;
        EXPECT_EQ(questionShown, *c.question != '\0') << c.keys;
        EXPECT_EQ(readBytes(dir.file("NUMBERS.DBF")), table) << c.keys;
        EXPECT_FALSE(std::filesystem::exists(dir.file("missing"))) << c.keys;
        EXPECT_EQ(readBytes(dir.file("target")), "target") << c.keys;
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("FIFO.GIF"))) << c.keys;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "UP"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("A")));
    // Replaced after Yes: the links are pictures of their own now.
    for (const char* name : {"LINK.GIF", "DANGLE.GIF"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(dir.file(name))) << name;
        EXPECT_EQ(readBytes(dir.file(name)).substr(0, 6), "GIF87a") << name;
    }
}

}  // namespace
