/*
 * Writes GIF87a picture files of the graphics screen. gifPalette turns an adapter's 6-bit palette
 * into the global colour table. GifWriter keeps one file at a time: every byte passes through a
 * 16384-byte buffer, the descriptors are written as given, and pixels go through an LZW coder
 * whose hashed string table, code width and bit accumulator carry across putRow calls until the
 * last pixel ends the image. A failed write sets failed_, which turns every later step into
 * writeFailed. saveGraphAsGif checks the screen before anything is created, then drives the writer
 * in file order: open, screen descriptor, image descriptor, one putRow per row, close.
 */
#include "graph/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

#include "table/file_io.h"

namespace {

constexpr std::size_t fileBufferSize = 16384;
// A power of two, so masking with tableSize - 1 wraps probes. At most 4095 codes get entries, so
// the table stays under half full and a probe always meets an empty slot.
constexpr int tableSize = 8192;
// No real entry can equal this: the largest key, 4094 * 256 + 255, is below 2^20 - 1, so its upper
// 20 bits are never all set.
constexpr std::uint32_t emptyEntry = 0xFFFFFFFFu;
// Code 4095 is never assigned: the table is full when the next code reaches it.
constexpr int lastCode = 4095;

struct Intensity6 {
    std::uint8_t red, green, blue;
};

// The adapters' palettes as 6-bit intensities.
constexpr Intensity6 cgaPalette[] = {{0, 0, 0}, {21, 63, 63}, {63, 21, 63}, {63, 63, 63}};
constexpr Intensity6 egaPalette[] = {
    {0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},
    {42, 21, 0}, {42, 42, 42}, {21, 21, 21}, {21, 21, 63},  {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr Intensity6 monoPalette[] = {{0, 0, 0}, {63, 63, 63}};

// Spreads 0..63 over 0..255 by repeating the top bits below: 63 gives 252 + 3 = 255, 42 gives 170,
// 21 gives 85.
std::uint8_t expand6(std::uint8_t v) { return static_cast<std::uint8_t>(4 * v + (v >> 4)); }

// Little-endian, as GIF stores words: 640 gives 0x80, 0x02.
void putWord(std::uint8_t* out, int value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::vector<GifColor> gifPalette(int driver, int maxColor) {
    std::span<const Intensity6> table;
    switch (driver) {
    case GifScreen::cga: table = cgaPalette; break;
    case GifScreen::ega:
    case GifScreen::ega64:
    case GifScreen::vga: table = egaPalette; break;
    case GifScreen::egaMono:
    case GifScreen::hercMono: table = monoPalette; break;
    default: return {};
    }
    std::vector<GifColor> colors;
    // A negative maxColor gives an empty palette. Otherwise the count is the smaller of the table
    // and maxColor + 1: CGA with maxColor 15 gives only 4 colours.
    const std::size_t count = maxColor < 0 ? 0 : std::min<std::size_t>(table.size(), static_cast<std::size_t>(maxColor) + 1);
    for (std::size_t i = 0; i < count; ++i)
        colors.push_back({expand6(table[i].red), expand6(table[i].green), expand6(table[i].blue)});
    return colors;
}

GifWriter::GifWriter() = default;

GifWriter::~GifWriter() { discard(); }

GifStatus GifWriter::open(const std::string& path) {
    if (file_.isOpen()) return GifStatus::badCall;
    // The buffer and string table are allocated once and reused by later files of the same writer;
    // a failed allocation throws bad_alloc out of open.
    if (!fileBuffer_) fileBuffer_ = std::make_unique<std::uint8_t[]>(fileBufferSize);
    if (!table_) table_ = std::make_unique<std::uint32_t[]>(tableSize);
    // Pictures go to regular files only: never into a FIFO or device.
    if (nameState(path) == NameState::notReplaceable || !file_.create(path)) return GifStatus::openFailed;
    failed_ = false;
    screenWritten_ = false;
    haveColorTable_ = false;
    imageOpen_ = false;
    pixelsLeft_ = 0;
    buffered_ = 0;
    // Any write failure is reported only through failed_, so each step reads the flag after
    // writing.
    writeBytes("GIF87a", 6);
    return failed_ ? GifStatus::writeFailed : GifStatus::ok;
}

void GifWriter::writeBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Once failed_ is set, the remaining bytes are dropped without notice.
    while (size > 0 && !failed_) {
        if (buffered_ == fileBufferSize) flushFile();
        const std::size_t part = std::min(size, fileBufferSize - buffered_);
        std::memcpy(fileBuffer_.get() + buffered_, bytes, part);
        buffered_ += part;
        bytes += part;
        size -= part;
    }
}

void GifWriter::flushFile() {
    if (failed_ || buffered_ == 0) return;
    // A short write loses the file; the buffer is emptied either way, so later writes never resend
    // it.
    if (writeAll(file_.fd(), fileBuffer_.get(), buffered_) != buffered_) failed_ = true;
    buffered_ = 0;
}

GifStatus GifWriter::putScreenDescriptor(int width, int height, int colorResolution, int bitsPerPixel,
                                   int background, std::span<const GifColor> colorTable) {
    if (!file_.isOpen() || screenWritten_) return GifStatus::badCall;
    if (failed_) return GifStatus::writeFailed;
    if (width < 1 || width > 65535 || height < 1 || height > 65535 || colorResolution < 1 ||
        colorResolution > 8 || bitsPerPixel < 1 || bitsPerPixel > 8 || background < 0 || background > 255)
        return GifStatus::badCall;
    std::uint8_t descriptor[7];
    putWord(descriptor, width);
    putWord(descriptor + 2, height);
    const bool table = !colorTable.empty();
    // Packed fields: a table, resolution 2 and 4 bits per pixel give 0x80 | 0x10 | 0x03 = 0x93.
    descriptor[4] = static_cast<std::uint8_t>((table ? 0x80 : 0) | ((colorResolution - 1) << 4) | (bitsPerPixel - 1));
    descriptor[5] = static_cast<std::uint8_t>(background);
    descriptor[6] = 0;  // no aspect ratio given
    writeBytes(descriptor, sizeof descriptor);
    if (table) {
        // The table must have exactly 2^bitsPerPixel entries: 4 bits give 16 entries, 48 bytes,
        // with black filling any the caller left out.
        const std::size_t entries = std::size_t{1} << bitsPerPixel;
        for (std::size_t i = 0; i < entries; ++i) {
            const GifColor color = i < colorTable.size() ? colorTable[i] : GifColor{};
            const std::uint8_t rgb[3] = {color.red, color.green, color.blue};
            writeBytes(rgb, 3);
        }
    }
    screenWritten_ = true;
    // Only a global table lets an image follow, since image descriptors carry no local one.
    haveColorTable_ = table;
    return failed_ ? GifStatus::writeFailed : GifStatus::ok;
}

GifStatus GifWriter::putImageDescriptor(int left, int top, int width, int height, bool interlaced,
                                  int bitsPerPixel) {
    if (!file_.isOpen() || !screenWritten_ || !haveColorTable_ || imageOpen_) return GifStatus::badCall;
    if (failed_) return GifStatus::writeFailed;
    if (left < 0 || left > 65535 || top < 0 || top > 65535 || width < 1 || width > 65535 ||
        height < 1 || height > 65535 || bitsPerPixel < 1 || bitsPerPixel > 8)
        return GifStatus::badCall;
    std::uint8_t descriptor[10];
    descriptor[0] = ',';
    putWord(descriptor + 1, left);
    putWord(descriptor + 3, top);
    putWord(descriptor + 5, width);
    putWord(descriptor + 7, height);
    descriptor[9] = interlaced ? 0x40 : 0x00;
    writeBytes(descriptor, sizeof descriptor);
    pixelsLeft_ = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);

    // A code size of 1 would leave no room for codes of strings before the
    // width has to grow, so two-colour images use 2.
    codeSize_ = std::max(bitsPerPixel, 2);
    const std::uint8_t sizeByte = static_cast<std::uint8_t>(codeSize_);
    writeBytes(&sizeByte, 1);
    // For 4 bits per pixel: clear code 16, end code 17, first free code 18, codes start 5 bits
    // wide and widen at 32.
    clearCode_ = 1 << codeSize_;
    endCode_ = clearCode_ + 1;
    nextCode_ = endCode_ + 1;
    width_ = codeSize_ + 1;
    widthLimit_ = 1 << width_;
    prefix_ = -1;
    bits_ = 0;
    bitCount_ = 0;
    blockLength_ = 0;
    clearTable();
    imageOpen_ = true;
    // The stream starts with a clear code so the decoder begins from an empty table.
    emit(clearCode_);
    return failed_ ? GifStatus::writeFailed : GifStatus::ok;
}

void GifWriter::clearTable() { std::fill(table_.get(), table_.get() + tableSize, emptyEntry); }

// block_[0] is the length byte. A full block of 255 data bytes is written only when one more byte
// arrives, so finishImage always has the remainder to write.
void GifWriter::putBlockByte(std::uint8_t byte) {
    if (blockLength_ == 255) {
        block_[0] = 255;
        writeBytes(block_, 256);
        blockLength_ = 0;
    }
    block_[1 + blockLength_++] = byte;
}

void GifWriter::emit(int code) {
    // Codes are packed least significant bit first. bits_ holds under 8 leftover bits plus at most
    // 12, so it never overflows.
    bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        putBlockByte(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
    // The decoder adds the entry of this code's string only when it reads the
    // next code, so the width grows after the code emitted at the limit.
    if (nextCode_ >= widthLimit_) {
        ++width_;
        widthLimit_ <<= 1;
    }
}

GifStatus GifWriter::putRow(std::span<const std::uint8_t> pixels) {
    if (!file_.isOpen() || !imageOpen_ || pixels.size() > pixelsLeft_) return GifStatus::badCall;
    if (failed_) return GifStatus::writeFailed;
    pixelsLeft_ -= static_cast<std::uint32_t>(pixels.size());
    const std::uint8_t mask = static_cast<std::uint8_t>((1 << codeSize_) - 1);
    std::uint32_t* table = table_.get();
    std::size_t i = 0;
    // The first pixel of an image only seeds the prefix. An empty span changes nothing, and
    // prefix_ carries the open string to the next call.
    if (prefix_ < 0 && !pixels.empty()) prefix_ = pixels[i++] & mask;
    for (; i < pixels.size(); ++i) {
        const std::uint32_t c = pixels[i] & mask;
        const std::uint32_t key = static_cast<std::uint32_t>(prefix_) * 256 + c;
        // Key bits 12 and up are folded into the low bits before masking to 13 bits; collisions
        // move on to the next slot.
        std::uint32_t slot = (key ^ (key >> 12)) & (tableSize - 1);
        int found = -1;
        for (;;) {
            const std::uint32_t entry = table[slot];
            if (entry == emptyEntry) break;
            if ((entry >> 12) == key) {
                found = static_cast<int>(entry & 0xFFF);
                break;
            }
            slot = (slot + 1) & (tableSize - 1);
        }
        // The string prefix + pixel is known, so it grows by one pixel and nothing is emitted yet.
        if (found >= 0) {
            prefix_ = found;
            continue;
        }
        emit(prefix_);
        // When the next code would be 4095 the table is full. The clear code goes out at the
        // current width, the coder restarts at the first free code and width, and the unmatched
        // string gets no entry.
        if (nextCode_ < lastCode) {
            table[slot] = (key << 12) | static_cast<std::uint32_t>(nextCode_);
            ++nextCode_;
        } else {
            emit(clearCode_);
            nextCode_ = endCode_ + 1;
            width_ = codeSize_ + 1;
            widthLimit_ = 1 << width_;
            clearTable();
        }
        // The pixel that broke the match starts the next string.
        prefix_ = static_cast<int>(c);
    }
    // Consuming the last pixel of the image ends its data at once, so close only needs the
    // trailer.
    if (pixelsLeft_ == 0) finishImage();
    return failed_ ? GifStatus::writeFailed : GifStatus::ok;
}

void GifWriter::finishImage() {
    // The string still open is emitted, then the end code. The leftover bits are padded with the
    // zero bits above them to a whole byte.
    emit(prefix_);
    emit(endCode_);
    while (bitCount_ > 0) {
        putBlockByte(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ >>= 8;
        bitCount_ = std::max(bitCount_ - 8, 0);
    }
    if (blockLength_ > 0) {
        block_[0] = static_cast<std::uint8_t>(blockLength_);
        writeBytes(block_, static_cast<std::size_t>(blockLength_) + 1);
        blockLength_ = 0;
    }
    // The zero-length sub-block ends the image data.
    const std::uint8_t terminator = 0;
    writeBytes(&terminator, 1);
    imageOpen_ = false;
}

GifStatus GifWriter::close(Placement placement) {
    if (!file_.isOpen()) return GifStatus::badCall;
    // An unfinished image or an earlier failure drops the whole file rather than writing a trailer
    // after it.
    if (imageOpen_ || failed_) {
        const GifStatus result = failed_ ? GifStatus::writeFailed : GifStatus::badCall;
        discard();
        return result;
    }
    const std::uint8_t trailer = ';';
    writeBytes(&trailer, 1);
    flushFile();
    // The name is taken only after the trailer is flushed; a refused placement counts as a write
    // failure.
    if (failed_ || !file_.commit(placement)) {
        failed_ = true;
        discard();
        return GifStatus::writeFailed;
    }
    discard();
    return GifStatus::ok;
}

// Used by close on every path and by the destructor, so a writer dropped midway gives up its file
// and can open another.
void GifWriter::discard() {
    file_.discard();
    imageOpen_ = false;
    screenWritten_ = false;
    haveColorTable_ = false;
    pixelsLeft_ = 0;
    buffered_ = 0;
}

namespace {

// The colour resolution the screen descriptor gives for the screen's driver;
// 0 for a driver that has none.
int colorResolutionOf(const GifScreen& screen) {
    // EGA and VGA at 4 bits give resolution 2; CGA gives its bits per pixel, 2; the monochrome
    // drivers give 1.
    switch (screen.driver) {
    case GifScreen::cga:
    case GifScreen::egaMono:
    case GifScreen::hercMono: return screen.bitsPerPixel;
    case GifScreen::ega:
    case GifScreen::ega64:
    case GifScreen::vga: return std::max(screen.bitsPerPixel / 2, 1);
    default: return 0;
    }
}

// Pixel row r of the screen (row.size() pixels): from the Hercules memory, as
// 0 and 1 on a monochrome screen, or as the colours read.
void readScreenRow(const GifScreen& screen, int r, bool readMemory, bool monochrome, std::vector<std::uint8_t>& row) {
    const int width = static_cast<int>(row.size());
    if (readMemory) {
        const std::size_t bytesPerRow = static_cast<std::size_t>(width) / 8;
        // Rows interleave over four banks of 8192 bytes: at width 720 (90 bytes a row), row 5
        // starts at 1 * 90 + 1 * 8192 = 8282.
        const std::uint8_t* bytes = screen.herculesMemory.data() + static_cast<std::size_t>(r / 4) * bytesPerRow +
                                    static_cast<std::size_t>(r % 4) * 8192;
        for (int x = 0; x < width; ++x) {
            const std::size_t byte = static_cast<std::size_t>(x) / 8;
            // A width that is not a whole number of bytes has no memory
            // behind its last pixels: they read as black.
            row[static_cast<std::size_t>(x)] =
                byte < bytesPerRow ? static_cast<std::uint8_t>((bytes[byte] >> (7 - x % 8)) & 1) : 0;
        }
    } else if (monochrome) {
        // Any non-zero colour becomes 1, matching the two-entry monochrome palette.
        for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = screen.pixel(x, r) != 0 ? 1 : 0;
    } else {
        for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(screen.pixel(x, r));
    }
}

}  // namespace

GifStatus saveGraphAsGif(const std::string& fileName, const GifScreen& screen, int progressRow,
                         const std::function<void(int row)>& advanceProgress, Placement placement) {
    const int width = screen.maxX + 1;
    const int height = screen.maxY + 1;
    // Everything checked up to the try block fails before open, so nothing is created for a bad
    // call.
    if (width < 1 || width > 65535 || height < 1 || height > 65535) return GifStatus::badCall;
    if (screen.bitsPerPixel < 1 || screen.bitsPerPixel > 8 || screen.maxColor < 1) return GifStatus::badCall;

    const int colorResolution = colorResolutionOf(screen);
    if (colorResolution == 0) return GifStatus::badCall;

    const bool readMemory = screen.driver == GifScreen::hercMono && !screen.herculesMemory.empty();
    const std::size_t bytesPerRow = static_cast<std::size_t>(width) / 8;
    if (readMemory) {
        const int lastRow = height - 1;
        // The end of the last row: height 348 at width 720 gives 86 * 90 + 3 * 8192 + 90 = 32406
        // bytes needed.
        const std::size_t end = static_cast<std::size_t>(lastRow / 4) * bytesPerRow +
                                static_cast<std::size_t>(lastRow % 4) * 8192 + bytesPerRow;
        if (screen.herculesMemory.size() < end) return GifStatus::badCall;
    } else if (!screen.pixel) {
        return GifStatus::badCall;
    }
    const bool monochrome = screen.driver == GifScreen::egaMono || screen.driver == GifScreen::hercMono;

    try {
        GifWriter writer;
        GifStatus result = writer.open(fileName);
        if (result != GifStatus::ok) return result;
        // Rows never read (the dialog's rows start at the top) stay colour 0.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width), 0);
        const std::vector<GifColor> palette = gifPalette(screen.driver, screen.maxColor);

        // The background is colour 0 and the palette length fixes the colour table.
        result = writer.putScreenDescriptor(width, height, colorResolution, screen.bitsPerPixel, 0, palette);
        if (result == GifStatus::ok)
            result = writer.putImageDescriptor(0, 0, width, height, false, screen.bitsPerPixel);
        for (int r = 0; r < height && result == GifStatus::ok; ++r) {
            // With progressRow 340, rows 0 to 337 are read and rows 338 onward resend row 337,
            // still in the buffer.
            if (r + 2 < progressRow) readScreenRow(screen, r, readMemory, monochrome, row);
            if (r % 20 == 0 && advanceProgress) advanceProgress(r);
            // The last row completes the pixel count, which ends the image inside putRow.
            result = writer.putRow(row);
        }
        // After a failure the writer, going out of scope, removes the file.
        if (result != GifStatus::ok) return result;
        if (advanceProgress) advanceProgress(screen.maxY);
        // close reports the final status; the file keeps no name unless it succeeds.
        return writer.close(placement);
    } catch (const std::bad_alloc&) {
        // Allocations in open, the row buffer or the palette land here; the writer's destructor
        // has already given up the file.
        return GifStatus::noMemory;
    }
}
