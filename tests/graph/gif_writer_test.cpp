/*
 * Tests that save a screen as a GIF87a file. Each test builds a `Picture` of colour numbers, wraps
 * it in a `GifScreen` whose pixel callback reads the picture, and passes it to `saveGraphAsGif`.
 * The results are checked in several ways: the file's bytes are compared with the GIF layout, and
 * the file is decoded by giflib's `giftext` and `gif2rgb` and by Pillow under `/usr/bin/python3`,
 * so those tools must be installed. Other tests check the LZW code sequence and clear codes, which
 * rows are read given the progress row, that failed saves leave nothing behind, and that
 * `GifWriter` enforces the order of its steps.
 */
#include "graph/gif_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../support/temp_dir.h"

namespace {

using testfiles::readBytes;
using testfiles::runCommand;
using testfiles::TempDir;

// The adapters' colours as a decoder shows them.
const GifColor egaColors[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
// The adapter's two colours, in the order colour numbers 0 and 1 index them.
const GifColor cgaColors[2] = {{0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}};
const GifColor monoColors[2] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};

// A screen's pixels, one colour number each.
struct Picture {
    // Pixels are stored row by row, so pixel (x, y) is at y * width + x.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// diagonal and checker give long runs that compress well; noise gives short runs that fill the
// code table quickly; flat is a single colour.
enum class Pattern { diagonal, noise, flat, checker };

// colors: the colour numbers the picture uses, in order.
Picture makePicture(int width, int height, Pattern pattern, const std::vector<int>& colors) {
    // The seed is fixed, so a noise picture is the same on every run and failures can be
    // reproduced.
    Picture picture{width, height, {}};
    std::mt19937 random(20240611);
    // `colors` must not be empty; with one entry, every pattern yields that colour.
    std::uniform_int_distribution<std::size_t> pick(0, colors.size() - 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t index = 0;
            switch (pattern) {
            // Bands 7 pixels wide and 5 rows tall step through `colors`; for example (14, 5) gives
            // index (2 + 1) % size.
            case Pattern::diagonal: index = static_cast<std::size_t>(x / 7 + y / 5) % colors.size(); break;
            case Pattern::noise: index = pick(random); break;
            case Pattern::flat: index = 0; break;
            // Blocks of 8 by 8 pixels cycle through `colors` along both axes.
            case Pattern::checker: index = static_cast<std::size_t>(x / 8 + y / 8) % colors.size(); break;
            }
            picture.pixels.push_back(static_cast<std::uint8_t>(colors[index]));
        }
    return picture;
}

GifScreen screenOf(const Picture& picture, int driver, int maxColor, int bits) {
    GifScreen screen;
    screen.driver = driver;
    screen.maxX = picture.width - 1;
    screen.maxY = picture.height - 1;
    screen.maxColor = maxColor;
    screen.bitsPerPixel = bits;
    // The callback holds a reference to `picture`, so the screen must not be used after the
    // picture is gone.
    screen.pixel = [&picture](int x, int y) { return picture.at(x, y); };
    return screen;
}

// Where two pictures of width pixels (channels bytes each) differ first, or
// "" when they are the same.
std::string firstDifference(const std::string& got, const std::string& expected, int width, int channels) {
    // An error string from a decoder helper lands here and shows up as a size mismatch.
    if (got.size() != expected.size())
        return "size " + std::to_string(got.size()) + ", expected " + std::to_string(expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) {
            // Turns a byte index into a pixel index. For example, with 3 channels and width 640,
            // byte 1925 is pixel 641, reported as (1, 1).
            const std::size_t pixel = i / static_cast<std::size_t>(channels);
            return "first difference at pixel (" + std::to_string(pixel % width) + ", " +
                   std::to_string(pixel / width) + ")";
        }
    return "";
}

// The colour indexes giflib decodes from the file.
std::string giflibIndexes(const std::string& path) {
    std::string out;
    // If `giftext` fails, the error text is returned in place of the indexes, and the comparison
    // then fails on size.
    if (!runCommand("giftext -r '" + path + "'", out)) return "giftext failed";
    return out;
}

// The RGB bytes gif2rgb decodes from the file.
std::string giflibRgb(const TempDir& dir, const std::string& path) {
    const std::string rgb = dir.file("gif2rgb.rgb");
    std::string out;
    // The decoded RGB goes to a file in the temporary directory; stderr is merged into `out`, so a
    // failure message includes the tool's own words.
    if (!runCommand("gif2rgb -1 -o '" + rgb + "' '" + path + "' 2>&1", out)) return "gif2rgb failed: " + out;
    return readBytes(rgb);
}

// The RGB bytes Pillow decodes from the file; it must read as GIF87a of the
// given size.
std::string pillowRgb(const TempDir& dir, const std::string& path, int width, int height) {
    const std::string script = dir.file("decode.py");
    testfiles::writeBytes(script,
                          "import sys\n"
                          "from PIL import Image\n"
                          "im = Image.open(sys.argv[1])\n"
                          "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\n"
                          "print(im.format, im.info.get('version').decode(), im.size[0], im.size[1])\n");
    const std::string rgb = dir.file("pillow.rgb");
    std::string out;
    if (!runCommand("/usr/bin/python3 '" + script + "' '" + path + "' '" + rgb + "' 2>&1", out))
        return "pillow failed: " + out;
    // The script's printed line must match exactly: the format, the GIF87a version, and the width
    // and height the caller expects.
    const std::string expected = "GIF GIF87a " + std::to_string(width) + " " + std::to_string(height) + "\n";
    if (out != expected) return "pillow read: " + out;
    return readBytes(rgb);
}

// The LZW codes of the first image as giflib reads them, the end code left
// out (giftext does not list it).
std::vector<int> giflibCodes(const std::string& path) {
    std::string out;
    std::vector<int> codes;
    // A failed `giftext` run gives an empty list, which the callers reject with `ASSERT_GE` or
    // `ASSERT_FALSE(empty)`.
    if (!runCommand("giftext -z '" + path + "'", out)) return codes;
    std::size_t line = 0;
    while (line < out.size()) {
        std::size_t end = out.find('\n', line);
        if (end == std::string::npos) end = out.size();
        const std::string text = out.substr(line, end - line);
        line = end + 1;
        // Code lines read "00010: 003 004 022 ...".
        if (text.size() < 7 || text[5] != ':') continue;
        // Each code takes four characters, a space and three hex digits. For example, in "00010:
        // 003 004" the first step reads "003" starting at offset 7 and gives 3.
        for (std::size_t at = 6; at + 4 <= text.size(); at += 4)
            codes.push_back(std::stoi(text.substr(at + 1, 3), nullptr, 16));
    }
    return codes;
}

bool fileExists(const std::string& path) {
    struct stat info;
    // `lstat` counts a symbolic link as existing even when it points nowhere.
    return lstat(path.c_str(), &info) == 0;
}

std::string bytesAt(const std::string& file, std::size_t offset, std::size_t count) {
    // A range past the end gives an empty string, so the expectation fails with a readable value
    // instead of throwing.
    return offset + count <= file.size() ? file.substr(offset, count) : std::string();
}

std::string colorBytes(const GifColor* colors, std::size_t count) {
    // Packs the colours as red, green and blue bytes, the layout of a GIF colour table.
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += static_cast<char>(colors[i].red);
        bytes += static_cast<char>(colors[i].green);
        bytes += static_cast<char>(colors[i].blue);
    }
    return bytes;
}

TEST(GifWriter, HeaderOfA640By350SixteenColourScreen) {
    TempDir dir;
    const Picture picture = makePicture(640, 350, Pattern::diagonal, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const std::string path = dir.file("GRAPH.GIF");
    // Progress row 1000 lies below the 350-row screen, so every row is read; `{}` means no
    // progress callback.
    ASSERT_EQ(saveGraphAsGif(path, screenOf(picture, GifScreen::vga, 15, 4), 1000, {}), GifStatus::ok);
    const std::string file = readBytes(path);
    // 13 bytes of header and screen descriptor, a 48-byte colour table, 11 bytes of image
    // descriptor and code size, and 2 closing bytes.
    ASSERT_GT(file.size(), 13u + 48u + 11u + 2u);
    // Width 0x0280 = 640 and height 0x015E = 350 are little-endian. The packed byte 0x93 marks a
    // global colour table of 2^(3+1) = 16 entries, followed by background 0 and aspect 0.
    EXPECT_EQ(file.substr(0, 13), std::string("GIF87a\x80\x02\x5E\x01\x93\x00\x00", 13));
    EXPECT_EQ(file.substr(13, 48), colorBytes(egaColors, 16));
    // An image separator, position (0, 0), the same 640 by 350 size, no local colour table, and
    // LZW minimum code size 4.
    EXPECT_EQ(file.substr(61, 11), std::string("\x2C\x00\x00\x00\x00\x80\x02\x5E\x01\x00\x04", 11));
    // The data ends with an empty sub-block, followed by the GIF trailer byte.
    EXPECT_EQ(file.substr(file.size() - 2), std::string("\x00\x3B", 2));
}

// Each picture goes through the writer and comes back from three decoders
// with exactly its pixels.
TEST(GifWriter, DecodersGiveBackThePixels) {
    struct Case {
        const char* name;
        int driver, maxColor, bits, width, height;
        Pattern pattern;
        std::vector<int> colors;
        const GifColor* table;  // the adapter's colours
        int packed, codeSize;
    };
    const std::vector<int> sixteen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The packed byte's low bits give 2^(n+1) table entries: 0x93 gives 16, 0x81 gives 4 and 0x80
    // gives 2, matching 1 << bits. The code size never drops below 2, so both 4- and 2-colour
    // screens use 2.
    const Case cases[] = {
        {"vga diagonal", GifScreen::vga, 15, 4, 640, 350, Pattern::diagonal, sixteen, egaColors, 0x93, 4},
        {"vga noise passes 4095 codes", GifScreen::vga, 15, 4, 640, 350, Pattern::noise, sixteen, egaColors, 0x93, 4},
        {"vga one colour", GifScreen::vga, 15, 4, 640, 350, Pattern::flat, {11}, egaColors, 0x93, 4},
        {"ega checker", GifScreen::ega, 15, 4, 640, 350, Pattern::checker, sixteen, egaColors, 0x93, 4},
        {"ega64 four colours", GifScreen::ega64, 3, 2, 640, 350, Pattern::noise, {0, 1, 2, 3}, egaColors, 0x81, 2},
        {"cga two colours on 198 rows", GifScreen::cga, 1, 1, 640, 198, Pattern::diagonal, {0, 1}, cgaColors, 0x80, 2},
        // The monochrome set on a colour adapter: any colour but 0 is white.
        {"egamono noise", GifScreen::egaMono, 1, 1, 640, 350, Pattern::noise, {0, 15, 11, 1}, monoColors, 0x80, 2},
        {"one pixel", GifScreen::vga, 15, 4, 1, 1, Pattern::flat, {9}, egaColors, 0x93, 4},
        {"three by two", GifScreen::vga, 15, 4, 3, 2, Pattern::noise, sixteen, egaColors, 0x93, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Picture picture = makePicture(c.width, c.height, c.pattern, c.colors);
        const std::string path = dir.file("PICTURE.GIF");
        // A progress row of 100000 lets every row of any case be read.
        ASSERT_EQ(saveGraphAsGif(path, screenOf(picture, c.driver, c.maxColor, c.bits), 100000, {}), GifStatus::ok);

        const bool mono = c.driver == GifScreen::egaMono;
        std::string indexes, rgb;
        for (std::uint8_t pixel : picture.pixels) {
            // For egaMono the expected index is 1 for any colour but 0, which matches the writer's
            // monochrome mapping.
            const std::uint8_t index = mono ? (pixel != 0 ? 1 : 0) : pixel;
            indexes += static_cast<char>(index);
            rgb += colorBytes(&c.table[index], 1);
        }
        const std::string file = readBytes(path);
        const std::size_t entries = std::size_t{1} << c.bits;
        EXPECT_EQ(static_cast<std::uint8_t>(file.at(10)), c.packed);
        EXPECT_EQ(bytesAt(file, 13, 3 * entries), colorBytes(c.table, entries));
        // The image descriptor is 10 bytes after the colour table, and the byte after it is the
        // LZW minimum code size.
        EXPECT_EQ(static_cast<int>(file.at(13 + 3 * entries + 10)), c.codeSize);

        EXPECT_EQ(firstDifference(giflibIndexes(path), indexes, c.width, 1), "");
        EXPECT_EQ(firstDifference(giflibRgb(dir, path), rgb, c.width, 3), "");
        EXPECT_EQ(firstDifference(pillowRgb(dir, path, c.width, c.height), rgb, c.width, 3), "");
    }
}

TEST(GifWriter, HerculesScreenIsReadFromItsInterleavedMemory) {
    const int width = 720, height = 348, bytesPerRow = width / 8;
    // Four banks of 8192 bytes; random contents make every pixel's bit matter.
    std::vector<std::uint8_t> memory(32768);
    std::mt19937 random(7);
    for (std::uint8_t& byte : memory) byte = static_cast<std::uint8_t>(random());
    std::string indexes, rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row y lies in bank y % 4, in row y / 4 within that bank, at 90 bytes a row. For
            // example, y = 5, x = 17 is at byte 8192 + 90 + 2.
            const std::size_t offset = static_cast<std::size_t>(y / 4) * bytesPerRow + (y % 4) * 8192 + x / 8;
            // The most significant bit of each byte is the leftmost of its eight pixels.
            const int bit = (memory[offset] >> (7 - x % 8)) & 1;
            indexes += static_cast<char>(bit);
            rgb += colorBytes(&monoColors[bit], 1);
        }
    GifScreen screen;
    screen.driver = GifScreen::hercMono;
    screen.maxX = width - 1;
    screen.maxY = height - 1;
    screen.maxColor = 1;
    screen.bitsPerPixel = 1;
    screen.herculesMemory = memory;  // no pixel callback: the memory is all there is
    TempDir dir;
    const std::string path = dir.file("HERC.GIF");
    ASSERT_EQ(saveGraphAsGif(path, screen, 100000, {}), GifStatus::ok);
    EXPECT_EQ(firstDifference(giflibIndexes(path), indexes, width, 1), "");
    EXPECT_EQ(firstDifference(pillowRgb(dir, path, width, height), rgb, width, 3), "");
}

// A screen of one colour: after the clear code, each code is the string one
// pixel longer than the one before, and no second clear code comes.
TEST(GifWriter, OneColourScreenIsCodedAsGrowingStrings) {
    TempDir dir;
    const Picture picture = makePicture(640, 350, Pattern::flat, {11});
    const std::string path = dir.file("FLAT.GIF");
    ASSERT_EQ(saveGraphAsGif(path, screenOf(picture, GifScreen::vga, 15, 4), 100000, {}), GifStatus::ok);
    const std::vector<int> codes = giflibCodes(path);
    ASSERT_GE(codes.size(), 4u);
    // With code size 4, 16 is the clear code and 17 the end code, so the first new string is code
    // 18.
    EXPECT_EQ(codes.front(), 16);  // clear
    EXPECT_EQ(codes[1], 11);
    long pixels = 1;
    for (std::size_t i = 2; i < codes.size(); ++i) {
        // The last code may be any string already in the table.
        if (i + 1 < codes.size()) {
            // Code 18 is two pixels of colour 11, code 19 three pixels, and so on; code i names
            // the string one longer than code i - 1.
            ASSERT_EQ(codes[i], 18 + static_cast<int>(i) - 2) << "code " << i;
        } else {
            ASSERT_LT(codes[i], 18 + static_cast<int>(i) - 2);
        }
        // Code c stands for c - 16 pixels, so the sum of string lengths plus the first single
        // pixel must cover all 224000 pixels.
        pixels += codes[i] - 18 + 2;
    }
    EXPECT_EQ(pixels, 640L * 350L);
}

// Code 4095 is never assigned: the clear code follows the code written when
// the next free code reached 4095, i.e. after 4095 - end code codes.
TEST(GifWriter, ClearCodeComesWhenTheTableReaches4095) {
    struct Case {
        const char* name;
        int driver, maxColor, bits;
        std::vector<int> colors;
        int clearCode;
    };
    const Case cases[] = {
        {"code size 4", GifScreen::vga, 15, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
        {"code size 2, monochrome", GifScreen::egaMono, 1, 1, {0, 15}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Picture picture = makePicture(640, 350, Pattern::noise, c.colors);
        const std::string path = dir.file("NOISE.GIF");
        ASSERT_EQ(saveGraphAsGif(path, screenOf(picture, c.driver, c.maxColor, c.bits), 100000, {}), GifStatus::ok);
        const std::vector<int> codes = giflibCodes(path);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), c.clearCode);
        std::vector<std::size_t> clears;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == c.clearCode) clears.push_back(i);
        // The noise picture must produce at least three clear codes, so that at least two full
        // gaps between clears are measured.
        ASSERT_GE(clears.size(), 3u);
        for (std::size_t k = 1; k < clears.size(); ++k)
            EXPECT_EQ(clears[k] - clears[k - 1] - 1, static_cast<std::size_t>(4095 - (c.clearCode + 1))) << "clear " << k;
        // The last stretch, ended by the end of the picture, is never longer than a full one.
        EXPECT_LE(codes.size() - clears.back() - 1, static_cast<std::size_t>(4095 - (c.clearCode + 1)));
    }
}

// The save dialog draws from the progress row - 2 down: those rows are never
// read and repeat the last row read above them.
TEST(GifWriter, RowsFromTheProgressRowMinusTwoRepeat) {
    struct Case {
        const char* name;
        int progressRow;
        int firstRepeated;  // 350: every row is the screen's own
    };
    const Case cases[] = {
        {"the dialog's progress row", 331, 329},
        {"one row left out", 351, 349},
        {"progress row below the screen", 352, 350},
        // Nothing read at all: the picture is colour 0.
        {"progress row at the top", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture = makePicture(640, 350, Pattern::diagonal, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // What the dialog shows: its texts over the bottom rows.
        for (int y = c.firstRepeated; y < 350; ++y)
            for (int x = 0; x < 640; x += 3) picture.pixels[static_cast<std::size_t>(y) * 640 + x] = 15;
        GifScreen screen = screenOf(picture, GifScreen::vga, 15, 4);
        int lowestRowRead = -1;
        screen.pixel = [&](int x, int y) {
            // Records the lowest row the writer asks for; it stays at -1 when no row is read.
            lowestRowRead = std::max(lowestRowRead, y);
            return picture.at(x, y);
        };
        std::vector<int> progress;
        TempDir dir;
        const std::string path = dir.file("ROWS.GIF");
        ASSERT_EQ(saveGraphAsGif(path, screen, c.progressRow, [&](int row) { progress.push_back(row); }), GifStatus::ok);

        // For progress row 331 the last row read is 328; for progress row 2 none is read.
        EXPECT_EQ(lowestRowRead, c.firstRepeated - 1);
        std::vector<int> expectedProgress;
        // Progress is reported every 20 rows and again on the last row, 0, 20, ... 340 and then
        // 349, whatever the progress row.
        for (int row = 0; row < 350; row += 20) expectedProgress.push_back(row);
        expectedProgress.push_back(349);
        EXPECT_EQ(progress, expectedProgress);

        std::string expected;
        for (int y = 0; y < 350; ++y) {
            // Rows from `firstRepeated` down repeat the last row read. When nothing was read,
            // `source` is -1 and the row is colour 0.
            const int source = std::min(y, c.firstRepeated - 1);
            for (int x = 0; x < 640; ++x) expected += static_cast<char>(source < 0 ? 0 : picture.at(x, source));
        }
        EXPECT_EQ(firstDifference(giflibIndexes(path), expected, 640, 1), "");
    }
}

TEST(GifWriter, FailedOpenOrWriteLeavesNoFile) {
    TempDir dir;
    // A device that refuses every write as a full disk does. Made here so
    // that nothing but our own node is at stake; /dev/full where nodes
    // cannot be made (and cannot be removed either).
    std::string fullDevice = dir.file("full");
    // Creating a device node usually needs privileges; when it fails, the test falls back to the
    // system's own full device.
    if (mknod(fullDevice.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) fullDevice = "/dev/full";
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char* name;
        std::string path;
        GifStatus result;
        bool remains;  // the path is still there afterwards
    };
    const Case cases[] = {
        {"missing folder", dir.file("missing/GRAPH.GIF"), GifStatus::openFailed, false},
        {"a folder", dir.file("folder"), GifStatus::openFailed, true},
        // Pictures go to regular files only: a device is not written to.
        {"full device", fullDevice, GifStatus::openFailed, true},
    };
    const Picture picture = makePicture(640, 350, Pattern::noise, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 331 is the dialog's progress row, so rows up to 328 are read before any write would
        // happen.
        EXPECT_EQ(saveGraphAsGif(c.path, screenOf(picture, GifScreen::vga, 15, 4), 331, {}), c.result);
        EXPECT_EQ(fileExists(c.path), c.remains);
    }
    struct stat info;
    // The failed saves must leave the device a character device and the folder a directory, not
    // replaced by a file.
    ASSERT_EQ(stat(fullDevice.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

// A disk that fills up midway (a file size limit in a child process): the
// incomplete file is gone, and a file it was to replace is as it was.
TEST(GifWriter, WriteFailingMidwayLeavesTheNameAsItWas) {
    const bool existedBefore[] = {false, true};
    const Picture picture = makePicture(640, 350, Pattern::noise, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    for (bool existed : existedBefore) {
        SCOPED_TRACE(existed ? "replacing a file" : "new file");
        TempDir dir;
        const std::string path = dir.file("FULL.GIF");
        if (existed) testfiles::writeBytes(path, "old picture");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child.
            std::signal(SIGXFSZ, SIG_IGN);
            // The 20000-byte limit is expected to be reached partway through writing the noisy 640
            // by 350 picture.
            const rlimit limit{20000, 20000};
            setrlimit(RLIMIT_FSIZE, &limit);
            // The child reports the save's `GifStatus` as its exit status, so the parent can
            // compare it with `writeFailed`.
            _exit(static_cast<int>(saveGraphAsGif(path, screenOf(picture, GifScreen::vga, 15, 4), 331, {},
                                                  existed ? Placement::replace : Placement::newName)));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(GifStatus::writeFailed));
        if (existed) {
            EXPECT_EQ(testfiles::readBytes(path), "old picture");
        } else {
            EXPECT_FALSE(fileExists(path));
        }
        // Nothing but the old file, or nothing at all, may remain: no partial or temporary file is
        // left in the directory.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), existed ? 1 : 0);
    }
}

TEST(GifWriter, ScreensItCannotWriteCreateNoFile) {
    const Picture picture = makePicture(8, 8, Pattern::flat, {1});
    struct Case {
        const char* name;
        GifScreen screen;
    };
    std::vector<Case> cases;
    GifScreen base = screenOf(picture, GifScreen::vga, 15, 4);
    cases.push_back({"unknown driver", base});
    // A driver number the writer does not accept.
    cases.back().screen.driver = 2;
    cases.push_back({"no pixel source", base});
    cases.back().screen.pixel = nullptr;
    cases.push_back({"no width", base});
    cases.back().screen.maxX = -1;
    cases.push_back({"no bits", base});
    cases.back().screen.bitsPerPixel = 0;
    // Row 347 is the last of bank 3: it ends at 3 * 8192 + 86 * 90 + 90.
    const std::vector<std::uint8_t> shortMemory(3 * 8192 + 86 * 90 + 90 - 1);
    cases.push_back({"Hercules memory too short", base});
    // A 720 by 348 Hercules screen with no pixel callback, whose memory is one byte short of the
    // last row.
    cases.back().screen = {GifScreen::hercMono, 719, 347, 1, 1, nullptr, shortMemory};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("BAD.GIF");
        EXPECT_EQ(saveGraphAsGif(path, c.screen, 100000, {}), GifStatus::badCall);
        EXPECT_FALSE(fileExists(path));
    }
}

// The writer's steps refuse to come out of the order of the file; a file is
// kept only when it was closed whole.
TEST(GifWriter, StepsOutOfOrderFail) {
    const GifColor colors[2] = {{0, 0, 0}, {255, 255, 255}};
    const std::uint8_t row[4] = {0, 1, 1, 0};
    using enum GifStatus;
    struct Case {
        const char* name;
        // Each step list runs after a successful `open`, and its results are compared in order.
        std::function<std::vector<GifStatus>(GifWriter&)> steps;  // results after open
        std::vector<GifStatus> results;
        bool kept;
    };
    const Case cases[] = {
        {"one whole image",
         [&](GifWriter& w) {
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 1, 1, 1, 0, colors), w.putImageDescriptor(0, 0, 4, 1, false, 1),
                                     w.putRow(row), w.close()};
         },
         {ok, ok, ok, ok}, true},
        {"second screen descriptor",
         [&](GifWriter& w) {
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 1, 1, 1, 0, colors), w.putScreenDescriptor(4, 1, 1, 1, 0, colors)};
         },
         {ok, badCall}, false},
        {"image before the screen descriptor",
         [&](GifWriter& w) { return std::vector<GifStatus>{w.putImageDescriptor(0, 0, 4, 1, false, 1)}; },
         {badCall}, false},
        {"image without a colour table",
         [&](GifWriter& w) {
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 1, 1, 1, 0, {}), w.putImageDescriptor(0, 0, 4, 1, false, 1)};
         },
         {ok, badCall}, false},
        {"image while the previous one expects pixels",
         [&](GifWriter& w) {
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 2, 1, 1, 0, colors), w.putImageDescriptor(0, 0, 4, 2, false, 1),
                                     w.putRow(row), w.putImageDescriptor(0, 0, 4, 1, false, 1)};
         },
         {ok, ok, ok, badCall}, false},
        {"row without an image",
         [&](GifWriter& w) { return std::vector<GifStatus>{w.putScreenDescriptor(4, 1, 1, 1, 0, colors), w.putRow(row)}; },
         {ok, badCall}, false},
        {"more pixels than the image has",
         [&](GifWriter& w) {
             // A 3-pixel image given a 4-pixel row must refuse the row.
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 1, 1, 1, 0, colors), w.putImageDescriptor(0, 0, 3, 1, false, 1),
                                     w.putRow(row)};
         },
         {ok, ok, badCall}, false},
        {"closed before the image is whole",
         [&](GifWriter& w) {
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 2, 1, 1, 0, colors), w.putImageDescriptor(0, 0, 4, 2, false, 1),
                                     w.putRow(row), w.close()};
         },
         {ok, ok, ok, badCall}, false},
        {"second image after the first is whole",
         [&](GifWriter& w) {
             return std::vector<GifStatus>{w.putScreenDescriptor(4, 1, 1, 1, 0, colors), w.putImageDescriptor(0, 0, 4, 1, false, 1),
                                     w.putRow(row), w.putImageDescriptor(0, 0, 2, 1, false, 1),
                                     w.putRow(std::span(row, 2)), w.close()};
         },
         {ok, ok, ok, ok, ok, ok}, true},
        {"second open",
         [&](GifWriter& w) { return std::vector<GifStatus>{w.open("/nonexistent/other.gif")}; },
         {badCall}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("STEPS.GIF");
        {
            GifWriter writer;
            ASSERT_EQ(writer.open(path), GifStatus::ok);
            EXPECT_EQ(c.steps(writer), c.results);
        }
        EXPECT_EQ(fileExists(path), c.kept);
        if (c.kept) {
            std::string out;
            // Each kept file must also parse with `giftext` without error.
            EXPECT_TRUE(runCommand("giftext '" + path + "' >/dev/null 2>&1", out));
        }
    }
}

}  // namespace
