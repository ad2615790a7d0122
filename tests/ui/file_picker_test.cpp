#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/screen_checks.h"
#include "../support/temp_dir.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/drive_map.h"
#include "ui/file_picker.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kText = 0x1F;
constexpr std::uint8_t kFrame = 0x1A;
constexpr std::uint8_t kHighlight = 0x3E;
constexpr std::uint8_t kPath = 0x0E;
constexpr int kPathRow = 23;

// A scratch folder that makes folders and one-byte files inside it.
class ScratchFolder : public testfiles::TempDir {
public:
    void folder(const std::string& name) const { fs::create_directories(path() + "/" + name); }
    void file(const std::string& name) const { std::ofstream(path() + "/" + name) << "x"; }
};

using screentest::textAt;
using screentest::WatchingConsole;

// The path row as the picker writes it: the folder centred over blanks.
std::string pathRowOf(const std::string& folder) {
    std::string row(80, ' ');
    row.replace((80 - folder.size()) / 2, folder.size(), folder);
    return row;
}

// The list's rows as shown: interior columns 1-13 of screen rows 6-20.
std::vector<std::string> shownRows(const TextScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 6; row <= 20; ++row) {
        std::string text = textAt(screen, row, 37, 13);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> shownOf(const std::vector<PickerEntry>& entries) {
    std::vector<std::string> shown;
    for (const PickerEntry& entry : entries) shown.push_back(entry.shown);
    return shown;
}

// Down keys from the top of the list to the entry shown as `shown` in the
// folder.
std::string downTo(const std::string& folder, const std::string& mask, bool atRoot, const std::string& shown) {
    const std::vector<std::string> entries = shownOf(readPickerEntries(folder, mask, atRoot));
    const auto at = std::find(entries.begin(), entries.end(), shown);
    EXPECT_NE(at, entries.end()) << shown << " in " << folder;
    std::string keys;
    for (auto it = entries.begin(); it != at && at != entries.end(); ++it) keys += "<Down>";
    return keys;
}

// The tree most tests walk:
//   DATA/ SALES/ q1.dbf   DATA/ OLD/   DATA/ Sales.DBF notes.txt
//   top.dbf TOP2.DBF readme.txt .hidden/ .secret.dbf .config/
class PickerTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tree.path().empty());
        tree.folder("DATA/SALES");
        tree.folder("DATA/OLD");
        tree.folder(".hidden");
        tree.folder(".config");
        tree.file("DATA/SALES/q1.dbf");
        tree.file("DATA/Sales.DBF");
        tree.file("DATA/notes.txt");
        tree.file("top.dbf");
        tree.file("TOP2.DBF");
        tree.file("readme.txt");
        tree.file(".secret.dbf");
        drives.setRoot(2, tree.path());
    }

    // Runs the picker on the tree's drive map, the keys added to the console's.
    int pick(Ui& ui, std::string keys) {
        static_cast<HeadlessConsole&>(ui.console).addKeys(keys);
        ui.drives = &drives;
        return pickFile(ui, result, "*.dbf", {drive, directory}, {kPathRow, {kText, kFrame, kHighlight, 0, true}, kPath});
    }

    ScratchFolder tree;
    FixedDriveMap drives;
    std::string result = "unchanged";
    std::string drive = "C:";
    std::string directory = "/";
};

}  // namespace

TEST(MaskMatches, WildcardsAndCase) {
    struct Case { const char* mask; const char* name; bool matches; } cases[] = {
        {"*.dbf", "SALES.DBF", true},
        {"*.dbf", "sales.dbf", true},
        {"*.DBF", "Sales.Dbf", true},
        {"*.dbf", "a.b.dbf", true},
        {"*.dbf", "sales.dbf.bak", false},
        {"*.dbf", "salesdbf", false},
        {"*.dbf", ".dbf", true},
        {"*.n?x", "CUST.NDX", true},
        {"*.n?x", "cust.ntx", true},
        {"*.n?x", "cust.nx", false},
        {"*.n?x", "cust.nddx", false},
        {"*", "anything", true},
        {"*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"?", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
    }
}

TEST_F(PickerTree, EntriesOfRootAndSubdirectory) {
    // At the drive's root: no <..>, hidden names left out, masks without case.
    const std::vector<PickerEntry> root = readPickerEntries(tree.path() + "/", "*.dbf", true);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.front().shown, "=DRIVE=");
    EXPECT_EQ(root.front().kind, PickerEntry::Kind::drive);
    EXPECT_EQ(shownOf(root), (std::vector<std::string>{"=DRIVE=", "<.>", "<DATA>", "top.dbf", "TOP2.DBF"}));

    // Below the root <.> and <..> are listed; a folder with no matching file
    // gives the drive entry and its subdirectories only.
    EXPECT_EQ(shownOf(readPickerEntries(tree.path() + "/DATA/", "*.dbf", false)),
              (std::vector<std::string>{"=DRIVE=", "<.>", "<..>", "<OLD>", "<SALES>", "Sales.DBF"}));
    EXPECT_EQ(shownOf(readPickerEntries(tree.path() + "/DATA/OLD", "*.dbf", false)),
              (std::vector<std::string>{"=DRIVE=", "<.>", "<..>"}));

    // Missing, unreadable as a folder, or no folder at all: the drive entry alone.
    for (const std::string& folder : {tree.path() + "/MISSING/", tree.path() + "/top.dbf", std::string()}) {
        EXPECT_EQ(shownOf(readPickerEntries(folder, "*.dbf", false)), std::vector<std::string>{"=DRIVE="}) << folder;
    }
}

// Made in an order that is neither the listed one nor its reverse.
TEST_F(PickerTree, FoldersThenFilesEachByNameWithoutRegardToCase) {
    for (const char* name : {"MIX/zeta", "MIX/Alpha", "MIX/beta"}) tree.folder(name);
    for (const char* name : {"MIX/c.dbf", "MIX/A.DBF", "MIX/b.dbf", "MIX/B.DBF", "MIX/b1.dbf"}) tree.file(name);
    EXPECT_EQ(shownOf(readPickerEntries(tree.path() + "/MIX/", "*.dbf", false)),
              (std::vector<std::string>{"=DRIVE=", "<.>", "<..>", "<Alpha>", "<beta>", "<zeta>", "A.DBF", "B.DBF",
                                        "b.dbf", "b1.dbf", "c.dbf"}));
}

TEST_F(PickerTree, LongNamesAreCutToTheListWidth) {
    tree.folder("a_very_long_directory_name");
    tree.file("a_very_long_table_name.dbf");
    const std::vector<std::string> shown = shownOf(readPickerEntries(tree.path(), "*.dbf", true));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "<a_very_long>"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "a_very_long_t"), shown.end());

    // The chosen file is the whole name, not what the list shows.
    WatchingConsole console;
    Ui ui(console);
    ASSERT_EQ(pick(ui, downTo(tree.path() + "/", "*.dbf", true, "a_very_long_t") + "<Enter>"), 0);
    EXPECT_EQ(result, tree.path() + "/a_very_long_table_name.dbf");
}

TEST_F(PickerTree, WalksDownAndUpAndChoosesAFile) {
    const std::string root = tree.path() + "/";
    const std::string data = root + "DATA/";
    const std::string sales = data + "SALES/";
    // Each step: the folder listed and the entry chosen there.
    struct Step { std::string folder; const char* entry; } steps[] = {
        {root, "<DATA>"},
        {data, "<SALES>"},
        {sales, "<..>"},    // back to DATA
        {data, "<..>"},     // back to the root
        {root, "<DATA>"},
        {data, "<.>"},      // the same folder again
        {data, "<SALES>"},
        {sales, "q1.dbf"},
    };
    std::string keys;
    std::vector<std::size_t> firstScreen;  // the first key read in each list
    std::size_t keyCount = 0;
    for (const Step& step : steps) {
        const std::string downs = downTo(step.folder, "*.dbf", step.folder == root, step.entry);
        firstScreen.push_back(keyCount);
        keys += downs + "<Enter>";
        keyCount += downs.size() / 6 + 1;
    }

    WatchingConsole console;

    Ui ui(console);
    const TextScreen before = ui.video();
    ASSERT_EQ(pick(ui, keys), 0);
    EXPECT_EQ(result, sales + "q1.dbf");
    EXPECT_EQ(directory, "/DATA/SALES/");
    EXPECT_EQ(drive, "C:");
    EXPECT_EQ(ui.popupCount, 0);
    ASSERT_EQ(console.seen.size(), keyCount);

    // Every list shows its real folder on the path row and starts on "=DRIVE=".
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const TextScreen& shown = console.seen[firstScreen[i]];
        const std::string& folder = steps[i].folder;
        EXPECT_EQ(textAt(shown, kPathRow, 0, 80), pathRowOf(folder)) << i;
        EXPECT_EQ(shown.attribute(kPathRow, 0), kPath);
        EXPECT_EQ(textAt(shown, 6, 37, 7), "=DRIVE=") << i;
        EXPECT_EQ(shown.attribute(6, 36), kHighlight) << i;
        EXPECT_EQ(textAt(shown, 5, 39, 7), " Files ");
        const std::vector<std::string> rows = shownRows(shown);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "<..>"), folder == root ? 0 : 1) << i;
    }
    // The popup is gone; only the path row was left written.
    for (int row = 0; row < 25; ++row) {
        if (row == kPathRow) continue;
        EXPECT_EQ(textAt(ui.video(), row, 0, 80), textAt(before, row, 0, 80)) << row;
    }
}

TEST_F(PickerTree, ExitKeysOfTheList) {
    const std::string root = tree.path() + "/";
    const std::string toTop = downTo(root, "*.dbf", true, "top.dbf");
    struct Case { std::string keys; int result; const char* chosen; } cases[] = {
        {"<Esc>", 1, nullptr},
        {toTop + "<Enter>", 0, "top.dbf"},
        {toTop + "<Right>", 0, "top.dbf"},  // Left, Right and F10 choose as Enter does
        {toTop + "<Left>", 0, "top.dbf"},
        {toTop + "<F10>", 0, "top.dbf"},
        {toTop + "x<F1><Enter>", 0, "top.dbf"},  // other keys are ignored
        {downTo(root, "*.dbf", true, "<DATA>") + "<Enter><Esc>", 1, nullptr},
    };
    for (const Case& c : cases) {
        WatchingConsole console;
        Ui ui(console);
        result = "unchanged";
        directory = "/";
        EXPECT_EQ(pick(ui, c.keys), c.result) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(result, c.chosen ? root + c.chosen : std::string("unchanged")) << c.keys;
        EXPECT_EQ(directory, "/") << c.keys;  // only a chosen file moves the caller's directory
        EXPECT_EQ(ui.popupCount, 0);
    }
}

TEST_F(PickerTree, StartsInTheCallersDirectory) {
    WatchingConsole console;
    Ui ui(console);
    directory = "/DATA/";
    ASSERT_EQ(pick(ui, downTo(tree.path() + "/DATA/", "*.dbf", false, "Sales.DBF") + "<Enter>"), 0);
    EXPECT_EQ(result, tree.path() + "/DATA/Sales.DBF");
    EXPECT_EQ(directory, "/DATA/");
    EXPECT_EQ(textAt(console.seen.front(), kPathRow, 0, 80), pathRowOf(tree.path() + "/DATA/"));

    // A directory that is not there lists the drive entry alone.
    WatchingConsole missing;
    Ui missingUi(missing);
    directory = "/GONE/";
    EXPECT_EQ(pick(missingUi, "<Esc>"), 1);
    EXPECT_EQ(shownRows(missing.seen.front()),
              (std::vector<std::string>{"=DRIVE=", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
}

TEST_F(PickerTree, LongDirectoryScrolls) {
    tree.folder("MANY");
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.dbf", i);
        tree.file(std::string("MANY/") + name);
    }
    const std::vector<std::string> entries = shownOf(readPickerEntries(tree.path() + "/MANY/", "*.dbf", false));
    ASSERT_EQ(entries.size(), 303u);  // =DRIVE=, <.>, <..> and 300 files

    WatchingConsole console;

    Ui ui(console);
    directory = "/MANY/";
    ASSERT_EQ(pick(ui, "<PgDn><PgDn><C-PgDn><Up><Enter>"), 0);
    EXPECT_EQ(result, tree.path() + "/MANY/" + entries[301]);
    // Ctrl-PgDn shows the last 15 entries with the thumb at the bottom.
    const TextScreen& atEnd = console.seen[3];
    const std::vector<std::string> expected(entries.end() - 15, entries.end());
    EXPECT_EQ(shownRows(atEnd), expected);
    EXPECT_EQ(atEnd.attribute(20, 40), kHighlight);
    EXPECT_EQ(screentest::cp437At(atEnd, 19, 50), 0xB0);  // the thumb above the down arrow
    // Two pages down: the selection on entry 30.
    EXPECT_EQ(shownRows(console.seen[2])[0], entries[30]);
}

TEST_F(PickerTree, DriveSelectorFromThePicker) {
    ScratchFolder home;
    ASSERT_FALSE(home.path().empty());
    home.file("HOME.DBF");
    drives.setRoot(3, home.path());
    drives.setRoot(0, "/nonexistent-floppy");
    drives.setReady(0, false);
    directory = "/DATA/";

    // Enter on the current drive: the same directory again, drive unchanged.
    {
        WatchingConsole console;
        Ui ui(console);
        EXPECT_EQ(pick(ui, "<Enter><Enter><Esc>"), 1);
        EXPECT_EQ(drive, "C:");
        EXPECT_EQ(directory, "/DATA/");
        ASSERT_EQ(console.seen.size(), 3u);
        EXPECT_EQ(textAt(console.seen[2], kPathRow, 0, 80), pathRowOf(tree.path() + "/DATA/"));
        EXPECT_EQ(textAt(console.seen[1], 11, 20, 41).find("Press <Enter> to accept"), 9u);
    }
    // An unset drive lists only "=DRIVE="; Esc keeps the new drive, not the directory.
    {
        WatchingConsole console;
        Ui ui(console);
        EXPECT_EQ(pick(ui, "<Enter><Right><Right><Enter><Esc>"), 1);
        EXPECT_EQ(drive, "E:");
        EXPECT_EQ(directory, "/DATA/");
        EXPECT_EQ(result, "unchanged");
        EXPECT_EQ(shownRows(console.seen.back()),
                  (std::vector<std::string>{"=DRIVE=", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
        EXPECT_EQ(textAt(console.seen.back(), kPathRow, 0, 80), pathRowOf("E:/"));
    }
    // The picker opens where it was left: drive E, and from there to D's root.
    {
        WatchingConsole console;
        Ui ui(console);
        const std::string keys = "<Enter><Left><Enter>" + downTo(home.path() + "/", "*.dbf", true, "HOME.DBF") + "<Enter>";
        EXPECT_EQ(pick(ui, keys), 0);
        EXPECT_EQ(drive, "D:");
        EXPECT_EQ(directory, "/");
        EXPECT_EQ(result, home.path() + "/HOME.DBF");
        EXPECT_EQ(textAt(console.seen.back(), kPathRow, 0, 80), pathRowOf(home.path() + "/"));
    }
    // Drive A not ready: the message, the selector stays open, B unset is
    // not ready either.
    {
        WatchingConsole console;
        Ui ui(console);
        EXPECT_EQ(pick(ui, "<Enter><Left><Left><Left><Enter>k<Right><Enter>k<Esc><Esc>"), 1);
        EXPECT_EQ(drive, "D:");
        ASSERT_EQ(console.seen.size(), 11u);
        const std::string message = "Drive A is not ready. Choose another drive please.";
        EXPECT_EQ(textAt(console.seen[5], 17, 39 - static_cast<int>(message.size()) / 2 + 1, 50), message);
        EXPECT_EQ(console.seen[5].attribute(17, 40), kFrame);
        EXPECT_EQ(textAt(console.seen[8], 17, 39 - static_cast<int>(message.size()) / 2 + 1, 50),
                  "Drive B is not ready. Choose another drive please.");
        // After the message the selector is back as it was, B selected.
        EXPECT_EQ(screentest::cp437At(console.seen[9], 14, 28), 0xC9);
    }
}

TEST(SelectDrive, KeysAndResults) {
    FixedDriveMap drives;
    for (int d = 0; d < driveCount; ++d) drives.setRoot(d, "/");
    struct Case { int current; const char* keys; int result; } cases[] = {
        {2, "<Esc>", -1},
        {2, "<Enter>", -1},  // the current drive again
        {2, "<Right><Enter>", 3},
        {2, "<Tab><Space><Down><Enter>", 5},
        {2, "<Tab><Tab><Tab><Tab><Enter>", 0},  // F wraps to A
        {2, "<Left><Enter>", 1},
        {2, "<Up><Up><Up><Enter>", 5},  // A wraps to F
        {2, "<Right><Left><Enter>", -1},
        {2, "x<F1><Right><Esc>", -1},
        {0, "<Enter>", -1},  // the current drive is not tested
        {5, "<Right><Enter>", 0},
        {-1, "<Enter>", 0},  // no current drive: A selected first
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        ui.drives = &drives;
        setCursorPosition(ui, 3, 4);
        const TextScreen before = ui.video();
        EXPECT_EQ(selectDrive(ui, c.current, 10, {kText, kFrame, kHighlight, 0}), c.result) << c.current << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(ui.video().cells, before.cells) << c.keys;
        EXPECT_EQ(getCursorPosition(ui).row, 3);
        EXPECT_EQ(getCursorPosition(ui).column, 4);
        EXPECT_EQ(ui.popupCount, 0);
    }
}

TEST(SelectDrive, Layout) {
    WatchingConsole console("<Right><Esc>");
    Ui ui(console);
    selectDrive(ui, 2, 10, {kText, kFrame, kHighlight, 0});
    ASSERT_EQ(console.seen.size(), 2u);
    const TextScreen& first = console.seen[0];
    // The box over rows 10-18, columns 20-60 with the three texts centred.
    EXPECT_EQ(screentest::cp437At(first, 10, 20), 0xDA);
    EXPECT_EQ(screentest::cp437At(first, 18, 60), 0xD9);
    EXPECT_EQ(textAt(first, 11, 29, 23), "Press <Enter> to accept");
    EXPECT_EQ(textAt(first, 12, 29, 22), "Press <ESC>   to abort");
    EXPECT_EQ(textAt(first, 17, 28, 25), "Select Drive using arrows");
    EXPECT_EQ(first.attribute(11, 30), kText);
    EXPECT_EQ(first.attribute(10, 20), kFrame);
    // Six boxes, C (the current drive) in a double frame.
    for (int d = 0; d < driveCount; ++d) {
        const int left = 22 + 6 * d;
        EXPECT_EQ(screentest::cp437At(first, 15, 24 + 6 * d), 'A' + d);
        EXPECT_EQ(first.attribute(15, 24 + 6 * d), kText);
        EXPECT_EQ(screentest::cp437At(first, 14, left), d == 2 ? 0xC9 : 0xDA) << d;
        EXPECT_EQ(screentest::cp437At(first, 16, left + 4), d == 2 ? 0xBC : 0xD9) << d;
    }
    // Right moves the double frame to D.
    EXPECT_EQ(screentest::cp437At(console.seen[1], 14, 34), 0xDA);
    EXPECT_EQ(screentest::cp437At(console.seen[1], 14, 40), 0xC9);
}

TEST(DriveMapHelpers, NumbersAndFolders) {
    struct NumberCase { const char* drive; int number; } numbers[] = {
        {"A:", 0}, {"c:", 2}, {"F:", 5}, {"G:", -1}, {"", -1}, {"1:", -1},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(driveNumber(c.drive), c.number) << c.drive;

    FixedDriveMap map;
    map.setRoot(2, "/");
    map.setRoot(3, "/home/user//");
    EXPECT_EQ(map.rootFolder(3), "/home/user");
    EXPECT_EQ(driveFolder(map, 2, "/"), "/");
    EXPECT_EQ(driveFolder(map, 2, "/DATA/"), "/DATA/");
    EXPECT_EQ(driveFolder(map, 3, "/"), "/home/user/");
    EXPECT_EQ(driveFolder(map, 3, "/DATA/SALES/"), "/home/user/DATA/SALES/");
    EXPECT_EQ(driveFolder(map, 4, "/"), "");
    EXPECT_EQ(driveFolder(map, 9, "/"), "");
    EXPECT_FALSE(map.isReady(4));  // unset
    map.setReady(3, false);
    EXPECT_FALSE(map.isReady(3));
    EXPECT_TRUE(map.isReady(2));
    EXPECT_EQ(withoutTrailingSlashes("///"), "/");
}
