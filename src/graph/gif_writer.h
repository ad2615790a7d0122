// GIF87a picture files of the graphics screen: the colour table of the
// adapter, one image covering the screen, its pixels compressed with the
// variable-width-code LZW of the format.
//
// GifWriter is the file format on its own (signature, screen descriptor,
// image descriptor, rows of pixels, trailer); saveGraphAsGif reads a screen
// through a pixel callback and writes it whole, leaving out the bottom rows
// where the save dialog draws its texts and progress line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "table/new_file.h"

// Results of the writer: 0 success, small positive codes for failures.
enum class GifStatus {
    ok = 0,
    openFailed = 1,   // the file could not be created or truncated
    writeFailed = 2,  // a write or the closing of the file failed (disk full ...)
    badCall = 3,      // an operation out of order, or arguments out of range
    noMemory = 4,     // a buffer could not be allocated
};

struct GifColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const GifColor&) const = default;
};

// The adapter's palette, its first maxColor + 1 entries expanded from 6-bit
// intensities to 8 bits. driver is the graphics driver number (1 CGA, 3 EGA,
// 4 EGA64, 5 EGAMONO, 7 HERCMONO, 9 VGA). Empty for any other driver; an
// adapter table shorter than maxColor + 1 gives only the entries it has.
std::vector<GifColor> gifPalette(int driver, int maxColor);

// One GIF file being written. The steps must come in the order of the file:
// open, putScreenDescriptor, then for each image putImageDescriptor and its
// rows, then close. Output is buffered; a failed write is seen by the step
// that makes it or by a later one, and every step after it fails too.
//
// The file is built under no name beside the name it is to take and takes it
// only when close() succeeds, flushed to disk: a writer that fails, or that is
// destroyed before close(), leaves nothing behind, and the name holds what it
// held.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts the file that is to take the name `path` (see table/new_file.h)
    // and writes the signature "GIF87a". openFailed when its folder cannot
    // take a new file or the name is a folder, FIFO, device or socket;
    // badCall when one is open.
    [[nodiscard]] GifStatus open(const std::string& path);

    // The logical screen descriptor and the global colour table of
    // 2^bitsPerPixel entries taken from colorTable (missing entries black,
    // extra ones ignored). An empty colorTable writes no global table, and
    // then no image can follow. badCall for a second descriptor, sizes outside
    // 1..65535, or resolution and bits outside 1..8.
    [[nodiscard]] GifStatus putScreenDescriptor(int width, int height, int colorResolution, int bitsPerPixel,
                                              int background, std::span<const GifColor> colorTable);

    // An image descriptor (no local colour table) and the start of its
    // compressed data: the code size byte, max(bitsPerPixel, 2), and the clear
    // code. With interlaced set the caller gives the rows in interlaced order.
    // badCall before the screen descriptor, without a global colour table,
    // while the previous image still expects pixels, or for sizes outside
    // 1..65535, a position outside 0..65535 or bits outside 1..8.
    [[nodiscard]] GifStatus putImageDescriptor(int left, int top, int width, int height, bool interlaced,
                                             int bitsPerPixel);

    // Compresses the next pixels of the image (normally one row of width
    // pixels; any count works, the stream runs on across calls). Each pixel
    // is masked to the code size. The last pixel of the image ends its data.
    // badCall without an image, or for more pixels than the image has left.
    [[nodiscard]] GifStatus putRow(std::span<const std::uint8_t> pixels);

    // Writes the trailer, flushes the file to disk and gives it its name as
    // `placement` says. A failure of any step before, an image still
    // expecting pixels, a failed write, or a name it may not take (one that
    // exists, with newName; a folder, FIFO or device) fails the whole file:
    // nothing is left behind. badCall when no file is open.
    [[nodiscard]] GifStatus close(Placement placement = Placement::newName);

    // Pixels still to come in the current image.
    std::uint32_t pixelsLeft() const { return pixelsLeft_; }

private:
    void writeBytes(const void* data, std::size_t size);
    void flushFile();
    void putBlockByte(std::uint8_t byte);
    void emit(int code);
    void clearTable();
    void finishImage();
    void discard();

    NewFile file_;
    bool failed_ = false;  // a write failed: the file is lost
    bool screenWritten_ = false;
    bool haveColorTable_ = false;
    bool imageOpen_ = false;  // an image expects pixels

    std::unique_ptr<std::uint8_t[]> fileBuffer_;
    std::size_t buffered_ = 0;

    // LZW state of the current image.
    int codeSize_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int nextCode_ = 0;
    int width_ = 0;
    int widthLimit_ = 0;
    int prefix_ = -1;  // none before the first pixel
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::uint32_t pixelsLeft_ = 0;
    std::uint8_t block_[256] = {};  // length byte and up to 255 data bytes
    int blockLength_ = 0;
    // String table: key (prefix * 256 + pixel) in the upper 20 bits, its code
    // in the lower 12; all bits set marks an empty entry.
    std::unique_ptr<std::uint32_t[]> table_;
};

// The graphics screen as the writer reads it.
struct GifScreen {
    static constexpr int cga = 1;
    static constexpr int ega = 3;
    static constexpr int ega64 = 4;
    static constexpr int egaMono = 5;
    static constexpr int hercMono = 7;
    static constexpr int vga = 9;

    int driver = vga;  // also 5 for any adapter switched to the monochrome set
    int maxX = 639;
    int maxY = 349;
    int maxColor = 15;
    int bitsPerPixel = 4;
    // Colour number of pixel (x, y). On EGAMONO any non-zero colour is white.
    std::function<int(int x, int y)> pixel;
    // HERCMONO: the display memory, read directly (four interleaved banks of
    // 8192 bytes, row r at (r / 4) * ((maxX + 1) / 8) + (r % 4) * 8192, eight
    // pixels a byte, most significant bit first). When empty the pixel
    // callback is read instead.
    std::span<const std::uint8_t> herculesMemory;
};

// Writes the whole screen as a GIF87a file. Rows from progressRow - 2 down
// to the bottom repeat the last row read above them (the save dialog draws
// there); a progressRow of maxY + 3 or more reads every row. advanceProgress,
// when given, is called with every row number that is a multiple of 20, after
// that row was read and before it is written, and with maxY at the end.
// The file takes its name as `placement` says, only once it is complete and
// flushed to disk. Returns GifStatus::ok, or a failure code with nothing left
// behind and the name as it was: badCall (unknown driver, sizes or colours
// out of range, no pixel source, Hercules memory too short; nothing is
// created), openFailed, writeFailed (a write failed, or the name may not be
// taken), noMemory.
[[nodiscard]] GifStatus saveGraphAsGif(const std::string& fileName, const GifScreen& screen, int progressRow,
                                     const std::function<void(int row)>& advanceProgress,
                                     Placement placement = Placement::newName);
