/*
 * Tests where the TABULON.CFG colour file is looked for, how it is read and written byte for byte,
 * and how loading and saving it act on a running session. The readConfiguration and
 * writeConfiguration tests check status codes and file bytes in a TempDir. The LoadSaveTest cases
 * drive loadConfiguration and saveConfiguration through a Session on a RecordingConsole, then
 * check screen attributes and the error box. The browse fixture checks that open table windows
 * pick up loaded colours.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen/color_scheme.h"
#include "app/config_file.h"
#include "../browse/browse_test_support.h"
#include "app_test_support.h"
#include "browse/session.h"
#include "screen/screen.h"

using apptest::RecordingConsole;
using apptest::TempDir;

namespace {

// The error box text that every failing load or save must show, checked at row 17, column 16 of
// the recorded snapshot.
const std::string configError = "Error reading the TABULON.CFG configuration file";

// An absolute XDG_CONFIG_HOME wins, and a trailing slash is not doubled. An empty or relative one
// falls back to HOME/.config, and with no usable HOME the path is empty.
TEST(ConfigurationPath, FollowsTheConfigurationFolderConvention) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string path;
    } cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, "/x/conf/tabulon/TABULON.CFG"},
        {{{"XDG_CONFIG_HOME", "/x/conf/"}}, "/x/conf/tabulon/TABULON.CFG"},
        {{{"HOME", "/home/u"}}, "/home/u/.config/tabulon/TABULON.CFG"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/tabulon/TABULON.CFG"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config/tabulon/TABULON.CFG"},
        {{{"HOME", ""}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // The expected path labels a failure so the failing case can be told apart.
        EXPECT_EQ(configurationPathFor(apptest::environmentOf(c.variables)), c.path) << c.path;
    }
}

TEST(ConfigurationFile, ReadAndWriteKeepEveryByte) {
    TempDir dir;
    const std::string path = dir.file("deep/er/TABULON.CFG");
    ColorScheme scheme{};
    // Every word differs and has its high bit set; for example word 1 is 0x8101 and word 0 is
    // 0x8000. A byte lost, swapped or sign-extended would then show in the comparison.
    for (int i = 0; i < ColorScheme::wordCount; ++i) scheme.word(i) = static_cast<std::uint16_t>(0x0101 * i + 0x8000);
    ASSERT_EQ(writeConfiguration(path, scheme), ConfigStatus::ok);  // the folders are made
    EXPECT_EQ(apptest::readBytes(path), apptest::schemeBytes(scheme));
    // Starting from the colour defaults means a read that copied nothing would fail the comparison
    // below.
    ColorScheme back = ColorScheme::colourDefaults();
    ASSERT_EQ(readConfiguration(path, back), ConfigStatus::ok);
    EXPECT_EQ(apptest::schemeBytes(back), apptest::schemeBytes(scheme));
    // Writing again truncates: still 32 bytes.
    apptest::writeBytes(path, std::string(100, 'x'));
    // A longer file already there, here 100 bytes, must shrink to the scheme's 32 bytes rather
    // than keep a tail.
    ASSERT_EQ(writeConfiguration(path, scheme), ConfigStatus::ok);
    EXPECT_EQ(apptest::readBytes(path).size(), 32u);
}

// The file is replaced whole: a link at its name is replaced itself (its
// target keeps its bytes), and a folder there is refused.
TEST(ConfigurationFile, WriteReplacesTheNameNeverItsTarget) {
    TempDir dir;
    const std::string path = dir.file("TABULON.CFG");
    apptest::writeBytes(dir.file("TARGET"), "target");
    // The configuration name is made a symbolic link to TARGET before the write.
    std::filesystem::create_symlink(dir.file("TARGET"), path);
    const ColorScheme scheme = ColorScheme::colourDefaults();
    ASSERT_EQ(writeConfiguration(path, scheme), ConfigStatus::ok);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(apptest::readBytes(path), apptest::schemeBytes(scheme));
    EXPECT_EQ(apptest::readBytes(dir.file("TARGET")), "target");
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // With a folder at the name, the write must report failure and leave the folder standing.
    EXPECT_NE(writeConfiguration(path, scheme), ConfigStatus::ok);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(ConfigurationFile, ShortAndMissingFiles) {
    TempDir dir;
    const std::string path = dir.file("TABULON.CFG");
    const ColorScheme before = ColorScheme::colourDefaults();
    struct Case {
        int length;  // -1: no file
        ConfigStatus status;
    } cases[] = {{-1, ConfigStatus::cannotOpen}, {0, ConfigStatus::incomplete}, {3, ConfigStatus::incomplete},
                 {31, ConfigStatus::incomplete}, {32, ConfigStatus::ok}, {40, ConfigStatus::ok}};
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        // Every byte is 0x70. The -1 case makes an empty string, so nothing is written and nothing
        // is expected to change.
        const std::string file(static_cast<std::size_t>(c.length < 0 ? 0 : c.length), '\x70');
        if (c.length >= 0) apptest::writeBytes(path, file);
        // A fresh copy per case, so a partial read in one case cannot leak into the next.
        ColorScheme scheme = before;
        EXPECT_EQ(readConfiguration(path, scheme), c.status) << c.length;
        // The bytes read replace the first bytes; the rest stays.
        std::string expected = apptest::schemeBytes(before);
        // For 3 bytes only bytes 0 to 2 are replaced; for 40 bytes only the first 32 are.
        expected.replace(0, std::min<std::size_t>(file.size(), 32), file.substr(0, 32));
        EXPECT_EQ(apptest::schemeBytes(scheme), expected) << c.length;
    }
    ColorScheme untouched = before;
    // An empty path is refused as unopenable and leaves the scheme alone.
    EXPECT_EQ(readConfiguration("", untouched), ConfigStatus::cannotOpen);
    EXPECT_FALSE(configurationExists(""));
    EXPECT_FALSE(configurationExists(dir.file("none")));
}

// The fixed bands in one attribute, rows 5-22 (the windows) in another.
void paintScreen(Screen& screen, std::uint8_t bands, std::uint8_t windows) {
    // Rows 0 to 24 and columns 0 to 79 cover the whole 25 by 80 screen.
    clearRect(screen, 0, 0, 24, 79, bands);
    clearRect(screen, 5, 0, 22, 79, windows);
}

// Each test builds its session on its console and gives it configPath.
class LoadSaveTest : public ::testing::Test {
protected:
    TempDir dir;
    // The tabulon folder does not exist yet, so a save must create it.
    std::string configPath = dir.file("tabulon/TABULON.CFG");
};

TEST_F(LoadSaveTest, LoadRecoloursTheBandsAndTheWindows) {
    // Monochrome defaults plus the distinct values 0x21 to 0x25 below let each band be told apart
    // from the others and from the colour defaults.
    ColorScheme loaded = ColorScheme::monochromeDefaults();
    loaded.reserved = 0xBEEF;  // carried through unchanged
    loaded.logoText = 0x21;
    loaded.logoFrame = 0x22;
    loaded.headerLine = 0x24;
    loaded.helpLine = 0x23;
    loaded.footerLine = 0x25;
    apptest::writeBytes(configPath, apptest::schemeBytes(loaded));
    RecordingConsole console;
    Session session(console);
    session.configurationPath = configPath;
    paintScreen(session, 0x07, 0x1F);
    // Text in the logo area checks that loading repaints attributes only and leaves characters as
    // they were.
    putString(session, "keep me", 0x07, 2, 10);
    loadConfiguration(session);
    // The whole scheme is taken, including the reserved word.
    EXPECT_EQ(apptest::schemeBytes(session.colors), apptest::schemeBytes(loaded));
    struct Cell {
        int row, column;
        std::uint8_t attribute;
    } cells[] = {
        {0, 0, 0x22},  {0, 79, 0x22}, {3, 40, 0x22}, {1, 0, 0x22}, {2, 79, 0x22},  // logo frame
        {1, 1, 0x21},  {2, 78, 0x21}, {2, 10, 0x21},                             // logo text
        {4, 0, 0x24},  {4, 79, 0x24},                                            // status row
        {23, 0, 0x23}, {23, 79, 0x23},                                           // hint row
        {24, 0, 0x25}, {24, 79, 0x25},                                           // key help
        {5, 0, 0x1F},  {22, 79, 0x1F},                                           // windows: theirs
    };
    // Rows 0 to 3 are the logo, row 4 the header line, row 23 the help line and row 24 the footer.
    // Rows 5 to 22 keep the windows' own 0x1F.
    for (const Cell& c : cells) EXPECT_EQ(console.attribute(c.row, c.column), c.attribute) << c.row << "," << c.column;
    EXPECT_EQ(console.text(2, 10, 7), "keep me");
    // A successful load makes no tone.
    EXPECT_TRUE(console.tones.empty());
}

TEST_F(LoadSaveTest, LoadFailuresShowErrorCode1AndRecolourNothing) {
    struct Case {
        int length;  // -1: no file
        std::uint8_t attribute;
    } cases[] = {{-1, 0x07}, {31, 0x4A}, {0, 0x4A}};
    for (const Case& c : cases) {
        std::filesystem::remove(configPath);
        if (c.length >= 0) {
            const std::string defaults = apptest::schemeBytes(ColorScheme::colourDefaults());
            apptest::writeBytes(configPath, defaults.substr(0, static_cast<std::size_t>(c.length)));
        }
        // The console holds one Esc key, which the error box consumes.
        RecordingConsole console("<Esc>");
        Session session(console);
        session.configurationPath = configPath;
        paintScreen(session, 0x07, 0x1F);
        const TextScreen before = session.video();
        loadConfiguration(session);
        // Exactly one snapshot means the box was shown once and waited for its key.
        ASSERT_EQ(console.seen.size(), 1u) << c.length;
        const apptest::Snapshot& s = console.seen[0];
        EXPECT_EQ(s.text(17, 16, static_cast<int>(configError.size())), configError) << c.length;
        EXPECT_EQ(s.attribute(17, 16), c.attribute) << c.length;
        // After the box closes, the screen is as before: no band was recoloured.
        EXPECT_EQ(session.video().cells, before.cells) << c.length;
        // The program goes on: the key was the message box's.
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

TEST_F(LoadSaveTest, ShortLoadKeepsTheBytesRead) {
    // 31 bytes reach the low byte of the last word but not its high byte.
    apptest::writeBytes(configPath, std::string(31, 0x70));
    RecordingConsole console("x");
    Session session(console);
    session.configurationPath = configPath;
    loadConfiguration(session);
    // menuFrame lies wholly within the 31 bytes read, so both of its bytes become 0x70.
    EXPECT_EQ(session.colors.menuFrame, 0x7070);
    EXPECT_EQ(session.colors.helpLine, 0x0070);  // the high byte was not read
}

TEST_F(LoadSaveTest, SaveWritesTheSchemeAsItIs) {
    RecordingConsole console;
    Session session(console);
    session.configurationPath = configPath;
    session.colors.reserved = 0x1234;
    session.colors.markedBlock = 0x70;
    saveConfiguration(session);
    EXPECT_EQ(apptest::readBytes(configPath), apptest::schemeBytes(session.colors));
    // Word 0 is stored low byte first.
    EXPECT_EQ(apptest::readBytes(configPath).substr(0, 2), "\x34\x12");
    // Load after save gives the same scheme back, word 0 included.
    const ColorScheme saved = session.colors;
    // Resetting to the defaults first means the load below has to restore every word itself.
    session.colors = ColorScheme::colourDefaults();
    loadConfiguration(session);
    EXPECT_EQ(apptest::schemeBytes(session.colors), apptest::schemeBytes(saved));
}

TEST_F(LoadSaveTest, SaveThatCannotCreateShowsErrorCode1) {
    // A plain file named tabulon blocks the folder from being made, so the file cannot be created;
    // that failure shows the box in 0x07.
    apptest::writeBytes(dir.file("tabulon"), "a file where the folder should be");
    RecordingConsole console("x");
    Session session(console);
    session.configurationPath = configPath;
    saveConfiguration(session);
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_EQ(console.seen[0].text(17, 16, static_cast<int>(configError.size())), configError);
    EXPECT_EQ(console.seen[0].attribute(17, 16), 0x07);
}

TEST_F(LoadSaveTest, SaveOnAFullDiskShowsErrorCode1InTheErrorColours) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // /dev/full opens for writing but every write fails, so this is a failure after opening, shown
    // in the error colours.
    configPath = "/dev/full";
    RecordingConsole console("x");
    Session session(console);
    session.configurationPath = configPath;
    saveConfiguration(session);
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_EQ(console.seen[0].text(17, 16, static_cast<int>(configError.size())), configError);
    EXPECT_EQ(console.seen[0].attribute(17, 16), attr(session.colors.errorMessage));
}

// Loading recolours the open table windows: the current one at once (its
// rows, frame and highlight), the others when they become current.
class LoadIntoWindowsTest : public browsetest::BrowseFixture {
protected:
    // The base SetUp runs first, so the session exists before its path is set.
    void SetUp() override {
        BrowseFixture::SetUp();
        session.configurationPath = dir.file("TABULON.CFG");
    }
};

TEST_F(LoadIntoWindowsTest, CurrentWindowTakesTheNewColours) {
    openFirst(table("first.dbf", 30));
    // The second table is opened last and is the current window; openAnother must return 0.
    ASSERT_EQ(openAnother(table("second.dbf", 30)), 0);
    ColorScheme loaded = ColorScheme::colourDefaults();
    loaded.normalText = 0x2E;
    loaded.promptFrame = 0x5B;
    loaded.currentLine = 0x61;
    apptest::writeBytes(session.configurationPath, apptest::schemeBytes(loaded));
    loadConfiguration(session);
    StackedWindow* second = session.tableWindows[1].window;
    StackedWindow* first = session.tableWindows[0].window;
    // Row 0 is the cursor row and takes the currentLine colour, while the other rows take
    // normalText.
    EXPECT_EQ(rowAttribute(second, 0), 0x61);  // the cursor row
    EXPECT_EQ(rowAttribute(second, 1), 0x2E);
    EXPECT_EQ(rowAttribute(second, 5), 0x2E);
    // The frame corners take promptFrame.
    EXPECT_EQ(console.attribute(second->rect.top, second->rect.left), 0x5B);
    EXPECT_EQ(console.attribute(second->rect.bottom, second->rect.right - 3), 0x5B);
    // The window behind keeps its look until it is current again.
    EXPECT_EQ(rowAttribute(first, 1), 0x1F);
    // Both windows' styles are updated now, so the window behind shows the new colours once it is
    // repainted as current.
    for (StackedWindow* window : {first, second}) {
        EXPECT_EQ(window->style.textAttr, 0x2E);
        EXPECT_EQ(window->style.frameAttr, 0x5B);
        EXPECT_EQ(window->style.highlightAttr, 0x61);
    }
    // The header row is recoloured as well.
    EXPECT_EQ(console.attribute(4, 40), attr(loaded.headerLine));
}

}  // namespace
